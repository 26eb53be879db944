// --safe-area on the desktop: the game's own layout report ("layout" in an input script) shows
// the menu and the play screen moved inside the insets, with the backgrounds still full-screen.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunGame.h"

namespace {

// One rectangle of a report. y grows downwards from the top of the window, and kind stays empty
// for the screen and safe_area lines, which carry only numbers.
struct Box {
    std::string kind;
    float x = 0, y = 0, w = 0, h = 0;
};

// One "layout" command's report: "[layout] NAME=KIND X,Y,W,H" lines after the screen and safe area.
struct Layout {
    // Both keep zero sizes until their lines are read. A name printed twice within one report
    // keeps its last box.
    Box screen, safe;
    std::map<std::string, Box> items;
};

// Splits at the first space: "button 10,20,30,40" gives kind "button" and the rectangle, while
// "0,0,540,960" has no space and is read whole as the rectangle.
Box ParseBox(const std::string& text) {
    Box b;
    std::string rect = text;
    if (const size_t space = text.find(' '); space != std::string::npos) {
        b.kind = text.substr(0, space);
        rect = text.substr(space + 1);
    }
    // Takes up the separators between the numbers. If a number cannot be read, it and those after
    // it are left at 0.
    char comma;
    std::istringstream(rect) >> b.x >> comma >> b.y >> comma >> b.w >> comma >> b.h;
    return b;
}

// The reports in the order printed; each begins with its "screen" line.
std::vector<Layout> Layouts(const std::string& output) {
    std::vector<Layout> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // The run's output mixes in other lines; 9 below is the length of this prefix.
        if (line.rfind("[layout] ", 0) != 0) continue;
        const size_t eq = line.find('=');
        const std::string name = line.substr(9, eq - 9), value = line.substr(eq + 1);
        if (name == "screen") out.emplace_back();
        // Entries ahead of the first screen line belong to no report, and back() on an empty
        // vector is undefined.
        if (out.empty()) continue;
        if (name == "screen") out.back().screen = ParseBox(value);
        else if (name == "safe_area") out.back().safe = ParseBox(value);
        else out.back().items[name] = ParseBox(value);
    }
    return out;
}

// Half a pixel of slack on each side absorbs rounding: with an area from x 40 to 510, a box ending
// at 510.4 passes and one ending at 510.6 does not.
bool Inside(const Box& b, const Box& area) {
    return b.x >= area.x - 0.5f && b.y >= area.y - 0.5f && b.x + b.w <= area.x + area.w + 0.5f &&
           b.y + b.h <= area.y + area.h + 0.5f;
}

// The menu, then the play screen, then paused.
const char* kScript =
    "5 layout\n"
    "6 button TapToPlayButton\n"
    "60 layout\n"
    "61 button PauseButton\n"
    "64 layout\n"
    "65 quit\n";

// No frame limit is given, so the script's quit at frame 65 is what ends the run. The window size
// is fixed here because the expected numbers in the tests are worked out from 540x960.
GameRun RunWithInsets(const TempFolder& dir, const std::string& extra) {
    const std::string script = WriteFile(dir / "layout.txt", kScript);
    return RunGame("--headless --no-render --seed 3 --size 540x960 --data-dir '" + (dir / "data").string() +
                   "' --input-script '" + script + "' " + extra);
}

TEST(SafeArea, InsetsMoveEveryButtonAndLabelInsideThem) {
    TempFolder dir = TempDir("safe-area");
    const GameRun run = RunWithInsets(dir, "--safe-area 40,60,30,50");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto layouts = Layouts(run.output);
    // Must stop the test on a mismatch: the loop uses the report index to read the two arrays of
    // three below.
    ASSERT_EQ(layouts.size(), 3u) << run.output;
    const char* screens[] = {"menu", "play", "paused"};
    const char* shown[] = {"TapToPlayButton", "ScoreText", "PausedText"};
    for (size_t i = 0; i < layouts.size(); ++i) {
        const Layout& l = layouts[i];
        SCOPED_TRACE(screens[i]);
        EXPECT_EQ(l.safe.x, 40);
        EXPECT_EQ(l.safe.y, 60);
        // The insets are left, top, right, bottom, so the width is 540 - 40 - 30 = 470 and the
        // height 960 - 60 - 50 = 850.
        EXPECT_EQ(l.safe.w, 470);
        EXPECT_EQ(l.safe.h, 850);
        // Each name stands for one screen, so a button press that did nothing cannot let the same
        // screen pass three times.
        EXPECT_TRUE(l.items.count(shown[i])) << "the " << screens[i] << " screen did not show";
        int inside = 0, backgrounds = 0;
        for (const auto& [name, b] : l.items) {
            // Backgrounds are held to the opposite rule: they must still cover the window, insets
            // included.
            if (b.kind == "background") {
                ++backgrounds;
                EXPECT_TRUE(b.w >= 539.5f && b.h >= 959.5f) << name;
                continue;
            }
            ++inside;
            EXPECT_TRUE(Inside(b, l.safe)) << name << " " << b.kind << " at " << b.x << "," << b.y << " " << b.w << "x"
                                           << b.h;
        }
        // Without these two counts, an empty report would pass the loop above unchecked.
        EXPECT_GT(inside, 3);
        EXPECT_GT(backgrounds, 0);
    }
}

TEST(SafeArea, WithoutInsetsTheWholeWindowIsSafeAndTheMenuIsWhereItWas) {
    TempFolder plainDir = TempDir("safe-area-none");
    const GameRun plain = RunWithInsets(plainDir, "");
    TempFolder insetDir = TempDir("safe-area-top");
    const GameRun inset = RunWithInsets(insetDir, "--safe-area 0,120,0,0");
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(inset.status, 0) << inset.output;
    const auto p = Layouts(plain.output), q = Layouts(inset.output);
    ASSERT_FALSE(p.empty());
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(p[0].safe.w, 540);
    EXPECT_EQ(p[0].safe.h, 960);
    // The settings button sits in the top corner: below the inset when there is one.
    const Box& before = p[0].items.at("SettingsButton");
    const Box& after = q[0].items.at("SettingsButton");
    // Shows that the 120 pixel inset really reaches the button's usual place; otherwise the next
    // check would hold even if nothing moved.
    EXPECT_LT(before.y, 120);
    EXPECT_GE(after.y, 120);
}

// Left and right together take 600 of 540 pixels, so no width remains and the safe area falls back
// to the whole window.
TEST(SafeArea, InsetsLargerThanTheWindowAreSaidOnceAndIgnored) {
    TempFolder dir = TempDir("safe-area-huge");
    const GameRun run = RunWithInsets(dir, "--safe-area 300,0,300,0");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string line = "Safe area: the insets 300,0,300,0 leave no room on a 540x960 screen; the whole screen is used";
    const size_t at = run.output.find(line);
    EXPECT_NE(at, std::string::npos) << run.output;
    // Searches on from just past the first match. If there was none, npos + 1 wraps to 0 and this
    // check passes, leaving the one above to report the failure.
    EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << "said more than once";
    const auto l = Layouts(run.output);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].safe.w, 540);
}

}  // namespace
