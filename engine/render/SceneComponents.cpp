/*
 * Gives a renderer a private material on demand and picks the camera a scene is drawn through.
 */
#include "engine/render/SceneComponents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Material* MeshRenderer::material() {
    if (!ownsInstance_) {
        // Cloning even the default keeps edits made through the returned pointer off the shared
        // grey.
        material_ = (material_ ? material_ : DefaultMaterial())->Clone();
        ownsInstance_ = true;
    }
    return material_.get();
}

const std::shared_ptr<Material>& MeshRenderer::DefaultMaterial() {
    static std::shared_ptr<Material> grey = [] {
        auto m = std::make_shared<Material>();
        m->name = "Default";
        m->color = {0.62f, 0.63f, 0.66f, 1.0f};
        return m;
    }();
    return grey;
}

Camera* Camera::main(Scene& scene) {
    const RenderList* list = scene.FindSystem<RenderList>();
    if (!list) return nullptr;  // nothing of the scene is active yet
    Camera* first = nullptr;
    for (Camera* c : list->cameras()) {
        if (!c->enabled) continue;
        if (c->gameObject()->tag == "MainCamera") return c;
        // The search goes on after this, since a tagged camera later in the list still wins.
        if (!first) first = c;
    }
    return first;
}

}  // namespace engine
