/*
 * Owns a scene's objects and running routines and drives their life cycle. Flags on each component
 * record which callbacks it has had: Awake comes before Start, and Start before the first Update.
 * AwakeAll must therefore run before RunStarts has anything to do. Callbacks may create objects
 * and components while a loop is running, so the loops that call them mostly go by index, often up
 * to a size taken beforehand. Destroy only marks; FlushDestroyed does the removal.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Coroutine frames go first, since their locals may refer to objects. Components then get
// OnDisable and OnDestroy while every object still exists, and the systems let go of each object
// before the list is cleared. The systems themselves go last.
Scene::~Scene() {
    for (auto& r : routines_) r.handle.destroy();
    for (auto& r : newRoutines_) r.handle.destroy();
    routines_.clear();
    newRoutines_.clear();
    for (auto& o : objects_)
        for (auto& c : o->components_) {
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->OnDestroy();
            }
        }
    for (auto& o : objects_)
        for (SceneSystem* s : systemOrder_) s->BeforeDestroy(*o);
    objects_.clear();
    poseSource = nullptr;
    systems_.clear();
}

GameObject* Scene::CreateGameObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_shared<GameObject>(this, name);
    GameObject* raw = obj.get();
    objects_.push_back(std::move(obj));
    if (parent) raw->transform().SetParent(&parent->transform());
    return raw;
}

GameObject* Scene::Instantiate(const Template& tmpl, GameObject* parent) {
    // A count rather than a flag, because templates may instantiate others. Only the outermost
    // call wakes the result, after its parent is set.
    ++building_;
    GameObject* obj = tmpl(*this);
    --building_;
    if (!obj) return nullptr;
    if (parent) obj->transform().SetParent(&parent->transform());
    if (loaded_ && !building() && obj->activeInHierarchy()) AwakeObject(*obj);
    return obj;
}

// Marks the object and its descendants; nothing is freed until FlushDestroyed. The early return
// makes a second call harmless.
void Scene::Destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    obj->destroyed_ = true;
    pendingDestroy_ = true;
    for (Transform* c : obj->transform().children()) Destroy(c->gameObject());
}

void Scene::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // Made a root, so that it does not disappear with a parent that stays behind.
    obj->transform().SetParent(nullptr, true);
    obj->survivesLoad_ = true;
}

std::vector<std::shared_ptr<GameObject>> Scene::TakeSurvivors() {
    std::vector<std::shared_ptr<GameObject>> out;
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o->survivesLoad_ && !o->destroyed_) roots.push_back(o.get());
    // True when the object or any ancestor is a surviving root, so children come along without
    // being flagged themselves.
    auto inTree = [&](GameObject* o) {
        for (Transform* t = &o->transform(); t; t = t->parent())
            for (GameObject* r : roots)
                if (t->gameObject() == r) return true;
        return false;
    };
    // Stable, so both the objects that stay and those that leave keep their order.
    auto it = std::stable_partition(objects_.begin(), objects_.end(), [&](auto& o) { return !inTree(o.get()); });
    out.assign(std::make_move_iterator(it), std::make_move_iterator(objects_.end()));
    objects_.erase(it, objects_.end());
    for (auto& r : routines_)
        if (r.ownerRaw && inTree(r.ownerRaw->gameObject())) r.dead = true;  // routines stay with the old scene
    return out;
}

// Components keep their flags, so Awake and Start are not repeated. Those with OnEnable in force
// are told about the new scene instead.
void Scene::AdoptSurvivors(std::vector<std::shared_ptr<GameObject>> survivors) {
    for (auto& o : survivors) {
        o->scene_ = this;
        objects_.push_back(std::move(o));
        for (auto& c : objects_.back()->components_)
            if (c->enabledNotified_) c->OnSceneAdopted();
    }
}

// The earliest created match wins. An object marked for destruction is still found until the
// flush.
GameObject* Scene::Find(const std::string& name) const {
    for (auto& o : objects_)
        if (o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

void Scene::AwakeObject(GameObject& obj) {
    // Awake every component of the object and its active descendants first, then OnEnable.
    std::vector<GameObject*> chain;
    // The tree is gathered before any callback runs, so changes made in Awake cannot upset the
    // walk. A parent precedes its descendants, but siblings come last first: with children A and
    // B, B's branch wakes before A.
    std::vector<GameObject*> stack{&obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->active_ || o->destroyed_) continue;
        chain.push_back(o);
        for (Transform* c : o->transform().children()) stack.push_back(c->gameObject());
    }
    for (GameObject* o : chain)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // On reactivation Awake is skipped, and only OnEnable is sent again.
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
        }
    for (GameObject* o : chain)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // Checked again, because an Awake may have deactivated this object or one of its
            // parents.
            if (!c->enabledNotified_ && o->activeInHierarchy()) {
                c->enabledNotified_ = true;
                c->OnEnable();
            }
        }
}

void Scene::AwakeAll() {
    // Set before the loop, so that components attached or objects activated during an Awake wake
    // at once.
    loaded_ = true;
    // All active objects' components wake before any Start; roots first.
    const std::size_t n = objects_.size();
    // Only roots are visited here, as AwakeObject descends by itself. Objects created meanwhile
    // lie beyond n; their components wake when attached.
    for (std::size_t i = 0; i < n; ++i) {
        GameObject& o = *objects_[i];
        if (!o.transform().parent() && o.activeInHierarchy()) AwakeObject(o);
    }
}

void Scene::RunStarts() {
    const std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n; ++i) {
        GameObject& o = *objects_[i];
        if (!o.activeInHierarchy()) continue;
        // Components added by a Start wait for the next frame's pass.
        const std::size_t m = o.components_.size();
        for (std::size_t j = 0; j < m; ++j) {
            Component* c = o.components_[j].get();
            // A disabled component is not marked as started, so it gets its Start once it is
            // enabled.
            if (c->awoken_ && !c->started_ && c->enabled && !c->destroyed_) {
                c->started_ = true;
                c->Start();
            }
        }
    }
}

void Scene::RunFixedStep(float dt) {
    const std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n; ++i) {
        GameObject& o = *objects_[i];
        if (!o.activeInHierarchy()) continue;
        for (std::size_t j = 0; j < o.components_.size(); ++j) {
            Component* c = o.components_[j].get();
            if (c->started_ && c->enabled && !c->destroyed_) c->FixedUpdate();
        }
    }
    // Systems step after every FixedUpdate, so they work with what those calls changed.
    for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->FixedStep(dt);
}

void Scene::RunUpdates() {
    const std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n; ++i) {
        GameObject& o = *objects_[i];
        if (!o.activeInHierarchy()) continue;
        for (std::size_t j = 0; j < o.components_.size(); ++j) {
            Component* c = o.components_[j].get();
            // Components added during this loop have not started yet, so they are passed over
            // until the next frame.
            if (c->started_ && c->enabled && !c->destroyed_) c->Update();
        }
    }
}

void Scene::SendCollisionEnter(GameObject& obj, const Collision& col) {
    if (obj.destroyed_ || !obj.activeInHierarchy()) return;
    for (std::size_t j = 0; j < obj.components_.size(); ++j) {
        Component* c = obj.components_[j].get();
        // Asks only for Awake, so a collision can reach a component before its Start.
        if (c->awoken_ && c->enabled && !c->destroyed_) c->OnCollisionEnter(col);
    }
}

// Runs the routine up to its first wait before storing it. For an inactive owner the routine is
// dropped unrun, and its destructor frees the frame. Release hands the frame to this scene, which
// must destroy it from then on.
void Scene::StartRoutine(Component* owner, Routine routine) {
    if (!routine.Valid() || !owner || !owner->gameObject()->activeInHierarchy()) return;
    RunningRoutine r{owner->weak_from_this(), owner, routine.Release()};
    if (!Resume(r)) {
        r.handle.destroy();
        return;
    }
    (runningRoutines_ ? newRoutines_ : routines_).push_back(std::move(r));
}

void Scene::StopRoutines(Component* owner) {
    for (auto* list : {&routines_, &newRoutines_})
        for (auto& r : *list)
            if (r.ownerRaw == owner) r.dead = true;
}

// Runs to the next wait and returns false once the routine has finished. The wait is stamped with
// the current frame and time: 0.5 seconds asked for at time 2.0 end at 2.5.
bool Scene::Resume(RunningRoutine& r) {
    r.handle.resume();
    if (r.handle.done()) return false;
    RoutineWait& w = r.handle.promise().wait;
    w.frame = Time::frameCount;
    w.resumeAt = Time::time + w.remaining;
    return true;
}

void Scene::RunRoutines(float) {
    // While this is set, StartRoutine puts new routines in newRoutines_; adding to routines_ could
    // move its storage and leave `r` dangling.
    runningRoutines_ = true;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RunningRoutine& r = routines_[i];
        if (r.dead) continue;
        // The lock also keeps the owner alive while its routine runs.
        auto owner = r.owner.lock();
        if (!owner || owner->destroyed_ || !owner->gameObject()->activeInHierarchy()) {
            r.dead = true;
            continue;
        }
        RoutineWait& w = r.handle.promise().wait;
        // A routine that began waiting in this frame's Update, say frame 10, resumes in frame 11
        // at the earliest.
        if (w.frame >= Time::frameCount) continue;  // suspended in this very frame
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame: ready = true; break;
            // The small tolerance keeps rounding in the summed time from costing an extra frame.
            case RoutineWait::Kind::Seconds: ready = Time::time + 1e-6 >= w.resumeAt; break;
            case RoutineWait::Kind::Until: ready = !w.condition || w.condition(); break;
        }
        if (ready && !Resume(r)) r.dead = true;
    }
    runningRoutines_ = false;
    for (auto& r : newRoutines_) routines_.push_back(std::move(r));
    newRoutines_.clear();
    // remove_if tests each element exactly once, so each dead frame is destroyed once.
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](RunningRoutine& r) {
        if (r.dead) r.handle.destroy();
        return r.dead;
    });
    routines_.erase(it, routines_.end());
}

void Scene::FlushDestroyed() {
    // Dead routines are dropped here too, so a routine stopped during Update frees its frame.
    if (!pendingDestroy_) return;
    pendingDestroy_ = false;
    for (auto& o : objects_) {
        if (!o->destroyed_) continue;
        for (auto& c : o->components_) {
            StopRoutines(c.get());
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
            // A component that never woke gets no OnDestroy, but is still marked below.
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->OnDestroy();
            }
            c->destroyed_ = true;
        }
        // Systems are told after the object's own callbacks, while it is still whole.
        for (SceneSystem* s : systemOrder_) s->BeforeDestroy(*o);
    }
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](RunningRoutine& r) {
        if (r.dead) r.handle.destroy();
        return r.dead;
    });
    routines_.erase(it, routines_.end());
    // Keep the doomed objects alive until every one has been unlinked.
    std::vector<std::shared_ptr<GameObject>> doomed;
    auto oit = std::stable_partition(objects_.begin(), objects_.end(), [](auto& o) { return !o->destroyed_; });
    doomed.assign(std::make_move_iterator(oit), std::make_move_iterator(objects_.end()));
    objects_.erase(oit, objects_.end());
    // Transforms link to each other by raw pointer, so the links are cut while both ends still
    // exist.
    for (auto& o : doomed) o->transform().SetParent(nullptr);
    doomed.clear();
}

}  // namespace engine
