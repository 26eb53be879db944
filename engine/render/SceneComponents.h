#pragma once
// What the scene draws: meshes with materials, the camera, the light, sprites in the 3D scene
// and a full-screen background picture. Each is on its scene's render list while active.
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderList.h"
#include "engine/render/Texture.h"

namespace engine {

class MeshRenderer : public Component {
public:
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    std::shared_ptr<MeshData> mesh;
    // The material shared with other renderers. Null draws the default grey.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); ownsInstance_ = false; }
    // This renderer's own copy of its material (made on first use), so its colour can change
    // without touching others that share the base.
    Material* material();

    static const std::shared_ptr<Material>& DefaultMaterial();

private:
    std::shared_ptr<Material> material_;
    bool ownsInstance_ = false;
};

class Camera : public Component {
public:
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    std::uint32_t cullingMask = 0xFFFFFFFFu;  // one bit per layer
    glm::vec4 backgroundColor{0.1f, 0.12f, 0.18f, 1.0f};

    // The enabled camera on an active object tagged "MainCamera" (else the first enabled one
    // to become active).
    static Camera* main(Scene& scene);
    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }
};

class Light : public Component {
public:
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    glm::vec3 color{1.0f, 0.97f, 0.92f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.32f, 0.34f, 0.4f};
    // Shines along the object's forward (+z) axis.
};

// A picture on a unit quad in the 3D scene (facing the camera's way: +z towards the viewer).
class SpriteRenderer : public Component {
public:
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    std::shared_ptr<Texture> sprite;
    glm::vec4 color{1, 1, 1, 1};
};

// A full-screen picture behind the 3D scene, times a tint. Several draw in `order`.
class ScreenBackground : public Component {
public:
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    std::shared_ptr<Texture> texture;
    glm::vec4 tint{1, 1, 1, 1};
    int order = 0;
};

}  // namespace engine
