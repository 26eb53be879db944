/*
 * Turns mouse and key input into calls on selectable widgets, once per Update. A press is resolved
 * to a widget and remembered until the release, which tests the pointer position again to decide
 * whether it was a click. Keyboard focus is tracked separately and moves through the widgets in
 * drawing order. Both are held as Refs and read afresh each frame.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {
Graphic* TopGraphic(Scene& scene, glm::vec2 p) {
    static thread_local std::vector<UiItem> items;
    CollectUi(scene, items);
    // The list is bottom first, so going backwards finds the topmost graphic first.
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
    // Climbing from the graphic lets a picture inside a button press that button. A graphic with
    // no Selectable above it still blocks the widgets underneath, since only the topmost one is
    // tried.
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
        // Shown during this frame (a fall opening a panel under a finger tapping the game): the
        // finger went down before the widget was on screen, so it presses nothing.
        if (s && s->shownInFrame() == Time::frameCount) s = nullptr;
        pressed_ = s ? s->ref<Selectable>() : Ref<Selectable>();
        if (s && s->interactable) s->OnPointerDown();
    }
    if (Input::GetMouseButtonUp(0)) {
        if (Selectable* s = pressed_.get()) {
            // Sliding off the widget, or having another one cover it, makes the release count as
            // outside; it is still sent so that the pressed state ends.
            bool inside = s->gameObject()->activeInHierarchy() && Hit(scene(), p) == s;
            s->OnPointerUp(inside);
        }
        pressed_ = nullptr;
    }
    Selectable* f = focused_.get();
    if (f && (!f->gameObject()->activeInHierarchy() || !f->interactable)) {
        f->SetFocused(false);
        focused_ = nullptr;
        f = nullptr;
    }
    if (Input::GetKeyDown(KeyCode::Tab)) MoveFocus();
    // f was read before Tab moved the focus, so with both keys down in one frame the previously
    // focused widget gets the press.
    if (f && (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space))) f->OnClickInside();
}

void EventSystem::MoveFocus() {
    static thread_local std::vector<UiItem> items;
    CollectUi(scene(), items);
    std::vector<Selectable*> order;
    // An object with several graphics appears several times in the list; the find keeps its
    // Selectable from taking more than one Tab stop.
    for (const UiItem& it : items)
        if (auto* s = it.graphic->gameObject()->GetComponent<Selectable>(); s && s->interactable && s->enabled)
            if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
    Selectable* current = focused_.get();
    if (current) current->SetFocused(false);
    if (order.empty()) {
        focused_ = nullptr;
        return;
    }
    auto it = std::find(order.begin(), order.end(), current);
    // After the last widget the focus wraps to the first, which is also the start when nothing in
    // the list has focus.
    Selectable* next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    next->SetFocused(true);
    focused_ = next->ref<Selectable>();
}

}  // namespace engine
