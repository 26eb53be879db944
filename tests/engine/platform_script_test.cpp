// Input scripts: every command, comments and blank lines, order by frame, and errors that
// point at the line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/InputScript.h"

using engine::ParseInputScript;
using engine::ScriptCommand;
using Kind = engine::ScriptCommand::Kind;

namespace {

// The text is deliberately out of frame order, so matching it against the table checks the sort as
// well as the parsing. Five commands share frame 10 and must keep their script order. The layout
// on the last line comes after quit in the text but before it in the result, because 10 is less
// than 11.
TEST(InputScript, ReadsEveryCommandAndOrdersThemByFrame) {
    const std::string text =
        "# a demo\n"
        "\n"
        "10 press 0.25 1   # lower edge\n"
        "3 press\r\n"
        "  4\trelease  \n"
        "10 key ESCAPE\n"
        "0 gyro -1.5 0 2e-3\n"
        "5 button   TapToPlayButton  \n"
        "6 toggle Earth Toggle\n"
        "10 dump\n"
        "10 state\n"
        "7 screenshot out/menu 1.png\n"
        "11 quit\n"
        "10 layout\n";
    const auto r = ParseInputScript(text, "demo.txt");
    ASSERT_TRUE(r.ok) << r.error;
    struct Want {
        int frame;
        Kind kind;
        // Press fills x and y, gyro fills all three. A command without numbers is expected to hold
        // 0.5, 0.5, 0, which is also where a press without coordinates lands.
        float x, y, z;
        const char* arg;
        int line;
    };
    const Want want[] = {
        {0, Kind::Gyro, -1.5f, 0.f, 2e-3f, "", 7},
        {3, Kind::Press, 0.5f, 0.5f, 0.f, "", 4},
        {4, Kind::Release, 0.5f, 0.5f, 0.f, "", 5},
        {5, Kind::Button, 0.5f, 0.5f, 0.f, "TapToPlayButton", 8},
        {6, Kind::Toggle, 0.5f, 0.5f, 0.f, "Earth Toggle", 9},
        {7, Kind::Screenshot, 0.5f, 0.5f, 0.f, "out/menu 1.png", 12},
        {10, Kind::Press, 0.25f, 1.f, 0.f, "", 3},  // same frame: script order kept
        {10, Kind::Key, 0.5f, 0.5f, 0.f, "ESCAPE", 6},
        {10, Kind::Dump, 0.5f, 0.5f, 0.f, "", 10},
        {10, Kind::State, 0.5f, 0.5f, 0.f, "", 11},
        {10, Kind::Layout, 0.5f, 0.5f, 0.f, "", 14},
        {11, Kind::Quit, 0.5f, 0.5f, 0.f, "", 13},
    };
    // A fatal check, because the loop below indexes both lists with the same i.
    ASSERT_EQ(r.commands.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const ScriptCommand& c = r.commands[i];
        const Want& w = want[i];
        SCOPED_TRACE("line " + std::to_string(w.line));
        EXPECT_EQ(c.frame, w.frame);
        EXPECT_EQ(c.kind, w.kind) << engine::ScriptCommandName(c.kind);
        EXPECT_EQ(c.line, w.line);
        EXPECT_EQ(c.arg, w.arg);
        // Exact equality on purpose: the parsed number must be the same float as the literal, even
        // for 2e-3, which has no exact binary form.
        EXPECT_EQ(c.x, w.x);
        EXPECT_EQ(c.y, w.y);
        EXPECT_EQ(c.z, w.z);
    }
    EXPECT_TRUE(engine::ScriptHasGyro(r.commands));
}

TEST(InputScript, EveryKeyName) {
    for (const char* key : {"LEFT", "RIGHT", "UP", "DOWN", "ESCAPE"}) {
        const auto r = ParseInputScript(std::string("2 key ") + key, "k");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.commands.size(), 1u);
        EXPECT_EQ(r.commands[0].arg, key);
    }
}

TEST(InputScript, BadLinesAreReportedWithFileAndLine) {
    // The text is a std::string rather than a char pointer so that the NUL case can carry its
    // length; a plain literal would end at the NUL and hide it from the parser.
    const std::pair<std::string, std::string> cases[] = {
        {"0 quit\n\n5 jump", "s.txt:3: unknown command 'jump'"},
        {"# only\nx press", "s.txt:2: the line must start with a frame number, not 'x'"},
        {"1.5 press", "s.txt:1: the line must start with a frame number, not '1.5'"},
        {"-1 quit", "s.txt:1: negative frame '-1'"},
        {"99999999999 quit", "s.txt:1: frame '99999999999' is too large"},
        {"4", "s.txt:1: missing command after the frame number"},
        {"4 # quit", "s.txt:1: missing command after the frame number"},
        {"1 press 0.5", "s.txt:1: press needs both X and Y, or neither"},
        {"1 press 0.5 0.5 0.5", "s.txt:1: press takes X and Y only, got extra '0.5'"},
        {"1 press 1.5 0", "s.txt:1: X '1.5' is outside 0..1"},
        {"1 press 0 -0.1", "s.txt:1: Y '-0.1' is outside 0..1"},
        {"1 press nan 0", "s.txt:1: X is NaN"},
        {"1 press a 0", "s.txt:1: X 'a' is not a finite number"},
        {"1 release now", "s.txt:1: release takes no argument, got 'now'"},
        {"1 dump x", "s.txt:1: dump takes no argument, got 'x'"},
        {"1 state ball", "s.txt:1: state takes no argument, got 'ball'"},
        {"1 layout all", "s.txt:1: layout takes no argument, got 'all'"},
        {"1 quit 2", "s.txt:1: quit takes no argument, got '2'"},
        {"1 key", "s.txt:1: key needs one of LEFT, RIGHT, UP, DOWN, ESCAPE"},
        {"1 key SPACE", "s.txt:1: unknown key 'SPACE' (LEFT, RIGHT, UP, DOWN or ESCAPE)"},
        {"1 key left", "s.txt:1: unknown key 'left' (LEFT, RIGHT, UP, DOWN or ESCAPE)"},
        {"1 key UP DOWN", "s.txt:1: key takes one key, got extra 'DOWN'"},
        {"1 gyro 0 0", "s.txt:1: gyro needs three rates X Y Z (rad/s)"},
        {"1 gyro 0 0 0 0", "s.txt:1: gyro takes three rates only, got extra '0'"},
        {"1 gyro 0 NaN 0", "s.txt:1: Y is NaN"},
        {"1 gyro 0 0 nan", "s.txt:1: Z is NaN"},
        {"1 gyro 0 0 inf", "s.txt:1: Z 'inf' is not a finite number"},
        {"1 button", "s.txt:1: button needs a name"},
        {"1 toggle   # nothing", "s.txt:1: toggle needs a name"},
        {"1 screenshot", "s.txt:1: screenshot needs a file name"},
        {std::string("1 quit\n2 du\0mp", 13), "s.txt:2: the line holds a NUL byte"},
        // A huge line is quoted cut to a readable length.
        {"1 key " + std::string(1000000, 'Q'),
         "s.txt:1: unknown key '" + std::string(80, 'Q') + "...' (1000000 bytes) (LEFT, RIGHT, UP, DOWN or ESCAPE)"},
    };
    for (const auto& [text, error] : cases) {
        const auto r = ParseInputScript(text, "s.txt");
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, error);
        EXPECT_TRUE(r.commands.empty());
    }
}

// What counts is that the command is in the script, not its rates or whether it is ever reached:
// the last case has zero rates at frame 900, long after the quit at frame 0. An empty script is
// valid and has no gyroscope.
TEST(InputScript, GyroscopeIsPresentOnlyWithAGyroCommand) {
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"0 key LEFT\n5 press", false}, {"900 gyro 0 0 0\n0 quit", true}};
    for (const auto& [text, gyro] : cases) {
        const auto r = ParseInputScript(text, "g");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(engine::ScriptHasGyro(r.commands), gyro) << text;
    }
}

TEST(InputScript, LoadReadsTheFileAndExplainsAMissingOne) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tiltball-script-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "s.txt").string();
    // The stream is a temporary, so it is closed and its bytes are written out before the next
    // statement loads the file.
    std::ofstream(path) << "0 press\n1 release\n2 bogus\n";
    auto r = engine::LoadInputScript(path);
    EXPECT_EQ(r.error, path + ":3: unknown command 'bogus'");

    // Opening for output truncates, so the bad third line from above is gone.
    std::ofstream(path) << "0 press\n1 release\n";
    r = engine::LoadInputScript(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.commands.size(), 2u);

    const std::string missing = (dir / "missing.txt").string();
    r = engine::LoadInputScript(missing);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "tiltball: cannot read input script '" + missing + "': No such file or directory");
    // On Linux a directory can be opened for reading and fails only when read, so it has its own
    // message instead of a system error or an empty script.
    r = engine::LoadInputScript(dir.string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "tiltball: cannot read input script '" + dir.string() + "': it is a directory");
    std::filesystem::remove_all(dir);
}

}  // namespace
