// The command line of tiltball: every flag, both value forms, and clear errors for bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CommandLine.h"

using engine::GameServicesMode;
using engine::Options;
using engine::ParseCommandLine;
using engine::PrefOverride;

namespace {

// Feeds argument lists to ParseCommandLine and checks either the filled-in options or the exact
// error text. Success is asserted before options are read, because the values mean something only
// when ok is set. Argument lists passed as a vector leave out the program name, while the argc and
// argv form includes it. The error cases compare whole messages, so a change of wording in the
// parser has to be matched here.
TEST(CommandLine, NoFlagsGivesTheDefaults) {
    const auto r = ParseCommandLine(std::vector<std::string>{});
    ASSERT_TRUE(r.ok) << r.error;
    const Options& o = r.options;
    EXPECT_EQ(o.width, 540);
    EXPECT_EQ(o.height, 960);
    EXPECT_EQ(o.gameServices, GameServicesMode::Local);
    EXPECT_FALSE(o.dt || o.frames || o.seed || o.safeArea);
    EXPECT_FALSE(o.headless || o.noRender || o.dumpPrefs || o.autopilot || o.help || o.version);
    EXPECT_EQ(o.autopilotSkill, 1.0f);
    EXPECT_TRUE(o.dataDir.empty() && o.inputScript.empty() && o.logFile.empty() && o.prefs.empty() &&
                o.demoDir.empty());
}

TEST(CommandLine, EveryFlagIsReadInBothForms) {
    // Mixes "--flag value" with "--flag=value" and uses values that are easy to split wrongly.
    // Only the first equals sign ends the flag name and only the next one ends a preference key,
    // so "Name=a=b c" becomes key "Name" and value "a=b c". The seed is the largest unsigned
    // 64-bit number, which a signed or floating-point route would damage.
    const char* argv[] = {"tiltball", "--data-dir", "/tmp/a b", "--headless", "--no-render", "--dt=0.02",
                          "--frames", "0", "--seed=18446744073709551615", "--input-script", "s.txt",
                          "--log=out.log", "--size", "720x1280", "--pref-int", "Coins=-5",
                          "--pref-float=Volume=0.25", "--pref-string", "Name=a=b c", "--pref-int=Coins=7",
                          "--pref-string", "Empty=", "--dump-prefs", "--autopilot", "--autopilot-skill=0.25", "--demo=out/demo", "--game-services",
                          "fail-setup", "--safe-area=0,47,0,34", "--help", "--version"};
    // The cast only matches the parameter type that main's argv has; the literals behind it must
    // not be written to.
    const auto r = ParseCommandLine(static_cast<int>(std::size(argv)), const_cast<char**>(argv));
    ASSERT_TRUE(r.ok) << r.error;
    const Options& o = r.options;
    EXPECT_EQ(o.dataDir, "/tmp/a b");
    // Help and version are both set along with all the rest, so neither of them ends parsing
    // early.
    EXPECT_TRUE(o.headless && o.noRender && o.dumpPrefs && o.autopilot && o.help && o.version);
    EXPECT_EQ(o.autopilotSkill, 0.25f);
    // Compared with the double 0.02, so the value must not have been narrowed to float on the way.
    // The float comparisons here use 0.25, which is exact in either type.
    EXPECT_EQ(o.dt, 0.02);
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.inputScript, "s.txt");
    EXPECT_EQ(o.demoDir, "out/demo");
    EXPECT_EQ(o.logFile, "out.log");
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_EQ(o.gameServices, GameServicesMode::FailSetup);
    ASSERT_TRUE(o.safeArea);
    EXPECT_EQ(o.safeArea->left, 0);
    EXPECT_EQ(o.safeArea->top, 47);
    EXPECT_EQ(o.safeArea->right, 0);
    EXPECT_EQ(o.safeArea->bottom, 34);
    // A repeated key stays as a separate entry: Coins appears first with -5 and again as the
    // fourth entry with 7. Keeping the order lets whoever applies the list decide the outcome by
    // going through it in sequence.
    ASSERT_EQ(o.prefs.size(), 5u);  // in command-line order, repeats kept
    EXPECT_EQ(o.prefs[0].type, PrefOverride::Type::Int);
    EXPECT_EQ(o.prefs[0].key, "Coins");
    EXPECT_EQ(o.prefs[0].intValue, -5);
    EXPECT_EQ(o.prefs[1].type, PrefOverride::Type::Float);
    EXPECT_EQ(o.prefs[1].key, "Volume");
    EXPECT_EQ(o.prefs[1].floatValue, 0.25f);
    EXPECT_EQ(o.prefs[2].type, PrefOverride::Type::String);
    EXPECT_EQ(o.prefs[2].key, "Name");
    EXPECT_EQ(o.prefs[2].stringValue, "a=b c");
    EXPECT_EQ(o.prefs[3].intValue, 7);
    EXPECT_EQ(o.prefs[4].key, "Empty");
    EXPECT_EQ(o.prefs[4].stringValue, "");
}

// Checks the names in both directions, from text to mode and from mode back to the same text, so
// the parser and GameServicesModeName cannot drift apart. Online is handled separately because it
// is accepted only together with a boards URL, whose port and path must come through unchanged.
TEST(CommandLine, GameServiceModes) {
    const std::pair<const char*, GameServicesMode> cases[] = {
        {"local", GameServicesMode::Local}, {"fail-setup", GameServicesMode::FailSetup},
        {"offline", GameServicesMode::Offline}};
    for (const auto& [name, mode] : cases) {
        const auto r = ParseCommandLine({"--game-services", name});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.gameServices, mode);
        EXPECT_STREQ(engine::GameServicesModeName(mode), name);
    }
    const auto online = ParseCommandLine({"--game-services", "online", "--boards-url", "https://boards.example:8443/tb"});
    ASSERT_TRUE(online.ok) << online.error;
    EXPECT_EQ(online.options.gameServices, GameServicesMode::Online);
    EXPECT_EQ(online.options.boardsUrl, "https://boards.example:8443/tb");
}

TEST(CommandLine, BadInputNamesTheFlagAndValue) {
    // Shared tail of the --dt messages. It includes the closing bracket, while the opening one is
    // in each row's own text.
    const std::string dtWant = "a number of seconds greater than 0 that a float can hold)";
    // Long enough to show that echoed input is cut to 80 characters and followed by its full size.
    // In the unknown-flag row the two dashes count towards both figures, which leaves 78 nines and
    // gives 100002 bytes.
    const std::string longValue(100000, '9');
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each row has one thing wrong and the full message it must produce. A value beginning with
    // two dashes is taken as the next flag, so "--log --headless" lacks a value, while "-1" and
    // "-0.1" are read as values and then refused for their range. 3000000000 is a whole number but
    // above 2147483647, the largest signed 32-bit value. The boards URL and online mode are
    // checked as a pair, and either one alone is an error.
    const Case cases[] = {
        {{"--frobnicate"}, "tiltball: unknown flag '--frobnicate' (see --help)"},
        {{"--frobnicate=1"}, "tiltball: unknown flag '--frobnicate' (see --help)"},
        {{"-h"}, "tiltball: unknown flag '-h' (see --help)"},
        {{"play"}, "tiltball: unexpected argument 'play' (see --help)"},
        {{"--headless=yes"}, "tiltball: --headless takes no value"},
        {{"--dt"}, "tiltball: --dt needs a value (SECONDS)"},
        {{"--dt="}, "tiltball: --dt needs a value (SECONDS)"},
        {{"--log", "--headless"}, "tiltball: --log needs a value (FILE)"},
        {{"--demo"}, "tiltball: --demo needs a value (DIR)"},
        {{"--dt", "0"}, "tiltball: bad value '0' for --dt (expected " + dtWant},
        {{"--dt", "-0.1"}, "tiltball: bad value '-0.1' for --dt (expected " + dtWant},
        {{"--dt", "nan"}, "tiltball: bad value 'nan' for --dt (expected " + dtWant},
        {{"--dt", "inf"}, "tiltball: bad value 'inf' for --dt (expected " + dtWant},
        {{"--dt", "1e999"}, "tiltball: bad value '1e999' for --dt (expected " + dtWant},
        {{"--dt=0.5s"}, "tiltball: bad value '0.5s' for --dt (expected " + dtWant},
        // Fine as a double, but infinity or zero as the float the frame loop runs on.
        {{"--dt", "1e300"}, "tiltball: bad value '1e300' for --dt (expected " + dtWant},
        {{"--dt", "1e-300"}, "tiltball: bad value '1e-300' for --dt (expected " + dtWant},
        // Echoed input is cut to a readable length.
        {{"--frames", longValue},
         "tiltball: bad value '" + longValue.substr(0, 80) + "...' (100000 bytes) for --frames (expected a whole number, 0 or more)"},
        {{"--" + longValue}, "tiltball: unknown flag '--" + longValue.substr(0, 78) + "...' (100002 bytes) (see --help)"},
        {{"--frames", "-1"}, "tiltball: bad value '-1' for --frames (expected a whole number, 0 or more)"},
        {{"--frames", "2.5"}, "tiltball: bad value '2.5' for --frames (expected a whole number, 0 or more)"},
        {{"--seed", "-1"}, "tiltball: bad value '-1' for --seed (expected a whole number from 0 to 18446744073709551615)"},
        {{"--seed", "18446744073709551616"},
         "tiltball: bad value '18446744073709551616' for --seed (expected a whole number from 0 to 18446744073709551615)"},
        {{"--seed", "+3"}, "tiltball: bad value '+3' for --seed (expected a whole number from 0 to 18446744073709551615)"},
        {{"--size", "540"}, "tiltball: bad value '540' for --size (expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960)"},
        {{"--size", "0x960"}, "tiltball: bad value '0x960' for --size (expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960)"},
        {{"--size", "540x-9"}, "tiltball: bad value '540x-9' for --size (expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960)"},
        {{"--size", "540x960x2"}, "tiltball: bad value '540x960x2' for --size (expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960)"},
        {{"--size", "99999x9"}, "tiltball: bad value '99999x9' for --size (expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960)"},
        {{"--pref-int", "Coins"}, "tiltball: bad value 'Coins' for --pref-int (expected KEY=VALUE with a non-empty KEY)"},
        {{"--pref-string", "=x"}, "tiltball: bad value '=x' for --pref-string (expected KEY=VALUE with a non-empty KEY)"},
        {{"--pref-int", "Coins=1.5"},
         "tiltball: bad value 'Coins=1.5' for --pref-int (expected KEY=N with N a whole number that fits in 32 bits)"},
        {{"--pref-int", "Coins=3000000000"},
         "tiltball: bad value 'Coins=3000000000' for --pref-int (expected KEY=N with N a whole number that fits in 32 bits)"},
        {{"--pref-float", "V=nan"}, "tiltball: bad value 'V=nan' for --pref-float (expected KEY=X with X a finite number)"},
        {{"--pref-float", "V="}, "tiltball: bad value 'V=' for --pref-float (expected KEY=X with X a finite number)"},
        {{"--autopilot-skill", "1.5"}, "tiltball: bad value '1.5' for --autopilot-skill (expected a number from 0 to 1)"},
        {{"--autopilot-skill", "-0.1"}, "tiltball: bad value '-0.1' for --autopilot-skill (expected a number from 0 to 1)"},
        {{"--autopilot-skill", "nan"}, "tiltball: bad value 'nan' for --autopilot-skill (expected a number from 0 to 1)"},
        {{"--autopilot-skill", "0.5x"}, "tiltball: bad value '0.5x' for --autopilot-skill (expected a number from 0 to 1)"},
        {{"--autopilot-skill"}, "tiltball: --autopilot-skill needs a value (S)"},
        {{"--game-services", "cloud"},
         "tiltball: bad value 'cloud' for --game-services (expected local, fail-setup, offline or online)"},
        {{"--game-services", "online"}, "tiltball: --game-services online needs --boards-url URL"},
        {{"--boards-url", "http://127.0.0.1:8081"}, "tiltball: --boards-url is for --game-services online"},
        {{"--game-services", "online", "--boards-url", "ftp://x"},
         "tiltball: bad value 'ftp://x' for --boards-url (expected http://HOST[:PORT] or https://HOST[:PORT])"},
        {{"--game-services", "online", "--boards-url", "http://"},
         "tiltball: bad value 'http://' for --boards-url (expected http://HOST[:PORT] or https://HOST[:PORT])"},
    };
    for (const Case& c : cases) {
        const auto r = ParseCommandLine(c.args);
        // The first argument is printed to identify a failing row, so every row needs at least one
        // argument.
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

// Insets that are not four whole numbers of pixels are refused with what was expected.
TEST(CommandLine, SafeAreaTakesFourWholePixelCounts) {
    const std::string want = "(expected four whole numbers of pixels from 0 to 16384, as L,T,R,B, e.g. 0,47,0,34)";
    // Covers too few and too many fields, a sign, a fraction, letters, a number over the maximum
    // and a stray space. Empty fields are tried in the middle and at both ends: ",0,47,0" has four
    // fields but the first is empty, and the trailing comma in "0,47,0,34," adds an empty fifth.
    for (const char* bad : {"0,47,0", "0,47,0,34,1", "0,-47,0,34", "0,47.5,0,34", "a,b,c,d", "0,,0,34", "0,47,0,34,",
                            ",0,47,0", "0,47,0,99999", "0 ,47,0,34"}) {
        const auto r = ParseCommandLine({"--safe-area", bad});
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.error, std::string("tiltball: bad value '") + bad + "' for --safe-area " + want);
    }
    // The upper bound itself is accepted. It is far wider than the default 540-pixel window, so
    // parsing checks each inset only against the fixed range and not against the window size.
    const auto r = ParseCommandLine({"--safe-area", "16384,0,0,1"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.safeArea->left, 16384);
    EXPECT_EQ(r.options.safeArea->bottom, 1);
}

// The flag list is written out by hand and not taken from the parser, so a new flag must be added
// here to be covered.
TEST(CommandLine, HelpHasALineForEveryFlag) {
    const std::string help = engine::HelpText();
    for (const char* flag : {"--data-dir DIR", "--headless", "--no-render", "--dt SECONDS", "--frames N", "--seed N",
                             "--input-script FILE", "--log FILE", "--size WxH", "--pref-int KEY=V",
                             "--pref-float KEY=V", "--pref-string KEY=V", "--dump-prefs", "--autopilot", "--autopilot-skill S",
                             "--demo DIR", "--game-services MODE", "--safe-area L,T,R,B", "--help", "--version"}) {
        // The line break and two spaces tie the match to the start of a help line, so a mention
        // inside another description does not count. The space after the flag stops "--autopilot"
        // from being satisfied by the "--autopilot-skill" line.
        EXPECT_NE(help.find(std::string("\n  ") + flag + " "), std::string::npos) << flag;
    }
}

}  // namespace
