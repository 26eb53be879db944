/*
 * Keeps the scene builders, the active scene and at most one waiting load in a single static
 * state. LoadSceneAsync only records a request; ApplyPendingLoad takes it out later and passes its
 * name to LoadNow, which tears down the old scene, builds the next and wakes it.
 */
#include "engine/core/SceneManager.h"

#include <map>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct State {
    std::map<std::string, SceneManager::Builder> builders;
    std::unique_ptr<Scene> active;
    std::shared_ptr<AsyncOperation> pending;
    SceneManager::LoadListener listener;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void SceneManager::Register(const std::string& name, Builder builder) { S().builders[name] = std::move(builder); }
bool SceneManager::Has(const std::string& name) { return S().builders.count(name) > 0; }
void SceneManager::ClearRegistry() { S().builders.clear(); }
void SceneManager::SetLoadListener(LoadListener listener) { S().listener = std::move(listener); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    // An unknown name gives back an operation that stays at progress 0 and not done; a load
    // already waiting is left in place.
    if (!Has(name)) {
        Debug::Log("Scene '" + name + "' is not known; staying in the current scene");
        return op;
    }
    // A later request in the same frame wins, as the last word does.
    if (S().pending) S().pending->progress = 0.0f;
    op->progress = 0.9f;
    S().pending = op;
    return op;
}

Scene* SceneManager::Active() { return S().active.get(); }

Scene& SceneManager::LoadNow(const std::string& name) {
    State& s = S();
    if (s.listener) s.listener(s.active.get(), name);
    std::vector<std::shared_ptr<GameObject>> survivors;
    if (s.active) survivors = s.active->TakeSurvivors();
    s.active.reset();  // the old scene goes first: its objects are destroyed before the new ones wake
    auto scene = std::make_unique<Scene>(name);
    auto it = s.builders.find(name);
    if (it != s.builders.end()) it->second(*scene);
    // Active() returns null while the builder runs; the scene is set before AwakeAll so that
    // waking objects can find it.
    s.active = std::move(scene);
    s.active->AwakeAll();
    s.active->AdoptSurvivors(std::move(survivors));
    return *s.active;
}

void SceneManager::ApplyPendingLoad() {
    State& s = S();
    if (!s.pending) return;
    // Emptied before LoadNow, so a load requested while the new scene builds or wakes stays queued
    // for the next call.
    auto op = std::move(s.pending);
    s.pending.reset();
    LoadNow(op->sceneName);
    op->progress = 1.0f;
    op->isDone = true;
}

void SceneManager::Unload() {
    S().pending.reset();
    S().active.reset();
}

}  // namespace engine
