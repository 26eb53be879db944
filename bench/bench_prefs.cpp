// Cost of the end-of-frame save of the preference store with a handful of writes, and of a
// frame in which nothing was written.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace {

using engine::PlayerPrefs;

std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / ("tiltball-bench-prefs-" + std::to_string(getpid()));
}

void OpenFreshStore() {
    engine::Debug::SetStderrEnabled(false);
    std::filesystem::remove_all(BenchDir());
    PlayerPrefs::Open((BenchDir() / "prefs.db").string());
    for (int i = 0; i < 50; ++i) PlayerPrefs::SetInt("Ball" + std::to_string(i), 0);
    PlayerPrefs::Commit();
}

void CloseStore() {
    PlayerPrefs::Close();
    std::filesystem::remove_all(BenchDir());
}

void BM_CommitFrameWithWrites(benchmark::State& state) {
    OpenFreshStore();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        PlayerPrefs::SetInt("Coins", frame);
        PlayerPrefs::SetInt("BestScore", frame / 2);
        PlayerPrefs::SetFloat("Volume", static_cast<float>(frame % 100) / 100.0f);
        PlayerPrefs::SetString("LastBall", (frame & 1) ? "Earth" : "Space");
        PlayerPrefs::SetInt("Ball" + std::to_string(frame % 50), frame);
        PlayerPrefs::Commit();
    }
    CloseStore();
}
BENCHMARK(BM_CommitFrameWithWrites);

void BM_CommitFrameWithoutWrites(benchmark::State& state) {
    OpenFreshStore();
    for (auto _ : state) {
        PlayerPrefs::Commit();
        benchmark::ClobberMemory();
    }
    CloseStore();
}
BENCHMARK(BM_CommitFrameWithoutWrites);

}  // namespace
