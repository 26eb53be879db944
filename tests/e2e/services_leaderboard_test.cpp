// Leaderboards on the built game: a finished game goes up at the next visit of the menu and the
// leaderboard button shows it; a failing set-up and an offline service leave the game playable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "RunGame.h"

namespace {

// Play one game to its end and come back to the menu, then open the leaderboard screen.
const char* kScript =
    "10 button TapToPlayButton\n"
    "60 key LEFT\n70 key LEFT\n80 key LEFT\n90 key LEFT\n100 key LEFT\n110 key LEFT\n120 key LEFT\n130 key LEFT\n"
    "702 button FinishButton\n"
    "805 button ReplayButton\n"
    "950 button LeaderboardButton\n"
    "960 dump\n";

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string PrefValue(const std::string& output, const std::string& key) {
    std::smatch m;
    if (std::regex_search(output, m, std::regex("\\[pref\\] " + key + "=(-?[0-9]+)"))) return m[1];
    return "<absent>";
}

GameRun Play(const std::string& name, const std::string& mode) {
    auto dir = TempDir("services-" + name);
    std::string script = WriteFile(dir / "s.txt", kScript);
    return RunGame("--headless --no-render --frames 965 --seed 1 --dump-prefs --pref-int TotalScore=500 "
                   "--game-services " + mode + " --data-dir " + dir.string() + " --input-script " + script);
}

TEST(ServicesLeaderboard, AFinishedGameGoesUpAtTheNextVisitAndTheScreenListsIt) {
    GameRun r = Play("local", "local");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string best = PrefValue(r.output, "BestScore");
    const std::string total = PrefValue(r.output, "TotalScore");
    ASSERT_NE(best, "<absent>") << r.output;
    // The first visit had only the stored total, and sign-in was not done yet: nothing went up
    // then. The visit after the game sends both, once.
    EXPECT_EQ(Count(r.output, "Local game services: reported "), 2) << r.output;
    EXPECT_TRUE(r.Has("Local game services: reported " + best + " to tiltball.best_score")) << r.output;
    EXPECT_TRUE(r.Has("Local game services: reported " + total + " to tiltball.total_score")) << r.output;
    EXPECT_TRUE(r.Has("[dump] BestScoreBoardScore0=" + best)) << r.output;
    EXPECT_TRUE(r.Has("[dump] TotalScoreBoardScore0=" + total)) << r.output;
    EXPECT_TRUE(r.Has("[dump] BestScoreBoardName0=")) << r.output;
    EXPECT_TRUE(r.Has(" (you)\n")) << r.output;
    EXPECT_FALSE(r.Has("Input script line")) << r.output;  // every button was there to tap
}

TEST(ServicesLeaderboard, AFailingSetUpIsLoggedEachVisitAndTheGamePlaysOn) {
    GameRun r = Play("fail", "fail-setup");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Unable to setup google play account the game service is not available on this device\n"),
              2) << r.output;
    EXPECT_EQ(Count(r.output, "Local game services: "), 0) << r.output;
    EXPECT_TRUE(r.Has("[pref] newGamePlayedCount=1")) << r.output;  // the game was played to its end
    EXPECT_FALSE(r.Has("[dump] LeaderboardTitleText")) << r.output;
}

TEST(ServicesLeaderboard, OfflineNothingIsSentAndTheButtonDoesNothing) {
    GameRun r = Play("offline", "offline");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.Has("Local game services: sign-in failed: the service cannot be reached")) << r.output;
    EXPECT_EQ(Count(r.output, "Local game services: report"), 0) << r.output;
    EXPECT_FALSE(r.Has("Unable to setup google play account")) << r.output;
    EXPECT_FALSE(r.Has("[dump] LeaderboardTitleText")) << r.output;
    EXPECT_TRUE(r.Has("[pref] newGamePlayedCount=1")) << r.output;
}

}  // namespace
