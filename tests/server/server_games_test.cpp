// Two games on one leaderboard service: each sees both players in order, and a best reported
// while the service is down reaches the board once it is back.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "BoardsProcess.h"
#include "PgCluster.h"
#include "RunGame.h"

namespace boards_test {
namespace {

// One game to its end and back to the menu, the leaderboard screen opened, and its rows dumped
// once the answers are surely in: headless frames run much faster than real time (some 0.1 ms
// each), so the dump waits 20000 of them.
const char* kPlayScript =
    "10 button TapToPlayButton\n"
    "60 key LEFT\n70 key LEFT\n80 key LEFT\n90 key LEFT\n100 key LEFT\n110 key LEFT\n120 key LEFT\n130 key LEFT\n"
    "702 button FinishButton\n"
    "805 button ReplayButton\n"
    "950 button LeaderboardButton\n"
    "20000 dump\n";
const char* kLookScript =
    "30 button LeaderboardButton\n"
    "20000 dump\n";
constexpr int kFrames = 20010;

std::string Dumped(const GameRun& r, const std::string& label) {
    std::smatch m;
    if (std::regex_search(r.output, m, std::regex("\\[dump\\] " + label + "=([^\\n]*)"))) return m[1];
    return "<absent>";
}

struct Player {
    std::string name;
    TempFolder dir;
};

GameRun Play(Player& p, const std::string& url, const char* script, int frames, const std::string& extra = "") {
    const std::string file = WriteFile(p.dir / "script.txt", script);
    return RunGame("--headless --no-render --seed 1 --dump-prefs --frames " + std::to_string(frames) +
                   " --game-services online --boards-url " + url + " --data-dir " + p.dir.string() +
                   " --input-script " + file + " " + extra);
}

TEST(OnlineGames, TwoGamesShareTheBoardsAndAQueuedBestArrives) {
    PgCluster cluster;
    auto service = std::make_unique<BoardsProcess>(cluster.conninfo());
    const std::string url = service->url();
    Player ann{"ann", FreshTempFolder("tiltball-online-ann-")};
    Player bob{"bob", FreshTempFolder("tiltball-online-bob-")};

    // Each signs in once (the first sign-in may well answer only after the game's first visits
    // of the menu, which then send nothing, as on a phone).
    for (Player* p : {&ann, &bob}) {
        const GameRun first = Play(*p, url, kLookScript, kFrames);
        ASSERT_EQ(first.status, 0) << first.output;
        EXPECT_TRUE(first.Has("Online game services: signed in as a new player")) << first.output;
    }
    // Ann plays first; Bob plays the same game (same seed) with a larger total from before.
    GameRun a = Play(ann, url, kPlayScript, kFrames, "--pref-int TotalScore=500");
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_TRUE(a.Has("Online game services: reported ")) << a.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(a.output, m, std::regex("\\[pref\\] BestScore=([0-9]+)"))) << a.output;
    const std::string best = m[1];
    GameRun b = Play(bob, url, kPlayScript, kFrames, "--pref-int TotalScore=900");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_TRUE(b.Has("[pref] BestScore=" + best + "\n")) << b.output;

    // Ann looks again: both players, in order; equal bests rank alike, hers first (reached first).
    a = Play(ann, url, kLookScript, kFrames);
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_FALSE(a.Has("signed in as a new player")) << "the stored player is reused\n" << a.output;
    const std::string annName = Dumped(a, "TotalScoreBoardName1");
    EXPECT_NE(annName.find(" (you)"), std::string::npos) << a.output;
    EXPECT_EQ(Dumped(a, "TotalScoreBoardRank0"), "1.") << a.output;
    EXPECT_EQ(Dumped(a, "TotalScoreBoardRank1"), "2.") << a.output;
    EXPECT_EQ(Dumped(a, "BestScoreBoardName0"), annName) << a.output;
    EXPECT_EQ(Dumped(a, "BestScoreBoardRank1"), "1.") << a.output;
    EXPECT_EQ(Dumped(a, "TotalScoreBoardName0").find(" (you)"), std::string::npos) << a.output;
    // Bob sees the same two rows, his own marked.
    b = Play(bob, url, kLookScript, kFrames);
    EXPECT_EQ(Dumped(b, "TotalScoreBoardName0"), Dumped(a, "TotalScoreBoardName0") + " (you)") << b.output;
    EXPECT_EQ(Dumped(b, "TotalScoreBoardName1") + " (you)", annName) << b.output;

    // The service goes away: Bob's new best is kept in his store, and the screen says offline.
    service.reset();
    b = Play(bob, url, kLookScript, kFrames, "--pref-int BestScore=99999");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_TRUE(b.Has("to tiltball.best_score kept for later")) << b.output;
    EXPECT_TRUE(b.Has("[pref] boardsPending=tiltball.best_score\t99999")) << b.output;
    EXPECT_EQ(Dumped(b, "BestScoreBoardOfflineText"), "offline") << b.output;

    // Back on the same port: the queued best goes up by itself (the stored best is 0 here, so the
    // game has nothing of its own to send), and leaves the queue.
    service = std::make_unique<BoardsProcess>(cluster.conninfo(), std::stoi(url.substr(url.rfind(':') + 1)));
    b = Play(bob, url, kLookScript, kFrames, "--pref-int BestScore=0");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_TRUE(b.Has("Online game services: reported 99999 to tiltball.best_score")) << b.output;
    EXPECT_FALSE(b.Has("[pref] boardsPending=tiltball")) << b.output;
    EXPECT_EQ(Dumped(b, "BestScoreBoardScore0"), "99999") << b.output;
    EXPECT_NE(Dumped(b, "BestScoreBoardName0").find(" (you)"), std::string::npos) << b.output;
}

}  // namespace
}  // namespace boards_test
