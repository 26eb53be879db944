// A player whose store file was read-only for a while (as a file, not as a disk): once it can
// be written again, the next save works, whatever journal files SQLite made meanwhile. File
// modes do not stop root, so the player here is an ordinary user (a child process that drops
// to "nobody").
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "PrefsOnDisk.h"

namespace {
namespace fs = std::filesystem;
using engine::PlayerPrefs;

// The steps as the player meets them; the number of the first that goes wrong, else 0.
int PlayThroughAReadOnlySpell(const std::string& file) {
    if (!PlayerPrefs::Open(file)) return 1;
    PlayerPrefs::SetInt("BestScore", 500);
    if (!PlayerPrefs::Flush()) return 2;
    PlayerPrefs::Close();
    // Made read-only between runs; the next run plays on it.
    if (chmod(file.c_str(), 0444) != 0) return 3;
    PlayerPrefs::Open(file);
    if (PlayerPrefs::GetState() != PlayerPrefs::State::NotSaving) return 4;
    if (PlayerPrefs::GetInt("BestScore") != 500) return 5;
    PlayerPrefs::SetInt("TotalScore", 100);
    if (PlayerPrefs::Flush()) return 6;  // cannot be saved yet
    // Writable again, still in the same run: the next save works.
    if (chmod(file.c_str(), 0644) != 0) return 7;
    if (!PlayerPrefs::Flush()) return 8;
    if (PlayerPrefs::GetState() != PlayerPrefs::State::Saving) return 9;
    PlayerPrefs::SetInt("Ball2", 1);
    if (!PlayerPrefs::Flush()) return 10;
    PlayerPrefs::Close();
    // And the run after.
    if (!PlayerPrefs::Open(file) || PlayerPrefs::GetState() != PlayerPrefs::State::Saving) return 11;
    PlayerPrefs::SetInt("TotalScore", 200);
    if (!PlayerPrefs::Flush()) return 12;
    PlayerPrefs::Close();
    return 0;
}

TEST(PrefsHeal, AStoreReadOnlyForAWhileSavesAgainOnceWritable) {
    engine::Debug::SetStderrEnabled(false);
    PlayerPrefs::Close();
    const fs::path folder = fs::temp_directory_path() / ("tiltball-heal-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "tiltball.db").string();
    const bool root = geteuid() == 0;
    if (root && chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "no user to play as";
    const pid_t child = fork();
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(PlayThroughAReadOnlySpell(file));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that went wrong";
    EXPECT_EQ(OnDisk(file, "BestScore"), 500);
    EXPECT_EQ(OnDisk(file, "TotalScore"), 200);
    EXPECT_EQ(OnDisk(file, "Ball2"), 1);
    fs::remove_all(folder);
    engine::Debug::SetStderrEnabled(true);
}

}  // namespace
