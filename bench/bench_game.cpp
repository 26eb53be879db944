// One frame of the "Game" scene in play (every component and the physics step), headless; and
// the same frame drawn offscreen at 540x960.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiRenderer.h"
#include "game/core/MenuGameController.h"
#include "game/scenes/Scenes.h"

using namespace engine;

namespace {

// Loads the scene and starts a game whose board follows a small gyroscope wobble.
Scene& StartPlaying() {
    Debug::SetStderrEnabled(false);
    Resources::SetRoot(TILT_ASSET_DIR);
    game::RegisterScenes();
    Input::SetGyroscopePresent(true);
    Scene& s = SceneManager::LoadNow("Game");
    for (int i = 0; i < 3; ++i) Engine::RunFrame(1.0f / 60);
    s.FindObjectOfType<game::MenuGameController>()->ShowGameStuff();
    return s;
}

void KeepBallUp(Scene& s) {
    GameObject* ball = s.Find("Ball");
    if (ball && ball->transform().position().y < -5) ball->transform().SetPosition({0, 2.5f, 0});
}

void BM_GameFrameInPlay(benchmark::State& state) {
    Scene* s = &StartPlaying();
    long long frame = 0;
    for (auto _ : state) {
        Input::BeginFrame();
        Input::SetGyroRate({0.0f, 0.0f, (frame++ % 120 < 60) ? 0.05f : -0.05f});
        Engine::RunFrame(1.0f / 60);
        PlayerPrefs::Commit();
        s = SceneManager::Active();
        KeepBallUp(*s);
    }
    SceneManager::Unload();
}
BENCHMARK(BM_GameFrameInPlay)->Unit(benchmark::kMicrosecond);

void BM_GameFrameRendered540x960(benchmark::State& state) {
    WindowOptions wo;
    wo.headless = true;
    std::string err;
    auto window = Window::Create(wo, &err);
    if (!window) {
        state.SkipWithError(("no offscreen GL: " + err).c_str());
        return;
    }
    Renderer r;
    r.Init();
    Scene* s = &StartPlaying();
    for (auto _ : state) {
        Input::BeginFrame();
        Engine::RunFrame(1.0f / 60, [&](Scene& scene) {
            SceneRenderer::Render(scene, r, 540, 960, [&] { UiRenderer::Render(scene, r, true); });
            UiRenderer::Render(scene, r, false);
            r.EndFrame();
        });
        s = SceneManager::Active();
        KeepBallUp(*s);
    }
    SceneManager::Unload();
    r.Shutdown();
}
BENCHMARK(BM_GameFrameRendered540x960)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
