/*
 * SetUp puts the state shared by the whole process (store, input, clocks, random seed) at a known
 * start, and TearDown unloads the scene and resets that state, so one test leaves nothing for the
 * next. SetUp registers the scenes but loads none: a test first stores the values the scene should
 * start with, then calls Load, and only then uses the helpers that look things up through the
 * scene pointer. Frames and Tap step the game in the same order: input begins its frame, the
 * engine runs, then EndOfFrame is called.
 */
#pragma once
// Loads the real "Game" scene with the store in memory, and drives it frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/scenes/Scenes.h"

class GameSceneTest : public ::testing::Test {
protected:
    engine::Scene* scene = nullptr;

    void SetUp() override {
        engine::Debug::SetStderrEnabled(false);
        engine::PlayerPrefs::Close();  // in memory, empty
        engine::Resources::SetRoot(TILT_ASSET_DIR);
        engine::Input::Reset();
        engine::Time::Reset();
        engine::Engine::ResetClock();
        engine::Rng::SetProcessSeed(7);
        game::RegisterScenes();
    }
    void TearDown() override {
        engine::SceneManager::Unload();
        engine::PlayerPrefs::Close();
        engine::Input::Reset();
        engine::Time::Reset();
        engine::Rng::ClearProcessSeed();
        engine::Debug::SetStderrEnabled(true);
    }
    // After every frame the tests run (the app's loop commits the store here).
    virtual void EndOfFrame() {}
    void Load() { scene = &engine::SceneManager::LoadNow("Game"); }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            engine::Input::BeginFrame();
            engine::Engine::RunFrame(dt);
            EndOfFrame();
            // Read again after each frame, so that lookups go to the scene that is active now.
            scene = engine::SceneManager::Active();
        }
    }
    // A player's tap on the named button: down in one frame, up in the next.
    void Tap(const std::string& name) {
        engine::GameObject* o = scene->Find(name);
        // A failure here returns from Tap alone; the calling test carries on.
        ASSERT_NE(o, nullptr) << name;
        glm::vec2 c = o->GetComponent<engine::RectTransform>()->ScreenRect().center();
        engine::Input::BeginFrame();
        engine::Input::SetPointer(true, c);
        engine::Engine::RunFrame(1.0f / 60);
        EndOfFrame();
        engine::Input::BeginFrame();
        engine::Input::SetPointer(false, c);
        engine::Engine::RunFrame(1.0f / 60);
        EndOfFrame();
        scene = engine::SceneManager::Active();
    }
    std::string Label(const std::string& name) {
        engine::GameObject* o = scene->Find(name);
        return o && o->GetComponent<engine::Text>() ? o->GetComponent<engine::Text>()->text : "<absent>";
    }
    bool Active(const std::string& name) { return scene->Find(name) != nullptr; }
    template <typename T>
    T* Get(const std::string& name) {
        // An object of that name without a T is passed over, so a namesake further on can still
        // match.
        for (auto& o : scene->objects())
            if (o->name == name)
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
};
