#pragma once
// The command line of `tiltball`: what tests and demos use to drive the game. Parsing is a
// pure function; the caller prints the error and exits with status 2.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A stored value written before the first scene loads (--pref-int / --pref-float / --pref-string).
struct PrefOverride {
    enum class Type { Int, Float, String };
    Type type = Type::String;
    std::string key;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

struct SafeAreaInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class GameServicesMode {
    Local,      // the local leaderboard provider
    FailSetup,  // the provider's set-up throws
    Offline,    // sign-in never succeeds
    Online,     // the leaderboard service at --boards-url
};

struct Options {
    std::string dataDir;                  // --data-dir; empty: the per-user pref path
    bool headless = false;                // --headless
    bool noRender = false;                // --no-render
    std::optional<double> dt;             // --dt: fixed frame time in seconds
    bool clockDt = false;                 // --dt clock: the clock's frame times even when headless
    std::optional<std::int64_t> frames;   // --frames: quit after this many frames
    std::optional<std::uint64_t> seed;    // --seed
    std::string inputScript;              // --input-script; empty: none
    std::string logFile;                  // --log; empty: none
    int width = 540;                      // --size WxH
    int height = 960;
    std::vector<PrefOverride> prefs;      // in command-line order
    bool dumpPrefs = false;               // --dump-prefs
    bool autopilot = false;               // --autopilot
    float autopilotSkill = 1.0f;          // --autopilot-skill: 0 to 1, for --autopilot and --demo
    std::string recordFile;               // --record: the last finished game's replay goes here at quit
    std::string replayFile;               // --replay: play this replay back
    bool overdraw = false;                // --overdraw: a heat map of shaded fragments per pixel
    std::string demoDir;                  // --demo: the built-in player plays whole games; its
                                          // pictures and summary go here (empty: no demo)
    GameServicesMode gameServices = GameServicesMode::Local;  // --game-services
    std::string boardsUrl;                // --boards-url: the leaderboard service (online mode)
    // --safe-area L,T,R,B: insets in screen pixels to try the layout a phone's cut-outs ask for
    // (the browser's own insets are used when not given).
    std::optional<SafeAreaInsets> safeArea;
    bool help = false;                    // --help
    bool version = false;                 // --version
};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error;  // when !ok: one line naming the bad flag or value
};

// Flags take their value as the next argument or after '=' ("--dt 0.02", "--dt=0.02").
// A flag given twice keeps the last value; --pref-* flags add up.
ParseResult ParseCommandLine(int argc, char** argv);
ParseResult ParseCommandLine(const std::vector<std::string>& args);  // without the program name

// Usage line and one line per flag.
std::string HelpText();

const char* GameServicesModeName(GameServicesMode mode);

}  // namespace engine
