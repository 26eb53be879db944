#pragma once
// Base of every scene component. The engine calls Awake when the object is first active, Start
// once before the first Update, Update every frame, FixedUpdate every physics step and
// OnCollisionEnter when a collider of the object begins touching another.
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Coroutine.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

struct Collision {
    Ref<GameObject> gameObject;  // the other object
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};      // pointing from the other object towards this one
    glm::vec3 relativeVelocity{0.0f};  // the other's velocity minus this one's, just before the touch
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnEnable() {}   // after Awake, and each time the object becomes active again
    virtual void OnDisable() {}  // when the object becomes inactive
    virtual void OnDestroy() {}
    // The object was carried into a newly loaded scene (DontDestroyOnLoad) while active: the
    // engine's drawing components join that scene's render list here.
    virtual void OnSceneAdopted() {}

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    Scene& scene() const;
    bool isActiveAndEnabled() const;

    bool enabled = true;

    // Starts a routine owned by this component; it runs at once up to its first wait.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Answers the named call (see GameObject::SendMessage).
    void RegisterMessage(const std::string& name, std::function<void()> handler);

    template <typename T>
    Ref<T> ref() { return Ref<T>(std::static_pointer_cast<T>(shared_from_this())); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enabledNotified_ = false;  // OnEnable was sent, OnDisable not yet
};

}  // namespace engine
