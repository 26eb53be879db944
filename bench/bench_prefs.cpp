// What the store costs the frame thread: recording a write (the in-memory map), the end-of-frame
// Commit() in a frame between batches (nothing to hand over yet), and the hand-over of a frame's
// changes to the writer thread when a batch is due (Save()). The writer's SQLite work runs on its
// own thread and is not part of these figures.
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
    PlayerPrefs::Flush();
}

void CloseStore() {
    PlayerPrefs::Close();
    std::filesystem::remove_all(BenchDir());
}

// A frame of play: the score and the level's progress change.
void BM_RecordWrite(benchmark::State& state) {
    OpenFreshStore();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        PlayerPrefs::SetInt("CurrentScore", frame);
        PlayerPrefs::SetFloat("LevelRemaining", static_cast<float>(frame % 1000) / 1000.0f);
    }
    CloseStore();
}
BENCHMARK(BM_RecordWrite);

// The same frame with its end-of-frame Commit(): most frames fall between two batches.
void BM_FrameWithCommit(benchmark::State& state) {
    OpenFreshStore();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        PlayerPrefs::SetInt("CurrentScore", frame);
        PlayerPrefs::SetFloat("LevelRemaining", static_cast<float>(frame % 1000) / 1000.0f);
        PlayerPrefs::Commit();
    }
    CloseStore();
}
BENCHMARK(BM_FrameWithCommit);

// A frame that hands its changes over at once (a finished game: several values and Save()).
// The writer commits in the background while the next frames run.
void BM_HandOverAfterSave(benchmark::State& state) {
    OpenFreshStore();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        PlayerPrefs::SetInt("CurrentScore", frame);
        PlayerPrefs::SetInt("TotalScore", frame * 3);
        PlayerPrefs::SetInt("BestScore", frame / 2);
        PlayerPrefs::SetString("ballMaterial", (frame & 1) ? "Ball_Materials/grey_material" : "Ball_Materials/basketball");
        PlayerPrefs::Save();
        PlayerPrefs::Commit();
    }
    CloseStore();
}
BENCHMARK(BM_HandOverAfterSave);

// A frame in which nothing was written.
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
