/*
 * Handles an object's active state, its component list and its named messages. An object counts as
 * active only when its own flag and those of all its ancestors are set. Waking is left to
 * Scene::AwakeObject, while deactivation is walked here.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene), transform_(this) {}

GameObject::~GameObject() {
    // Children are destroyed with their parent, so only the parent link needs undoing.
    transform_.SetParent(nullptr);
    // Loops over a copy, since detaching a child changes the parent's list.
    for (Transform* c : std::vector<Transform*>(transform_.children())) c->SetParent(nullptr);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->active_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == active_) return;
    // Under an inactive parent only the flag changes; the callbacks come when the parent is
    // activated.
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject()->activeInHierarchy();
    active_ = active;
    if (parentActive) ApplyActivation(active);
}

void GameObject::ApplyActivation(bool nowActive) {
    // Walk this object and every descendant whose own flag is set.
    if (nowActive) {
        if (scene_->loaded()) scene_->AwakeObject(*this);
    } else {
        // Indexed, because OnDisable may add components and so move the vector's storage.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
            scene_->StopRoutines(c);
        }
        for (Transform* child : transform_.children())
            if (child->gameObject()->active_) child->gameObject()->ApplyActivation(false);
    }
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // While a template is being built, waking is left to Scene::Instantiate, so Awake sees the
    // finished object.
    if (scene_->loaded() && activeInHierarchy() && !scene_->building()) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have deactivated the object, or already brought about OnEnable by switching it
        // off and on.
        if (!raw->enabledNotified_ && activeInHierarchy()) {
            raw->enabledNotified_ = true;
            raw->OnEnable();
        }
    }
}

void GameObject::SendMessage(const std::string& msg) {
    auto [b, e] = messages_.equal_range(msg);
    // Handlers are collected before the first call, so one that registers another does not extend
    // this round.
    std::vector<std::function<void()>> calls;
    for (auto it = b; it != e; ++it)
        if (!it->second.first->destroyed_) calls.push_back(it->second.second);
    for (auto& f : calls) f();
}

}  // namespace engine
