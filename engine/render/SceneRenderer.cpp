#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneComponents.h"

namespace engine {
namespace {
// Stable insertion sort for the few items drawn in order (std::stable_sort would take a
// temporary buffer from the heap every frame).
template <typename T, typename Less>
void SortFew(std::vector<T>& v, Less less) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        T x = v[i];
        std::size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = x;
    }
}

glm::mat4 DrawMatrix(const Scene& scene, const GameObject& o) {
    glm::mat4 m;
    if (scene.poseSource && scene.poseSource->InterpolatedMatrix(o, Time::fixedInterpolation, m)) return m;
    return o.transform().localToWorldMatrix();
}
}  // namespace

void SceneRenderer::Render(Scene& scene, Renderer& r, int width, int height, const std::function<void()>& behind) {
    Camera* cam = Camera::main(scene);
    r.BeginFrame(width, height, cam ? cam->backgroundColor : glm::vec4(0, 0, 0, 1));
    const RenderList* list = scene.FindSystem<RenderList>();

    static std::vector<ScreenBackground*> backs;  // kept from frame to frame
    backs.clear();
    if (list)
        for (ScreenBackground* b : list->backgrounds())
            if (b->enabled && (!cam || cam->SeesLayer(b->gameObject()->layer))) backs.push_back(b);
    SortFew(backs, [](auto* a, auto* b) { return a->order < b->order; });
    // Kept as one picture while none of it changes.
    r.BeginBackdrop();
    for (auto* b : backs) r.DrawBackground(b->texture.get(), b->tint);
    if (behind) behind();
    r.EndBackdrop();
    if (!cam || !list) return;

    const Transform& ct = cam->transform();
    glm::vec3 eye = ct.position();
    // The game's world is left-handed like the phone engines it came from: +x is to the right of
    // a camera looking along +z. Mirror x in view space to draw it that way.
    glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * glm::lookAt(eye, eye + ct.forward(), ct.up());
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip);
    r.SetCamera(view, proj, eye);

    for (Light* l : list->lights())
        if (l->enabled) {
            r.SetLight(l->transform().forward(), l->color, l->intensity, l->ambient);
            break;
        }

    for (const RenderList::Item& item : list->items()) {
        Component* c = item.component;
        GameObject& o = *c->gameObject();
        if (!c->enabled || !cam->SeesLayer(o.layer)) continue;
        switch (item.kind) {
            case RenderList::Item::Kind::Mesh: {
                auto* mr = static_cast<MeshRenderer*>(c);
                if (!mr->mesh) break;
                const auto& mat = mr->sharedMaterial() ? mr->sharedMaterial() : MeshRenderer::DefaultMaterial();
                r.DrawMesh(*mr->mesh, *mat, DrawMatrix(scene, o));
                break;
            }
            case RenderList::Item::Kind::Sprite: {
                auto* sr = static_cast<SpriteRenderer*>(c);
                r.DrawSprite(sr->sprite.get(), sr->color, DrawMatrix(scene, o));
                break;
            }
            case RenderList::Item::Kind::Particles: {
                // Particles live in world space: no object matrix. A switched-off renderer hides them at once.
                auto* ps = static_cast<ParticleSystem*>(c);
                if (ps->rendererEnabled && ps->particleCount() > 0)
                    r.DrawParticles(ps->texture.get(), ps->particles(), true, ps->stretch, ps->additive);
                break;
            }
        }
    }
    r.FlushScene();
}

}  // namespace engine
