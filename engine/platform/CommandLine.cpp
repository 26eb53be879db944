/*
 * Turns the program's arguments into an Options value, or into one line of error text, by looking
 * each flag up in a single table. A table row holds the flag's name, its help text and a small
 * function that checks the value and writes it into Options. The parser itself knows only the
 * general shape of flags, and the help text is built from the same table, so a row added there is
 * both parsed and listed. Parsing stops at the first error. Rules that join two flags are checked
 * after all arguments are read, so they hold whatever order the flags come in.
 */
#include "engine/platform/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "engine/platform/Excerpt.h"

namespace engine {
namespace {

// Bounds each side of --size and each inset of --safe-area. The error texts of both spell out
// 16384, so they have to change along with it.
constexpr int kMaxSide = 16384;  // larger than any screen; keeps offscreen buffers sane

// Whole token as a number, nothing before or after it.
template <typename T>
std::errc ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return std::errc::invalid_argument;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and takes neither leading spaces nor a leading plus, so " 5"
    // and "+5" fail. A number too large for T comes back as an error, not as a clipped value.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc()) return ec;
    // ptr is where reading stopped: "12px" stops at the p and is refused. By then out already
    // holds 12, so callers must test the result before using it.
    return ptr == end ? std::errc() : std::errc::invalid_argument;
}

// Builds the complete error line for an apply function to return. It is never empty, which matters
// because an empty string means success there.
std::string BadValue(std::string_view flag, std::string_view value, std::string_view expected) {
    return "tiltball: bad value " + QuoteExcerpt(value) + " for " + std::string(flag) + " (expected " +
           std::string(expected) + ")";
}

using Apply = std::string (*)(Options&, std::string_view flag, std::string_view value);

// One row of the flag table. A plain function pointer is enough for apply because the lambdas in
// the table capture nothing.
struct Flag {
    const char* name;
    const char* valueName;  // null for a flag without value
    const char* help;
    // Returns an empty string on success, otherwise the error line. It gets the flag's name so
    // that one helper can serve several flags and still name the right one.
    Apply apply;
};

// Shared by the three --pref flags. The split is at the first '=', so a key cannot contain one but
// a text value can: "a=b=c" stores "b=c" under "a". An empty text value is accepted, while an
// empty number fails in ParseNumber.
std::string ApplyPref(Options& o, std::string_view flag, std::string_view value, PrefOverride::Type type) {
    const size_t eq = value.find('=');
    if (eq == std::string_view::npos || eq == 0) return BadValue(flag, value, "KEY=VALUE with a non-empty KEY");
    PrefOverride p;
    p.type = type;
    p.key = std::string(value.substr(0, eq));
    const std::string_view v = value.substr(eq + 1);
    switch (type) {
        case PrefOverride::Type::Int:
            if (ParseNumber(v, p.intValue) != std::errc()) {
                return BadValue(flag, value, "KEY=N with N a whole number that fits in 32 bits");
            }
            break;
        case PrefOverride::Type::Float:
            // from_chars also reads "inf" and "nan" as valid numbers, hence the separate finite
            // test.
            if (ParseNumber(v, p.floatValue) != std::errc() || !std::isfinite(p.floatValue)) {
                return BadValue(flag, value, "KEY=X with X a finite number");
            }
            break;
        case PrefOverride::Type::String:
            p.stringValue = std::string(v);
            break;
    }
    // Reached only with a checked value. A repeated key is appended again rather than replaced, so
    // the list keeps command-line order.
    o.prefs.push_back(std::move(p));
    return {};
}

// The order here is the order of the help text. Names include the leading "--" and must be unique,
// since the lookup stops at the first match.
const Flag kFlags[] = {
    {"--data-dir", "DIR", "where the preference store and local leaderboards live",
     [](Options& o, std::string_view, std::string_view v) { o.dataDir = std::string(v); return std::string(); }},
    {"--headless", nullptr, "no window: render offscreen when a GL driver exists, else skip rendering",
     [](Options& o, std::string_view, std::string_view) { o.headless = true; return std::string(); }},
    {"--no-render", nullptr, "run the frame loop without any rendering",
     [](Options& o, std::string_view, std::string_view) { o.noRender = true; return std::string(); }},
    {"--dt", "SECONDS", "fixed frame time instead of the clock (default 1/60 in headless mode); 'clock': the clock's own frame times, headless too",
     [](Options& o, std::string_view f, std::string_view v) {
         // Each of the two forms of --dt undoes the other, so the last one given wins: "--dt 0.02
         // --dt clock" leaves no fixed time behind.
         if (v == "clock") {
             o.dt.reset();
             o.clockDt = true;
             return std::string();
         }
         o.clockDt = false;
         // Checked as the float the frame loop uses: 1e300 would be infinity there, 1e-300 zero.
         double dt = 0;
         if (ParseNumber(v, dt) != std::errc() || !std::isfinite(static_cast<float>(dt)) ||
             static_cast<float>(dt) <= 0.0f) {
             return BadValue(f, v, "a number of seconds greater than 0 that a float can hold");
         }
         // The double is stored as parsed; the conversion to float served only the check.
         o.dt = dt;
         return std::string();
     }},
    {"--frames", "N", "quit after N frames",
     [](Options& o, std::string_view f, std::string_view v) {
         std::int64_t n = 0;
         // 0 is a real limit here, distinct from "no limit", which is the unset optional.
         if (ParseNumber(v, n) != std::errc() || n < 0) return BadValue(f, v, "a whole number, 0 or more");
         o.frames = n;
         return std::string();
     }},
    {"--seed", "N", "seed every random generator from N so a run can be repeated",
     [](Options& o, std::string_view f, std::string_view v) {
         std::uint64_t n = 0;
         // from_chars takes no minus sign for an unsigned type, so "-1" is an error instead of
         // wrapping to a huge seed.
         if (ParseNumber(v, n) != std::errc()) return BadValue(f, v, "a whole number from 0 to 18446744073709551615");
         o.seed = n;
         return std::string();
     }},
    {"--input-script", "FILE", "scripted input (one command a line: press, release, key, gyro, button, toggle, dump, state, screenshot, quit)",
     [](Options& o, std::string_view, std::string_view v) { o.inputScript = std::string(v); return std::string(); }},
    {"--log", "FILE", "also write the log to FILE",
     [](Options& o, std::string_view, std::string_view v) { o.logFile = std::string(v); return std::string(); }},
    {"--size", "WxH", "window / offscreen size in pixels (default 540x960)",
     [](Options& o, std::string_view f, std::string_view v) {
         const size_t x = v.find_first_of("xX");
         int w = 0;
         int h = 0;
         // The test for a missing x comes first because npos + 1 wraps to 0: "540" would otherwise
         // pass as 540x540. "540x960x2" fails since "960x2" is not wholly a number.
         if (x == std::string_view::npos || ParseNumber(v.substr(0, x), w) != std::errc() ||
             ParseNumber(v.substr(x + 1), h) != std::errc() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
             return BadValue(f, v, "WIDTHxHEIGHT, each from 1 to 16384, e.g. 540x960");
         }
         o.width = w;
         o.height = h;
         return std::string();
     }},
    {"--pref-int", "KEY=V", "store the whole number V under KEY before the first scene loads (repeatable)",
     [](Options& o, std::string_view f, std::string_view v) { return ApplyPref(o, f, v, PrefOverride::Type::Int); }},
    {"--pref-float", "KEY=V", "store the number V under KEY before the first scene loads (repeatable)",
     [](Options& o, std::string_view f, std::string_view v) { return ApplyPref(o, f, v, PrefOverride::Type::Float); }},
    {"--pref-string", "KEY=V", "store the text V under KEY before the first scene loads (repeatable)",
     [](Options& o, std::string_view f, std::string_view v) { return ApplyPref(o, f, v, PrefOverride::Type::String); }},
    {"--dump-prefs", nullptr, "at exit print [pref] KEY=VALUE for every stored key, sorted by key",
     [](Options& o, std::string_view, std::string_view) { o.dumpPrefs = true; return std::string(); }},
    {"--autopilot", nullptr, "a built-in player keeps the ball up through the gyroscope input",
     [](Options& o, std::string_view, std::string_view) { o.autopilot = true; return std::string(); }},
    {"--autopilot-skill", "S", "the built-in player's skill (with --autopilot or --demo), 0 to 1, default 1: lower reacts later and steers less precisely",
     [](Options& o, std::string_view f, std::string_view v) {
         float s = 0.0f;
         // Written as a negated range so that "nan", which compares false with everything, is
         // refused too.
         if (ParseNumber(v, s) != std::errc() || !(s >= 0.0f && s <= 1.0f)) return BadValue(f, v, "a number from 0 to 1");
         o.autopilotSkill = s;
         return std::string();
     }},
    {"--record", "FILE", "when the run quits, write the replay of the last game finished in it to FILE ('-': print it as the line [record] BASE64)",
     [](Options& o, std::string_view, std::string_view v) { o.recordFile = std::string(v); return std::string(); }},
    {"--replay", "FILE", "play the replay FILE back (with --headless, --no-render for speed); exit 0 when every checkpoint matches, 3 when it diverges, 2 when FILE is not a replay of this build",
     [](Options& o, std::string_view, std::string_view v) { o.replayFile = std::string(v); return std::string(); }},
    {"--overdraw", nullptr, "draw how many fragments each pixel shades, as a heat map (blue 1, green 2, yellow 3, red 4+); screenshots log the mean",
     [](Options& o, std::string_view, std::string_view) { o.overdraw = true; return std::string(); }},
    {"--demo", "DIR", "the built-in player plays whole games (taps to play, collects power-ups, continues once, finishes, replays) and writes screenshots and a summary into DIR",
     [](Options& o, std::string_view, std::string_view v) { o.demoDir = std::string(v); return std::string(); }},
    {"--game-services", "MODE", "local (default), fail-setup (the provider's set-up throws), offline (sign-in never succeeds) or online (the leaderboard service at --boards-url)",
     [](Options& o, std::string_view f, std::string_view v) {
         // The words are matched exactly and are the same ones GameServicesModeName gives back.
         if (v == "local") {
             o.gameServices = GameServicesMode::Local;
         } else if (v == "fail-setup") {
             o.gameServices = GameServicesMode::FailSetup;
         } else if (v == "offline") {
             o.gameServices = GameServicesMode::Offline;
         } else if (v == "online") {
             o.gameServices = GameServicesMode::Online;
         } else {
             return BadValue(f, v, "local, fail-setup, offline or online");
         }
         return std::string();
     }},
    {"--boards-url", "URL", "the leaderboard service for --game-services online (http://HOST:PORT)",
     [](Options& o, std::string_view f, std::string_view v) {
         const bool web = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
         const std::string_view host = v.substr(v.find("://") == std::string_view::npos ? 0 : v.find("://") + 3);
         if (!web || host.empty() || host[0] == '/' || host[0] == ':') return BadValue(f, v, "http://HOST[:PORT] or https://HOST[:PORT]");
         o.boardsUrl = std::string(v);
         return std::string();
     }},
    {"--safe-area", "L,T,R,B", "safe-area insets in pixels from the left, top, right and bottom edges, to test the layout a phone's cut-outs ask for",
     [](Options& o, std::string_view f, std::string_view v) {
         int parts[4] = {};
         std::string_view rest = v;
         for (int i = 0; i < 4; ++i) {
             // The first three passes cut at the next comma and the fourth takes all that is left.
             // For "0,47,0,34" that gives 0, 47, 0, 34; a fifth number would leave "34,5" for the
             // last pass, which ParseNumber refuses.
             const size_t comma = i < 3 ? rest.find(',') : rest.size();
             if (comma == std::string_view::npos || ParseNumber(rest.substr(0, comma), parts[i]) != std::errc() ||
                 parts[i] < 0 || parts[i] > kMaxSide) {
                 return BadValue(f, v, "four whole numbers of pixels from 0 to 16384, as L,T,R,B, e.g. 0,47,0,34");
             }
             rest = i < 3 ? rest.substr(comma + 1) : std::string_view();
         }
         // Relies on the fields of SafeAreaInsets being declared in the order left, top, right,
         // bottom.
         o.safeArea = SafeAreaInsets{parts[0], parts[1], parts[2], parts[3]};
         return std::string();
     }},
    {"--help", nullptr, "print this help and exit",
     [](Options& o, std::string_view, std::string_view) { o.help = true; return std::string(); }},
    {"--version", nullptr, "print the version and exit",
     [](Options& o, std::string_view, std::string_view) { o.version = true; return std::string(); }},
};

// Exact match only, without abbreviations. The pointer is into the static table and stays valid
// for the whole run.
const Flag* FindFlag(std::string_view name) {
    for (const Flag& f : kFlags) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

// Starts from a fresh ParseResult, so options filled in before the error do not reach the caller
// and ok stays false.
ParseResult Fail(std::string error) {
    ParseResult r;
    r.error = std::move(error);
    return r;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Three characters is the shortest flag, so a bare "--" is refused here as an unknown
        // flag, as is "-x". Text without a dash, and an empty argument, are reported as
        // unexpected.
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            if (!arg.empty() && arg[0] == '-') return Fail("tiltball: unknown flag " + QuoteExcerpt(arg) + " (see --help)");
            return Fail("tiltball: unexpected argument " + QuoteExcerpt(arg) + " (see --help)");
        }
        // Only the first '=' separates name from value, so "--pref-int=lives=3" passes on
        // "lives=3". With no '=' the position is npos and substr gives the whole argument.
        const size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const Flag* flag = FindFlag(name);
        if (flag == nullptr) return Fail("tiltball: unknown flag " + QuoteExcerpt(name) + " (see --help)");

        std::string_view value;
        if (flag->valueName == nullptr) {
            if (eq != std::string_view::npos) return Fail("tiltball: " + std::string(name) + " takes no value");
        } else {
            const std::string missing =
                "tiltball: " + std::string(name) + " needs a value (" + flag->valueName + ")";
            // The next argument counts as the value unless it starts with "--", so "--dt
            // --headless" reports a missing value while "--record -" works. A value that does
            // start with "--" has to be given after '='.
            if (eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && std::string_view(args[i + 1]).substr(0, 2) != "--") {
                // Advancing i here keeps the loop from reading the value again as a flag.
                value = args[++i];
            } else {
                return Fail(missing);
            }
            // Covers both "--log=" and an empty next argument, so the apply functions of flags
            // with a value never see an empty one.
            if (value.empty()) return Fail(missing);
        }
        std::string error = flag->apply(result.options, name, value);
        if (!error.empty()) return Fail(std::move(error));
    }
    // Online mode and the service address need each other; either one alone is an error.
    if (result.options.gameServices == GameServicesMode::Online && result.options.boardsUrl.empty())
        return Fail("tiltball: --game-services online needs --boards-url URL");
    if (result.options.gameServices != GameServicesMode::Online && !result.options.boardsUrl.empty())
        return Fail("tiltball: --boards-url is for --game-services online");
    result.ok = true;
    return result;
}

ParseResult ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. A null entry becomes an empty string, because
    // building a std::string from null is undefined.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return ParseCommandLine(args);
}

std::string HelpText() {
    std::string text = "Usage: tiltball [FLAG...]\n";
    for (const Flag& f : kFlags) {
        std::string left = std::string("  ") + f.name;
        if (f.valueName != nullptr) left += std::string(" ") + f.valueName;
        // Help texts start in column 26: "  --dt SECONDS" has 14 characters and gets 12 spaces. A
        // longer left part is not cut but followed by two spaces.
        if (left.size() < 26) left.resize(26, ' ');
        else left += "  ";
        text += left + f.help + "\n";
    }
    text += "A flag's value may also follow '=', as in --dt=0.02.\n";
    return text;
}

const char* GameServicesModeName(GameServicesMode mode) {
    switch (mode) {
        case GameServicesMode::Local: return "local";
        case GameServicesMode::FailSetup: return "fail-setup";
        case GameServicesMode::Offline: return "offline";
        case GameServicesMode::Online: return "online";
    }
    // Reached only when mode holds a value outside the enumerators.
    return "local";
}

}  // namespace engine
