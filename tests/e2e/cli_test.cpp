// The command line as tests and demos use it: flags, input scripts, the store on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include "RunGame.h"
#include "Required.h"

namespace {

TEST(CommandLine, HelpListsTheFlags) {
    // RunGame joins stderr to stdout, so the flags may be listed on either.
    GameRun r = RunGame("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--data-dir", "--headless", "--no-render", "--dt", "--frames", "--seed", "--input-script",
                             "--log", "--size", "--pref-int", "--dump-prefs"})
        EXPECT_TRUE(r.Has(flag)) << flag;
}

TEST(CommandLine, BadFlagsAndScriptsExitWithStatusTwoNamingTheProblem) {
    auto dir = TempDir("bad");
    // The first line is valid and the second is not, so the expected "s.txt:2" shows that the
    // script's line number is reported.
    std::string script = WriteFile(dir / "s.txt", "0 press\n5 jump around\n");
    struct Case { std::string args, mentions; } cases[] = {
        {"--frobnicate", "--frobnicate"},
        {"--frames", "--frames"},
        {"--headless --input-script " + script, "s.txt:2"},
        {"--headless --input-script " + (dir / "missing.txt").string(), "missing.txt"},
    };
    for (const auto& c : cases) {
        // The data folder comes last, so a bare "--frames" is followed by "--data-dir" where its
        // number should be.
        GameRun r = RunGame(c.args + " --data-dir " + dir.string());
        // RunGame gives -1 for a game ended by a signal, so a crash cannot pass for a refusal.
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_TRUE(r.Has(c.mentions)) << c.args << "\n" << r.output;
    }
}

TEST(CommandLine, HeadlessRunPlaysAScriptAndKeepsTheStore) {
    auto dir = TempDir("play");
    std::string script = WriteFile(dir / "s.txt",
                                   "# tap to play, then look\n"
                                   "5 button TapToPlayButton\n"
                                   "126 dump\n"
                                   "126 state\n");
    // 130 frames leave room for the script's last commands at frame 126; both run on that frame,
    // so dump and state must agree on the score of 120.
    GameRun r = RunGame("--headless --no-render --frames 130 --seed 3 --data-dir " + dir.string() +
                        " --input-script " + script + " --log " + (dir / "log.txt").string() +
                        " --pref-int BestScore=42 --dump-prefs");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.Has("[dump] ScoreText=120")) << r.output;  // 60 points a second for two seconds
    EXPECT_TRUE(r.Has("[dump] BestScoreInGameText=42"));
    // One string with its newlines also pins the order of these lines and that nothing comes
    // between them.
    EXPECT_TRUE(r.Has("[state] board=2d_1\n[state] board_rotation=0.000,0.000,0.000\n[state] level=0\n"));
    EXPECT_TRUE(r.Has("[state] scene=Game\n[state] score=120\n"));
    // The running score of 120 is already above 42, yet the stored best must still be 42 when the
    // run ends in mid-game.
    EXPECT_TRUE(r.Has("[pref] BestScore=42"));
    EXPECT_TRUE(r.Has("[pref] platform_shape=platform_cylinder_shape"));
    std::ifstream log(dir / "log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("Ball material: Ball_Materials/grey_material"), std::string::npos);
    // The next run sees what this one stored.
    GameRun again = RunGame("--headless --no-render --frames 2 --dump-prefs --data-dir " + dir.string());
    // This run sets no BestScore itself, so 42 can only come from the data folder.
    EXPECT_TRUE(again.Has("[pref] BestScore=42"));
}

TEST(CommandLine, AScreenshotShowsTheMenu) {
    auto dir = TempDir("shot");
    std::string shot = (dir / "menu.png").string();
    // Nothing taps before frame 30, so the game is still in the menu.
    std::string script = WriteFile(dir / "s.txt", "30 screenshot " + shot + "\n");
    GameRun r = RunGame("--headless --frames 32 --data-dir " + dir.string() + " --input-script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    // Checked after the exit status: without GL the game must still end with 0, and only the
    // picture is excused.
    if (r.Has("Rendering is off")) SKIP_OR_FAIL_UNDER_CI("no offscreen GL here");
    EXPECT_TRUE(std::filesystem::exists(shot)) << r.output;
    // No pixels are compared; the size only rules out a nearly empty picture.
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);
}

}  // namespace
