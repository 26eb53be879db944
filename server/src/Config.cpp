/*
 * Turns the command line and three environment variables into a Config. ParseConfig reads the
 * environment first and then walks the flags from left to right, so a flag replaces what a
 * variable set and a later flag replaces an earlier one. Board lists from either source go through
 * ParseBoards, and whole numbers go through ParseInt with a range given at each flag. The first
 * problem ends parsing with a message in the result's error, and the checks that depend on several
 * settings run after the last flag.
 */
#include "Config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>

namespace boards {
namespace {

// Accepts only text that is a number from end to end: from_chars takes no leading space or plus
// sign, and the pointer test refuses a tail, so "80x" fails although 80 was parsed. Empty text and
// values too large for an int come back as an error code. The bounds lo and hi are both included,
// and out keeps its old value on failure.
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Compares against ASCII ranges by hand, so the result doesn't depend on the locale and a byte of
// a multi-byte UTF-8 character is refused. The comma is left out of the set because ParseBoards
// splits its list there.
bool IsBoardName(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Builds the list in a local vector and hands it over only at the end, so a malformed list leaves
// out as it was, with the reason in why. On success the new list replaces the old one rather than
// adding to it. Nothing is trimmed: a space after a comma becomes part of the next name and is
// refused.
bool ParseBoards(const std::string& text, std::vector<BoardConfig>& out, std::string& why) {
    std::vector<BoardConfig> boards;
    std::set<std::string> seen;
    std::size_t start = 0;
    // The test is <= so that an empty item is looked at too: empty text, or the end of "a:best,",
    // where start equals the size, gives an item without a colon and therefore an error.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Splits at the last colon because names may contain colons themselves: "a:b:total" is
        // board "a:b" of kind total.
        const std::size_t colon = item.rfind(':');
        if (colon == std::string::npos) {
            why = "board '" + item + "' needs a kind: ID:best or ID:total";
            return false;
        }
        BoardConfig b{item.substr(0, colon), BoardKind::Best};
        const std::string kind = item.substr(colon + 1);
        // The entry starts out as Best, so only "total" has to change it. The comparison is
        // case-sensitive, and an empty kind, as in "a:", is an error.
        if (kind == "total") {
            b.kind = BoardKind::Total;
        } else if (kind != "best") {
            why = "board kind '" + kind + "' is neither best nor total";
            return false;
        }
        if (!IsBoardName(b.name)) {
            why = "board identifier '" + b.name + "' is not 1 to 100 of letters, digits and ._-:";
            return false;
        }
        // The kind plays no part here: "a:best,a:total" is refused as a duplicate too.
        if (!seen.insert(b.name).second) {
            why = "board '" + b.name + "' is listed twice";
            return false;
        }
        boards.push_back(b);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    out = std::move(boards);
    return true;
}

// The defaults in this text are typed by hand, as are the flag names. A changed initialiser in
// Config, or a new branch in ParseConfig, needs its line here changed as well.
std::string ConfigHelp() {
    return "usage: tiltball-boards [flags]\n"
           "  --db CONNINFO        PostgreSQL connection string or URI (else $TILTBALL_BOARDS_DB)\n"
           "  --host ADDRESS       address to listen on (default 127.0.0.1)\n"
           "  --port N             port to listen on (default 8081; 0: any free port)\n"
           "  --boards LIST        ID:best|total,... (default tiltball.best_score:best,tiltball.total_score:total;\n"
           "                       else $TILTBALL_BOARDS)\n"
           "  --static DIR         also serve the files in DIR (the web build)\n"
           "  --allow-origin URL   let pages from this origin call the API (CORS)\n"
           "  --threads N          request threads, each serving its share of the connections (default 64)\n"
           "  --connections N      database connections (default 32)\n"
           "  --address-limit N    requests per client address: a burst of N, N a minute (default 600; 0: off)\n"
           "  --token-limit N      requests per player: a burst of N, N a minute (default 120; 0: off)\n"
           "  --sign-up-limit N    new players per client address: a burst of N, N a minute (default 30; 0: off)\n"
           "  --address-connections N  connections one address may hold (default 64)\n"
           "  --max-connections N  connections of all addresses together (default 8192)\n"
           "  --idle-seconds N     a connection waiting for a request is closed after N seconds (default 5)\n"
           "  --request-seconds N  a request's headers, and its body, must arrive within N seconds each (default 10)\n"
           "  --exact-ranks N      count ranks exactly on boards of up to N scores (default 50000)\n"
           "  --rank-marks-seconds N   on bigger boards, recount the rank marks every N seconds (default 60)\n"
           "  --verifier ID=CMD    plays back games of build ID with CMD (words split at spaces, no shell;\n"
           "                       repeatable)\n"
           "  --verifier-dir DIR   every executable in DIR plays back the build it is named after\n"
           "  --workers N          playback workers inside the service (default 0)\n"
           "  --worker-only        be a worker process: no HTTP, --workers of them (default 1)\n"
           "  --verify-cpu-seconds N   CPU time of one playback (default 60)\n"
           "  --verify-memory-mb N     writable memory of one playback (default 1024; 0: no limit)\n"
           "  --verify-wall-seconds N  a playback is ended after this long (default 120)\n"
           "  --lease-seconds N    a worker's hold on a game, renewed while it plays (default 30)\n"
           "  --operator-token-file FILE  the token of GET /v1/admin/queue (else $TILTBALL_OPERATOR_TOKEN)\n"
           "  --quiet              log only errors\n"
           "  --help\n";
}

// Returns early at the first error, with ok still false and config holding whatever was read up to
// then, so a caller must look at ok before it uses the settings.
ParsedConfig ParseConfig(const std::vector<std::string>& args) {
    ParsedConfig r;
    Config& c = r.config;
    // getenv gives null for an unset variable, which leaves the default in place. A variable set
    // to nothing does count as set: here it stores an empty string, which the database check after
    // the loop treats as missing.
    if (const char* db = std::getenv("TILTBALL_BOARDS_DB")) c.database = db;
    if (const char* b = std::getenv("TILTBALL_BOARDS")) {
        if (!ParseBoards(b, c.boards, r.error)) {
            r.error = "TILTBALL_BOARDS: " + r.error;
            return r;
        }
    }
    if (const char* t = std::getenv("TILTBALL_OPERATOR_TOKEN")) c.operatorToken = t;
    // Remembers that --workers appeared, because its value alone can't tell an explicit 0 from the
    // default 0.
    bool workersGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first equals sign only, so "--verifier=ID=CMD" gives the flag "--verifier"
        // and the value "ID=CMD". Arguments that don't start with two dashes are left whole.
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            hasValue = true;
        }
        // Fetches the flag's value on demand, so flags that take none never swallow the next
        // argument. A value given after an equals sign wins, even an empty one: "--static=" sets
        // an empty folder.
        auto need = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                r.error = flag + " needs a value";
                return false;
            }
            // Moves the loop's own index on, so the value isn't read as a flag in the next round.
            // It is taken as it stands, even when it begins with dashes.
            value = args[++i];
            return true;
        };
        // Combines fetching and range checking. The config field is written only when both
        // succeed, and the message names the flag and its limits.
        auto number = [&](int lo, int hi, int& out) -> bool {
            if (!need()) return false;
            if (!ParseInt(value, lo, hi, out)) {
                r.error = flag + ": '" + value + "' is not a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi);
                return false;
            }
            return true;
        };
        // Parsing goes on after --help, so a later unknown flag or bad value still ends in an
        // error.
        if (flag == "--help" || flag == "-h") {
            r.help = true;
        } else if (flag == "--quiet") {
            c.quiet = true;
        } else if (flag == "--db") {
            if (!need()) return r;
            c.database = value;
        } else if (flag == "--host") {
            if (!need()) return r;
            c.host = value;
        } else if (flag == "--port") {
            if (!number(0, 65535, c.port)) return r;
        } else if (flag == "--boards") {
            if (!need()) return r;
            if (!ParseBoards(value, c.boards, r.error)) {
                r.error = "--boards: " + r.error;
                return r;
            }
        } else if (flag == "--static") {
            if (!need()) return r;
            c.staticDir = value;
        } else if (flag == "--allow-origin") {
            if (!need()) return r;
            c.allowOrigin = value;
        } else if (flag == "--threads") {
            if (!number(1, 1024, c.threads)) return r;
        } else if (flag == "--exact-ranks") {
            if (!number(0, 2147483647, c.exactRanksUpTo)) return r;
        } else if (flag == "--rank-marks-seconds") {
            if (!number(0, 86400, c.rankMarksSeconds)) return r;
        } else if (flag == "--connections") {
            if (!number(1, 512, c.connections)) return r;
        } else if (flag == "--address-limit") {
            if (!number(0, 1000000000, c.addressLimit)) return r;
        } else if (flag == "--token-limit") {
            if (!number(0, 1000000000, c.tokenLimit)) return r;
        } else if (flag == "--sign-up-limit") {
            if (!number(0, 1000000000, c.signUpLimit)) return r;
        } else if (flag == "--address-connections") {
            if (!number(1, 1000000, c.addressConnections)) return r;
        } else if (flag == "--max-connections") {
            if (!number(1, 1000000, c.maxConnections)) return r;
        } else if (flag == "--idle-seconds") {
            // Read into a local because the setting is kept in milliseconds. The upper limit of
            // 3600 gives 3,600,000, well within an int.
            int n = 0;
            if (!number(1, 3600, n)) return r;
            c.idleMs = n * 1000;
        } else if (flag == "--request-seconds") {
            int n = 0;
            if (!number(1, 3600, n)) return r;
            c.requestMs = n * 1000;
        } else if (flag == "--verifier") {
            if (!need()) return r;
            std::string why;
            // Each --verifier is handed to the same collection that --verifier-dir fills, which is
            // how the flag can be repeated.
            if (!c.verifiers.Add(value, &why)) {
                r.error = "--verifier: " + why;
                return r;
            }
        } else if (flag == "--verifier-dir") {
            if (!need()) return r;
            std::string why;
            if (!c.verifiers.AddFolder(value, &why)) {
                r.error = "--verifier-dir: " + why;
                return r;
            }
        } else if (flag == "--workers") {
            if (!number(0, 256, c.workers)) return r;
            workersGiven = true;
        } else if (flag == "--worker-only") {
            c.workerOnly = true;
        } else if (flag == "--verify-cpu-seconds") {
            if (!number(1, 3600, c.limits.cpuSeconds)) return r;
        } else if (flag == "--verify-memory-mb") {
            if (!number(0, 65536, c.limits.memoryMb)) return r;
        } else if (flag == "--verify-wall-seconds") {
            if (!number(1, 7200, c.limits.wallSeconds)) return r;
        } else if (flag == "--lease-seconds") {
            if (!number(1, 3600, c.leaseSeconds)) return r;
        } else if (flag == "--operator-token-file") {
            if (!need()) return r;
            // Only the first line counts, and a file without one is an error. An empty first line
            // is accepted and clears a token taken from the environment.
            std::ifstream f(value);
            std::string line;
            if (!f || !std::getline(f, line)) {
                r.error = "--operator-token-file: cannot read '" + value + "'";
                return r;
            }
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // Trailing carriage returns and spaces are gone by now, so a file saved with Windows
            // line ends gives the same token as one without.
            c.operatorToken = line;
        } else {
            r.error = "unknown flag '" + args[i] + "' (see --help)";
            return r;
        }
    }
    // Checked after the loop since --db may stand anywhere. Asking for help needs no database, but
    // a worker-only process does.
    if (!r.help && c.database.empty()) {
        r.error = "no database: give --db CONNINFO or set TILTBALL_BOARDS_DB";
        return r;
    }
    // Decided after the loop so that the order of the two flags doesn't matter. "--worker-only
    // --workers 0" keeps its 0.
    if (c.workerOnly && !workersGiven) c.workers = 1;
    // An empty token passes, since it means the operators' routes are switched off. The length is
    // measured after trimming, whichever source the token came from.
    if (!c.operatorToken.empty() && c.operatorToken.size() < 16) {
        r.error = "the operator token is shorter than 16 characters";
        return r;
    }
    // The only place ok becomes true, reached with --help as well, so a caller has to test help
    // separately.
    r.ok = true;
    return r;
}

}  // namespace boards
