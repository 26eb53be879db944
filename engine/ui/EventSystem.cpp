#include "engine/ui/EventSystem.h"

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {
Graphic* TopGraphic(Scene& scene, glm::vec2 p) {
    static thread_local std::vector<UiItem> items;
    CollectUi(scene, items);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget) continue;
        auto* rt = g->gameObject()->GetComponent<RectTransform>();
        if (rt && rt->ScreenRect().Contains(p)) return g;
    }
    return nullptr;
}
}  // namespace

Selectable* EventSystem::Hit(Scene& scene, glm::vec2 p) {
    Graphic* g = TopGraphic(scene, p);
    for (Transform* t = g ? &g->gameObject()->transform() : nullptr; t; t = t->parent()) {
        if (auto* s = t->gameObject()->GetComponent<Selectable>()) return s;
        if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUi(Scene& scene, glm::vec2 p) { return TopGraphic(scene, p) != nullptr; }

void EventSystem::Update() {
    glm::vec2 p = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        Selectable* s = Hit(scene(), p);
        pressed_ = s ? s->ref<Selectable>() : Ref<Selectable>();
        if (s && s->interactable) s->OnPointerDown();
    }
    if (Input::GetMouseButtonUp(0)) {
        if (Selectable* s = pressed_.get()) {
            bool inside = s->gameObject()->activeInHierarchy() && Hit(scene(), p) == s;
            s->OnPointerUp(inside);
        }
        pressed_ = nullptr;
    }
}

}  // namespace engine
