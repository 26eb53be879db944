#pragma once
// A loaded scene: its objects, their lifecycle and the running routines. The frame loop
// (engine/core/Engine.h) drives it.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"

namespace engine {

// Something a scene runs besides its components (physics, rendering, ...): engine modules attach
// one per scene on demand.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float /*dt*/) {}      // after FixedUpdate of all components
    virtual void BeforeDestroy(GameObject&) {}  // an object's destruction is taking effect
};

// Where a moving body is drawn between two physics steps (the physics module provides it).
class PoseSource {
public:
    virtual ~PoseSource() = default;
    // The world matrix to draw `obj` with, `alpha` (0..1) of the way from the previous step's
    // pose to the latest; false when the object is not moved by physics.
    virtual bool InterpolatedMatrix(const GameObject& obj, float alpha, glm::mat4& out) const = 0;
};

// Builds an object (and its children) in the given scene. Instantiate runs it.
using Template = std::function<GameObject*(Scene&)>;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    GameObject* CreateGameObject(const std::string& name, GameObject* parent = nullptr);
    // Builds the template's object; its Awake runs at once (when it is active).
    GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
    // Marks the object (and its children) for destruction at the end of the frame.
    void Destroy(GameObject* obj);

    // The object (a root) survives scene loads: it moves into each new scene as it is.
    void DontDestroyOnLoad(GameObject* obj);

    // Only objects active in the hierarchy are found.
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <typename T>
    T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->activeInHierarchy())
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // Every object, active or not, in creation order (destroyed ones until the end of the frame).
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    template <typename T>
    T& GetSystem() {
        auto it = systems_.find(typeid(T));
        if (it == systems_.end()) {
            auto sys = std::make_unique<T>(*this);
            T* raw = sys.get();
            systems_.emplace(typeid(T), std::move(sys));
            systemOrder_.push_back(raw);
            return *raw;
        }
        return static_cast<T&>(*it->second);
    }
    template <typename T>
    T* FindSystem() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Frame phases, called by the frame loop in this order.
    void AwakeAll();          // once, when the scene has been built
    void RunStarts();
    void RunFixedStep(float dt);
    void RunUpdates();
    void RunRoutines(float dt);
    void FlushDestroyed();

    PoseSource* poseSource = nullptr;  // set by the physics system when it exists

    bool loaded() const { return loaded_; }
    bool building() const { return building_ > 0; }  // inside Instantiate: Awake waits for the whole object

    // Routines (Component::StartCoroutine lands here).
    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(Component* owner);
    std::size_t RoutineCount() const { return routines_.size(); }

    // Delivers a collision-enter to every component of `obj`.
    void SendCollisionEnter(GameObject& obj, const Collision& c);

private:
    friend class GameObject;
    friend class SceneManager;
    // Takes the objects marked to survive out of this scene / puts them into this one.
    std::vector<std::shared_ptr<GameObject>> TakeSurvivors();
    void AdoptSurvivors(std::vector<std::shared_ptr<GameObject>> survivors);
    void AwakeObject(GameObject& obj);
    struct RunningRoutine {
        std::weak_ptr<Component> owner;
        Component* ownerRaw;
        Routine::Handle handle;
        bool dead = false;
    };
    bool Resume(RunningRoutine& r);  // false when the routine has finished

    std::string name_;
    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<RunningRoutine> routines_;
    std::vector<RunningRoutine> newRoutines_;
    bool runningRoutines_ = false;
    bool loaded_ = false;
    bool pendingDestroy_ = false;
    int building_ = 0;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
};

}  // namespace engine
