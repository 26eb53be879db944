// What recording a game costs: the recorder's time per frame on the frame thread (its hooks
// around each frame of busy play, the once-a-second state hash included) and the bytes a
// minute of play takes, with the built-in player on the gyroscope and the clock's uneven
// frame times. bench/replay_speed.sh measures the playback speed of the two players.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/BusyPlay.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/ReplaySession.h"
#include "game/core/ReplayHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_RecordingPerFrame(benchmark::State& state) {
    engine::replay::Reset();
    engine::replay::Install();  // the scene's load starts a recording
    tiltbench::BusyPlay play(TILT_ASSET_DIR, 7);
    double hookSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        play.Input();
        play.HoldEvents();
        // A clock's frame: about 1/60 s, never twice the same float.
        const float dt = 1.0f / 60 + 0.0004f * std::sin(static_cast<float>(frames) * 0.37f);
        const auto a = Clock::now();
        const float used = engine::replay::BeforeFrame(dt);
        const auto b = Clock::now();
        engine::Engine::RunFrame(used);
        const auto c = Clock::now();
        engine::replay::AfterFrame();
        const auto d = Clock::now();
        hookSeconds += std::chrono::duration<double>((b - a) + (d - c)).count();
        ++frames;
    }
    const engine::replay::RecordingSize size = engine::replay::CurrentRecording();
    state.counters["record_us_per_frame"] = 1e6 * hookSeconds / static_cast<double>(frames);
    state.counters["bytes_per_minute"] = size.seconds > 0 ? static_cast<double>(size.bytes) * 60.0 / size.seconds : 0;
    state.counters["recording"] = engine::replay::Recording() ? 1 : 0;
    engine::SceneManager::SetLoadListener({});
}
BENCHMARK(BM_RecordingPerFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

void BM_StateHash(benchmark::State& state) {
    tiltbench::BusyPlay play(TILT_ASSET_DIR, 7);
    std::uint64_t h = 0;
    for (auto _ : state) h ^= game::SimulationHash(play.scene());
    benchmark::DoNotOptimize(h);
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
