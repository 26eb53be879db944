// The demo on the built game (--demo DIR): the built-in player plays whole games by itself, and
// the summary it leaves tells the truth about them (the scores add up to the stored total, the
// best is their maximum); the pictures of the moments are there; a summary that cannot be written
// is an error; --autopilot alone still only steers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "RunGame.h"
#include "Required.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return -1;
    return std::stoi(m[1].str());
}

TEST(Demo, PlaysWholeGamesAndSumsThemUpTruthfully) {
    auto dir = TempDir("demo");
    GameRun r = RunGame("--headless --demo " + dir.string() + " --seed 3 --frames 9000 --dump-prefs --data-dir " +
                        (dir / "data").string());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string summary = ReadAll(dir / "demo-summary.txt");
    ASSERT_FALSE(summary.empty()) << r.output;
    EXPECT_TRUE(r.Has(summary)) << "the summary is printed as well";

    const int finished = Number(summary, R"(games finished: (\d+))");
    EXPECT_GE(finished, 1) << summary;
    // Every finished game was continued once, and the scores add up.
    int sum = 0, best = 0, games = 0;
    std::regex game(R"(game \d+: score (\d+), continued once)");
    for (auto it = std::sregex_iterator(summary.begin(), summary.end(), game); it != std::sregex_iterator(); ++it) {
        const int score = std::stoi((*it)[1].str());
        sum += score;
        best = std::max(best, score);
        ++games;
    }
    EXPECT_EQ(games, finished) << summary;
    EXPECT_EQ(Number(summary, R"(total score: (\d+))"), sum) << summary;
    EXPECT_EQ(Number(summary, R"(best score: (\d+))"), best) << summary;
    EXPECT_TRUE(r.Has("[pref] TotalScore=" + std::to_string(sum))) << r.output;
    EXPECT_GE(Number(summary, R"(power-ups collected: (\d+))"), 1) << summary;
    EXPECT_GE(Number(summary, R"(phenomena seen: (\d+))"), 1) << summary;
    // Each fall is counted under what was going on when the ball left the board.
    std::smatch causes;
    ASSERT_TRUE(std::regex_search(summary, causes, std::regex(R"(falls by cause: ([^\n]+))"))) << summary;
    int byCause = 0;
    const std::string list = causes[1].str();
    std::regex count(R"(([A-Za-z+ ]+?) (\d+)(, |$))");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), count); it != std::sregex_iterator(); ++it)
        byCause += std::stoi((*it)[2].str());
    EXPECT_EQ(byCause, Number(summary, R"(falls: (\d+))")) << summary;
    EXPECT_NE(list.find("let go"), std::string::npos) << "the player's own drops are told apart: " << summary;

    if (r.Has("Rendering is off")) SKIP_OR_FAIL_UNDER_CI("no offscreen GL here");
    for (const char* moment : {"menu", "play", "powerup", "weather", "continue", "gameover"}) {
        const auto png = dir / (std::string("demo-") + moment + ".png");
        EXPECT_TRUE(std::filesystem::exists(png) && std::filesystem::file_size(png) > 1000) << png;
        EXPECT_NE(summary.find(png.filename().string()), std::string::npos) << summary;
    }
}

TEST(Demo, ASummaryThatCannotBeWrittenIsAnError) {
    auto dir = TempDir("demo-blocked");
    const std::string blocked = WriteFile(dir / "not-a-folder", "x");
    GameRun r = RunGame("--headless --no-render --demo " + blocked + " --frames 30 --data-dir " +
                        (dir / "data").string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(r.Has("tiltball: cannot write the demo summary '" + blocked + "/demo-summary.txt'")) << r.output;
}

TEST(Demo, TheAutopilotAloneOnlySteers) {
    auto dir = TempDir("demo-steer");
    std::string script = WriteFile(dir / "s.txt", "299 dump\n");
    GameRun r = RunGame("--headless --no-render --autopilot --frames 300 --data-dir " + (dir / "data").string() +
                        " --input-script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.Has("[dump] BestScoreText=0")) << r.output;  // still in the menu
    EXPECT_FALSE(r.Has("[dump] ScoreText=")) << r.output;
}

}  // namespace
