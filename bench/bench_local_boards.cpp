// What a submission to the local leaderboards costs the frame thread: the upsert into the boards'
// copy in memory and the hand-over to the writer thread, which commits to the file in the
// background (its disk work is not part of the figure), and reading a board for the screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/services/LeaderboardStore.h"

namespace {

using engine::LeaderboardStore;

std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / ("tiltball-bench-boards-" + std::to_string(getpid()));
}

// A board with some players on it, as after a while of play.
void OpenBoards(LeaderboardStore& store) {
    engine::Debug::SetStderrEnabled(false);
    std::filesystem::remove_all(BenchDir());
    std::filesystem::create_directories(BenchDir());
    store.Open((BenchDir() / "leaderboards.db").string());
    for (int i = 0; i < 50; ++i) store.Submit("tiltball.best_score", "local:P" + std::to_string(i), "P", i * 10);
}

void CloseBoards(LeaderboardStore& store) {
    store.Close();
    std::filesystem::remove_all(BenchDir());
}

// A finished game's score going up, as the frame thread pays for it.
void BM_BoardSubmission(benchmark::State& state) {
    LeaderboardStore store;
    OpenBoards(store);
    std::int64_t score = 0;
    for (auto _ : state) store.Submit("tiltball.best_score", "local:Ann", "Ann", ++score);
    CloseBoards(store);
}
BENCHMARK(BM_BoardSubmission);

// The leaderboard screen's read of one board: its best five and the player's own place.
void BM_BoardRead(benchmark::State& state) {
    LeaderboardStore store;
    OpenBoards(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Top("tiltball.best_score", 5, "local:P3"));
        benchmark::DoNotOptimize(store.EntryOf("tiltball.best_score", "local:P3"));
    }
    CloseBoards(store);
}
BENCHMARK(BM_BoardRead);

}  // namespace
