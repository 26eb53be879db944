// Watching the finished game again from the game-over screen: it plays with a "REPLAY" label and
// its score counting up, Escape (or its end) leads back to the game-over screen, and the store
// afterwards is the same, key for key, as without the watching.
#include <gtest/gtest.h>

#include "ReplayRun.h"

namespace {

const char* kGame =
    "5 button TapToPlayButton\n"
    "10 key LEFT\n12 key LEFT\n14 key RIGHT\n"
    "60 key ESCAPE\n150 key ESCAPE\n"
    "160 key LEFT\n162 key LEFT\n164 key LEFT\n166 key LEFT\n168 key LEFT\n170 key LEFT\n172 key LEFT\n"
    "174 key LEFT\n176 key LEFT\n178 key LEFT\n"
    "500 button ContinueButton\n"
    "510 key LEFT\n512 key LEFT\n514 key LEFT\n516 key LEFT\n518 key LEFT\n520 key LEFT\n522 key LEFT\n"
    "524 key LEFT\n526 key LEFT\n528 key LEFT\n530 key LEFT\n"
    "900 button FinishButton\n"
    "1000 dump\n1000 state\n";

// The labels of each "dump", in order (a "state" after each keeps them apart).
std::vector<std::map<std::string, std::string>> Dumps(const std::string& out) {
    std::vector<std::map<std::string, std::string>> dumps;
    std::istringstream in(out);
    std::string line;
    bool inDump = false;
    while (std::getline(in, line)) {
        const bool d = line.rfind("[dump] ", 0) == 0;
        if (d && !inDump) dumps.emplace_back();
        if (d) {
            const auto eq = line.find('=');
            dumps.back()[line.substr(7, eq - 7)] = line.substr(eq + 1);
        }
        inDump = d;
    }
    return dumps;
}

std::vector<std::string> PrefLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("[pref] ", 0) == 0) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(ReplayWatch, TheFinishedGamePlaysAgainAndTheStoreStaysAsItWas) {
    auto dir = TempDir("replay-watch");
    const std::string watched = WriteFile(dir / "watch.txt", std::string(kGame) +
                                                                 "1010 button WatchReplayButton\n"
                                                                 "1100 dump\n1100 state\n"
                                                                 "1180 dump\n1180 state\n"
                                                                 "1450 key ESCAPE\n"  // leaves the replay
                                                                 "1550 dump\n1550 state\n"
                                                                 "1560 button WatchReplayButton\n"
                                                                 "2800 dump\n2800 state\n"  // past its end
                                                                 "2810 quit\n");
    const std::string plain = WriteFile(dir / "plain.txt", std::string(kGame) + "2810 quit\n");
    GameRun w = RunGame("--headless --no-render --seed 4 --dump-prefs --input-script " + watched + " --data-dir " +
                        (dir / "w").string());
    GameRun p = RunGame("--headless --no-render --seed 4 --dump-prefs --input-script " + plain + " --data-dir " +
                        (dir / "p").string());
    ASSERT_EQ(w.status, 0) << w.output.substr(0, 2000);
    ASSERT_EQ(p.status, 0) << p.output.substr(0, 2000);

    const auto dumps = Dumps(w.output);
    ASSERT_EQ(dumps.size(), 5u) << w.output.substr(0, 3000);
    const std::string finished = dumps[0].at("GameOverScoreText");
    EXPECT_FALSE(dumps[0].contains("ReplayText"));
    // Watching: the label, and the game's score counting up again towards the finished one.
    EXPECT_EQ(dumps[1].at("ReplayText"), "REPLAY");
    EXPECT_EQ(dumps[2].at("ReplayText"), "REPLAY");
    const int early = std::stoi(dumps[1].at("ScoreText")), later = std::stoi(dumps[2].at("ScoreText"));
    EXPECT_GT(later, early);
    EXPECT_LE(later, std::stoi(finished));
    // Escape, and the end of the second watch, lead back to the game-over screen as it was.
    for (int i : {3, 4}) {
        EXPECT_EQ(dumps[i].at("GameOverScoreText"), finished) << i;
        EXPECT_FALSE(dumps[i].contains("ReplayText")) << i;
    }
    EXPECT_FALSE(w.Has("differs from the one recorded")) << w.output.substr(0, 3000);

    // Every stored key is what it is without the watching (no best, total, level, count, or
    // replay changed by it).
    const auto watchedPrefs = PrefLines(w.output), plainPrefs = PrefLines(p.output);
    EXPECT_EQ(watchedPrefs, plainPrefs);
    EXPECT_TRUE(w.Has("[pref] lastReplay=VEJSUA"));  // "TBRP", the replay kept in the store
}
