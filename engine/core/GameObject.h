/*
 * Declares the scene object that ties components, transform and scene together. The scene holds
 * objects through shared pointers, and each object holds its components the same way, so the raw
 * pointers handed out here own nothing. Destruction is first only a flag; the object keeps working
 * until the scene flushes it at the end of the frame.
 */
#pragma once
// A scene object: name, tag, layer, active flag, a transform and its components.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }
    bool IsDestroyed() const { return destroyed_; }  // destruction requested (takes effect at the end of the frame)

    // In a loaded scene, on an active object and outside a template, Awake and OnEnable have
    // already run when this returns. Values the caller sets on the result come too late for them.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // The cast also matches base classes, and the component attached first wins. Null when there
    // is none.
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    // Depth first, starting with this object; inactive children are searched too.
    template <typename T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    // Appends to `out` without clearing it, parents before children. Without includeInactive, an
    // inactive object ends the search of its whole branch.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (Transform* child : transform_.children())
            child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls every handler registered under `name` by this object's components.
    void SendMessage(const std::string& name);

    // Needs an object already held by a shared_ptr, as Scene::CreateGameObject makes it; otherwise
    // shared_from_this throws.
    Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }

private:
    friend class Scene;
    friend class Component;
    void Attach(std::shared_ptr<Component> c);
    void ApplyActivation(bool nowActive);  // Awake / OnEnable / OnDisable cascade

    // Changes when the object is carried into another scene.
    Scene* scene_;
    Transform transform_;
    // The object's own flag, whatever its parents' state.
    bool active_ = true;
    bool destroyed_ = false;
    // Set on the root only; its descendants go along with it.
    bool survivesLoad_ = false;
    std::vector<std::shared_ptr<Component>> components_;
    // The component is kept beside its handler so that SendMessage can skip destroyed ones.
    std::multimap<std::string, std::pair<Component*, std::function<void()>>> messages_;
};

using GameObjectRef = Ref<GameObject>;

}  // namespace engine
