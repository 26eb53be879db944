// A whole game through the screens, as a player plays it on the built game: menu, play, a fall,
// finish (pressed three times), the game-over screen, replay, and the menu again; and quitting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <vector>

#include "RunGame.h"

namespace {

// The "[dump] NAME=TEXT" lines of one dump, by the frame they were printed in order.
std::vector<std::vector<std::string>> Dumps(const std::string& output) {
    std::vector<std::vector<std::string>> dumps;
    std::istringstream in(output);
    std::string line;
    bool inDump = false;
    while (std::getline(in, line)) {
        bool isDump = line.rfind("[dump] ", 0) == 0;
        if (isDump && !inDump) dumps.emplace_back();
        if (isDump) dumps.back().push_back(line.substr(7));
        inDump = isDump;
    }
    return dumps;
}

bool Has(const std::vector<std::string>& dump, const std::string& entry) {
    for (const auto& e : dump)
        if (e == entry) return true;
    return false;
}

std::string Value(const std::vector<std::string>& dump, const std::string& name) {
    for (const auto& e : dump)
        if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return "<absent>";
}

TEST(ScreensFlow, FallFinishGameOverReplay) {
    auto dir = TempDir("screens-flow");
    std::string script = WriteFile(dir / "s.txt",
                                   "10 button TapToPlayButton\n"
                                   "# tip the board until the ball rolls off\n"
                                   "60 key LEFT\n70 key LEFT\n80 key LEFT\n90 key LEFT\n100 key LEFT\n"
                                   "110 key LEFT\n120 key LEFT\n130 key LEFT\n"
                                   "700 dump\n"
                                   "702 button FinishButton\n"
                                   "706 button FinishButton\n"
                                   "712 button FinishButton\n"
                                   "800 dump\n"
                                   "805 button ReplayButton\n"
                                   "900 dump\n");
    GameRun r = RunGame("--headless --no-render --frames 910 --seed 1 --dump-prefs --pref-int TotalScore=500 "
                        "--data-dir " + dir.string() + " --input-script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(r.Has("Input script line")) << r.output;  // every button was there to tap
    auto dumps = Dumps(r.output);
    ASSERT_EQ(dumps.size(), 3u) << r.output;

    const auto& panel = dumps[0];
    EXPECT_TRUE(Has(panel, "ContinueTitleText=Continue or finish game?"));
    std::string score = Value(panel, "ContinueScoreText");
    ASSERT_NE(score, "<absent>");
    ASSERT_GT(std::stoi(score), 0);

    const auto& over = dumps[1];
    EXPECT_EQ(Value(over, "GameOverScoreText"), score);
    EXPECT_EQ(Value(over, "GameOverBestScoreText"), score);  // the first game is the best
    EXPECT_EQ(Value(over, "GameOverTotalScoreText"), std::to_string(500 + std::stoi(score)));

    const auto& menu = dumps[2];
    EXPECT_TRUE(Has(menu, "TapToPlayButtonText=TAP TO PLAY"));
    EXPECT_EQ(Value(menu, "BestScoreText"), score);

    EXPECT_TRUE(r.Has("[pref] TotalScore=" + std::to_string(500 + std::stoi(score))));  // once, not three times
    EXPECT_TRUE(r.Has("[pref] newGamePlayedCount=1"));
}

TEST(ScreensFlow, QuitEndsTheGameAndKeepsWhatWasStored) {
    auto dir = TempDir("screens-quit");
    std::string script = WriteFile(dir / "s.txt",
                                   "10 button SoundButton\n"
                                   "30 button QuitButton\n"
                                   "5000 dump\n");
    GameRun r = RunGame("--headless --no-render --frames 6000 --seed 1 --dump-prefs --data-dir " + dir.string() +
                        " --input-script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Dumps(r.output).empty());  // it ended long before frame 5000
    EXPECT_TRUE(r.Has("[pref] isSoundOn=0"));
    // And the next start finds it.
    GameRun again = RunGame("--headless --no-render --frames 2 --dump-prefs --data-dir " + dir.string());
    EXPECT_TRUE(again.Has("[pref] isSoundOn=0")) << again.output;
}

}  // namespace
