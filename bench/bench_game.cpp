// The "Game" scene at run time: one headless frame in busy play (wind, two power-ups acting, rain
// falling) and the same frame drawn offscreen at phone sizes; the heap allocations of such a frame;
// the start-up to the first frame, in process and as a launch of the game itself.
//
// Every heap allocation of this program goes through the counting operator new below. Set
// TILT_ALLOC_TRACE=N to print the call stacks of the first N allocations made inside the
// measured frames of BM_GameFrameAllocations and BM_GameFrameRendered (resolve them with addr2line -C -f -e bench_game).
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bench/BusyPlay.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/resources/Resources.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiRenderer.h"
#include "game/environment/BoardToneController.h"
#include "game/scenes/Scenes.h"

extern char** environ;

namespace {

std::atomic<long long> g_allocations{0};
bool g_tracing = false;  // inside a measured frame
long g_traceLeft = 0;

void TraceAllocation(std::size_t size) {
    static bool inside = false;
    if (!g_tracing || g_traceLeft <= 0 || inside) return;
    inside = true;
    --g_traceLeft;
    void* frames[24];
    int n = backtrace(frames, 24);
    std::fprintf(stderr, "--- allocation of %zu bytes\n", size);
    backtrace_symbols_fd(frames, n, 2);
    inside = false;
}

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    TraceAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    TraceAllocation(size);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace engine;
using tiltbench::BusyPlay;

long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// One headless frame of busy play, with the store's end-of-frame commit, as the game runs it.
void BM_GameFrameBusyPlay(benchmark::State& state) {
    BusyPlay play(TILT_ASSET_DIR);
    long long allocs = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        play.Input();
        play.KeepBusy();
        long long before = Allocations();
        auto t0 = std::chrono::steady_clock::now();
        Engine::RunFrame(BusyPlay::kFrame);
        BusyPlay::Commit();
        spent += std::chrono::steady_clock::now() - t0;
        allocs += Allocations() - before;
    }
    if (!play.Busy()) state.SkipWithError(("the play went quiet:" + play.Quiet()).c_str());
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    // Share of a 60 Hz frame's 16.7 ms taken by the frame itself (without the autopilot's input).
    const double perFrame = std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["budget%"] = 100.0 * perFrame * 60.0;
}
BENCHMARK(BM_GameFrameBusyPlay)->Unit(benchmark::kMicrosecond);

// Heap allocations of busy-play frames. "steady" frames hold the wind and the power-up spawner,
// so nothing new happens in them; "steady:0" lets the wind change every 2 to 5 seconds and new
// power-ups fly in every 7 to 15 seconds, as in a real game. Each iteration is one window of 600
// frames (10 s of play).
void BM_GameFrameAllocations(benchmark::State& state) {
    const bool steady = state.range(0) != 0;
    BusyPlay play(TILT_ASSET_DIR, 1);
    const char* trace = std::getenv("TILT_ALLOC_TRACE");
    g_traceLeft = trace ? std::atol(trace) : 0;
    long long allocs = 0, frames = 0, framesAllocating = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            play.Input();
            play.KeepBusy();
            if (steady) play.HoldEvents();
            long long before = Allocations();
            g_tracing = true;
            Engine::RunFrame(BusyPlay::kFrame);
            BusyPlay::Commit();
            g_tracing = false;
            long long made = Allocations() - before;
            allocs += made;
            framesAllocating += made > 0;
            ++frames;
        }
    }
    if (!play.Busy()) state.SkipWithError(("the play went quiet:" + play.Quiet()).c_str());
    state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["rescues"] = static_cast<double>(play.rescues);
    state.counters["frames_allocating%"] = 100.0 * static_cast<double>(framesAllocating) / static_cast<double>(frames);
}
BENCHMARK(BM_GameFrameAllocations)->ArgName("steady")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same busy frame drawn offscreen at phone sizes (width x height). The process's CPU time
// per frame includes the GL driver's threads (software GL does its fill there); draws/frame is
// the renderer's draw calls.
void BM_GameFrameRendered(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    WindowOptions wo;
    wo.headless = true;
    wo.width = w;
    wo.height = h;
    std::string err;
    auto window = Window::Create(wo, &err);
    if (!window) {
        state.SkipWithError(("no offscreen GL: " + err).c_str());
        return;
    }
    Renderer r;
    r.Init();
    Application::isDrawing = true;  // as in the game's window: what only drawing needs runs too
    {
        BusyPlay play(TILT_ASSET_DIR);
        // The power-ups are collected at the reference size; from here the UI lays out for w x h.
        Screen::width = w;
        Screen::height = h;
        const char* trace = std::getenv("TILT_ALLOC_TRACE");
        g_traceLeft = trace ? std::atol(trace) : 0;
        // Made once: a frame's call would copy the lambda into a fresh std::function.
        const std::function<void(Scene&)> draw = [&](Scene& scene) {
            SceneRenderer::Render(scene, r, w, h, [&] { UiRenderer::Render(scene, r, true); });
            UiRenderer::Render(scene, r, false);
            r.EndFrame();
        };
        // The first frames drawn compile the shaders and upload the meshes and pictures.
        for (int i = 0; i < 10; ++i) {
            play.Input();
            play.KeepBusy();
            Engine::RunFrame(BusyPlay::kFrame, draw);
            BusyPlay::Commit();
        }
        glFinish();
        long long allocs = 0, draws = 0;
        for (auto _ : state) {
            play.Input();
            play.KeepBusy();
            long long before = Allocations();
            g_tracing = true;
            Engine::RunFrame(BusyPlay::kFrame, draw);
            BusyPlay::Commit();
            glFinish();
            g_tracing = false;
            allocs += Allocations() - before;
            draws += r.stats().drawCalls;
        }
        if (const char* shot = std::getenv("TILT_BENCH_SHOT")) r.SavePng(shot);
        if (!play.Busy()) state.SkipWithError(("the play went quiet:" + play.Quiet()).c_str());
        state.counters["allocs/frame"] =
            benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
        state.counters["draws/frame"] = benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kAvgIterations);
        Screen::width = 540;
        Screen::height = 960;
    }
    Application::isDrawing = false;
    r.Shutdown();
}
BENCHMARK(BM_GameFrameRendered)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Args({1440, 2560})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The board's tone worked out again, as when the picture behind it changes (every thousand
// points, a new level, the night): how light the background beside the board is, from the
// picture's small copy, and the tone of the grey look under the level's blue for it. dark:1 on a
// space picture (the board lifted), dark:0 on a day one (deepened).
void BM_BoardToneWorkedOut(benchmark::State& state) {
    using game::BoardToneController;
    Resources::SetRoot(TILT_ASSET_DIR);
    const auto picture = Resources::LoadSprite(state.range(0) ? "space_2" : "winter_background");
    const auto look = Resources::LoadMaterial("Platform_Materials/grey_material");
    if (!picture || !look || !look->texture || !picture->Decode() || !look->texture->Decode()) {
        state.SkipWithError("the pictures are not there");
        return;
    }
    const std::array<glm::vec3, 4> gradient{glm::vec3(0, 1, 1), glm::vec3(0, 1, 1), glm::vec3(0, 0.5f, 1),
                                            glm::vec3(0, 0.5f, 1)};
    const BoardToneController::Area board{0.25f, 0.75f, 0.46f, 0.52f};
    float behind = 0.0f;
    for (auto _ : state) {
        behind = BoardToneController::BackdropLuminance(picture->SmallCopy(), 540.0f / 960.0f, gradient,
                                                        {1, 1, 1, 0.42f}, 540.0f / 960.0f, board);
        const auto l = BoardToneController::MakeLook(&look->texture->SmallCopy(), {0, 0, 1, 1}, glm::vec3(1.16f));
        benchmark::DoNotOptimize(BoardToneController::ToneFor(l, behind));
    }
    state.counters["behind"] = behind;
}
BENCHMARK(BM_BoardToneWorkedOut)->ArgName("dark")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Start-up inside the process: the "Game" scene built from nothing and its first frame. With
// cold:1 the resource cache is emptied first, so every picture, material and sound is loaded
// and decoded again, as at a launch; cold:0 is a later visit of the scene.
void BM_StartupToFirstFrame(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    Debug::SetStderrEnabled(false);
    Resources::SetRoot(TILT_ASSET_DIR);
    game::RegisterScenes();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Resources::ClearCache();
            state.ResumeTiming();
        }
        SceneManager::LoadNow("Game");
        Engine::RunFrame(BusyPlay::kFrame);
        PlayerPrefs::Commit();
        state.PauseTiming();
        SceneManager::Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstFrame)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Start-up as the player sees it: the game launched headless for one frame, until it exits.
// Arg 1 draws that frame offscreen; arg 0 runs it with --no-render.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    const bool render = state.range(0) != 0;
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tiltball-bench-launch-" + std::to_string(getpid()))).string();
    std::vector<std::string> args = {TILT_APP_PATH, "--headless", "--frames", "1", "--data-dir", dataDir, "--seed", "1"};
    if (!render) args.emplace_back("--no-render");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot launch the game");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not exit cleanly");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove_all(dataDir);
}
BENCHMARK(BM_LaunchToFirstFrame)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
