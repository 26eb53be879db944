#pragma once
// The scene's drawing components, kept as they come and go: a camera, light, background, mesh,
// sprite or particle system joins its scene's list when its object becomes active (OnEnable)
// and leaves when the object stops or is destroyed (OnDisable). The scene renderer walks these
// lists each frame instead of searching every object's components. A component switched off
// with `enabled = false` stays listed and is skipped while drawing.
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class SpriteRenderer;
class ParticleSystem;
class ScreenBackground;

class RenderList : public SceneSystem {
public:
    // A scene-content drawer and which list it is in.
    struct Item {
        enum class Kind { Mesh, Sprite, Particles } kind;
        Component* component;
    };

    explicit RenderList(Scene&) {}

    // Joins (once) or leaves the list of its kind.
    void Add(Camera* camera);
    void Add(Light* light);
    void Add(ScreenBackground* background);
    void Add(MeshRenderer* mesh);
    void Add(SpriteRenderer* sprite);
    void Add(ParticleSystem* particles);
    void Remove(const Component* component);

    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ScreenBackground*>& backgrounds() const { return backgrounds_; }
    // Meshes, sprites and particles, in the order they joined.
    const std::vector<Item>& items() const { return items_; }

    // `component` joins its scene's list (made on first use).
    template <typename T>
    static void Join(T& component) {
        component.scene().template GetSystem<RenderList>().Add(&component);
    }
    // `component` leaves its scene's list, if that list still exists.
    static void Leave(const Component& component);

private:
    void AddItem(Item item);

    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<ScreenBackground*> backgrounds_;
    std::vector<Item> items_;
};

}  // namespace engine
