// A whole round trip as a player plays it: menu, play, a fall, continue once, a second fall,
// finish, the game-over screen, replay, and a fresh menu; the totals grow exactly once.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "RunGame.h"

namespace {

std::map<std::string, std::string> Values(const std::string& out, const std::string& prefix) {
    std::map<std::string, std::string> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) {
            auto eq = line.find('=');
            v[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
        }
    return v;
}

std::string Tilt(int from) {
    std::string s;
    for (int f = from; f < from + 24; f += 2) s += std::to_string(f) + " key LEFT\n";
    return s;
}

TEST(RoundTrip, ContinueOnceFinishGameOverReplay) {
    auto dir = TempDir("roundtrip");
    std::string script = "5 button TapToPlayButton\n" + Tilt(10) +
                         "400 dump\n"
                         "401 button ContinueButton\n" +
                         Tilt(410) +
                         "800 dump\n"
                         "801 button FinishButton\n"
                         "803 button FinishButton\n"  // pressed again during the scene change
                         "900 dump\n"
                         "901 button ReplayButton\n"
                         "1000 dump\n";
    std::string file = WriteFile(dir / "s.txt", script);
    GameRun r = RunGame("--headless --no-render --frames 1001 --seed 2 --dump-prefs --pref-int TotalScore=100 "
                        "--data-dir " + dir.string() + " --input-script " + file + " --log " + (dir / "log").string());
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);

    // Split the dumps: each "dump" prints the labels of that moment; read them in order.
    std::vector<std::map<std::string, std::string>> dumps;
    {
        std::istringstream in(r.output);
        std::string line;
        bool inDump = false;
        while (std::getline(in, line)) {
            bool d = line.rfind("[dump] ", 0) == 0;
            if (d && !inDump) dumps.emplace_back();
            if (d) {
                auto eq = line.find('=');
                dumps.back()[line.substr(7, eq - 7)] = line.substr(eq + 1);
            }
            inDump = d;
        }
    }
    ASSERT_EQ(dumps.size(), 4u) << r.output.substr(0, 4000);
    int first = std::stoi(dumps[0].at("ContinueScoreText"));
    int second = std::stoi(dumps[1].at("ContinueScoreText"));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);                                   // counted on from the first fall
    EXPECT_EQ(dumps[0].count("ContinueButtonText"), 1u);        // offered at the first fall
    EXPECT_EQ(dumps[1].count("ContinueButtonText"), 0u);        // not at the second
    EXPECT_EQ(dumps[2].at("GameOverScoreText"), std::to_string(second));
    EXPECT_EQ(dumps[2].at("GameOverTotalScoreText"), std::to_string(100 + second));
    EXPECT_EQ(dumps[3].count("BestScoreText"), 1u);             // a fresh menu
    EXPECT_EQ(dumps[3].at("BestScoreText"), std::to_string(second));

    auto prefs = Values(r.output, "[pref] ");
    EXPECT_EQ(prefs["TotalScore"], std::to_string(100 + second));  // once, despite the second press
    EXPECT_EQ(prefs["newGamePlayedCount"], "1");
    EXPECT_EQ(prefs["BestScore"], std::to_string(second));

    std::ifstream logFile(dir / "log");
    std::string log((std::istreambuf_iterator<char>(logFile)), {});
    auto on = log.find("Switched on ad button"), off = log.find("Switched off ad button");
    EXPECT_NE(on, std::string::npos);
    EXPECT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
}

}  // namespace
