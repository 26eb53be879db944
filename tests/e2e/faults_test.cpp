// The game meets bad luck: killed in mid-game, damaged or odd store files, missing assets,
// extreme frame times. It never crashes and never loses what it had stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "RunGame.h"

namespace {

// Every stored value as text, straight from the store's file (before a game run changes any:
// the game scene's start stores the mode its level's board asks for).
std::map<std::string, std::string> PrefsOnDisk(const std::filesystem::path& file) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                out[k ? k : ""] = v ? v : "";
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

long Num(const std::map<std::string, std::string>& p, const std::string& k) {
    auto it = p.find(k);
    return it == p.end() ? 0 : std::stol(it->second);
}

// A script that keeps finishing games, choosing balls in the shop and changing settings: a
// hundred frames of play (tip the board, finish, replay), a hundred frames of shop visits, a
// hundred frames of settings (game mode and background set in the settings panel, then the
// sound button); again and again. Every command is tried every ten frames, so the flow does not
// depend on how long a fall takes.
std::string EndlessGames() {
    std::string s;
    auto at = [&](int frame, const std::string& what) { s += std::to_string(frame) + " " + what + "\n"; };
    for (int f = 5; f < 30000; f += 10) {
        at(f + 6, "button FinishButton");
        at(f + 8, "button ReplayButton");
        switch ((f / 100) % 3) {
            case 0:
                at(f + 1, "button TapToPlayButton");
                for (int k = 2; k < 6; ++k) at(f + k, "key LEFT");
                break;
            case 1:
                at(f + 1, "button ShopButton");
                at(f + 2, (f / 200) % 2 == 0 ? "button BallButton9" : "button BallButton1");
                at(f + 4, "button BallConfirmButton");
                if (f % 100 >= 65) at(f + 7, "button BackButton");
                break;
            default: {
                const bool upgrade = (f / 10) % 2 == 0;
                // A tap is let go on the next frame, where the next tap would move it: one
                // every other frame. The panel shows from the frame after the tap that opens it.
                at(f + 1, "button SettingsButton");
                at(f + 3, upgrade ? "toggle UpgradeToggle" : "toggle OriginalToggle");
                at(f + 5, upgrade ? "toggle SpaceToggle" : "toggle EarthToggle");
                at(f + 7, "button SettingsCloseButton");
                at(f + 9, "button SoundButton");
                break;
            }
        }
    }
    return s;
}

// How many times the game scene has opened, as its log says.
int MenuVisits(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind("Ball material: ", 0) == 0;
    return n;
}

// The lines of a growing log, each with the moment this process first saw it (never before the
// game wrote it).
struct SeenLog {
    using Clock = std::chrono::steady_clock;
    std::filesystem::path path;
    std::streamoff offset = 0;
    std::string partial;
    std::vector<std::pair<Clock::time_point, std::string>> lines;

    void Poll() {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        in.seekg(offset);
        std::string chunk((std::istreambuf_iterator<char>(in)), {});
        offset += static_cast<std::streamoff>(chunk.size());
        const auto now = Clock::now();
        partial += chunk;
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
            lines.emplace_back(now, partial.substr(0, nl));
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : lines) n += l.second.rfind(prefix, 0) == 0;
        return n;
    }
};

// How long the threads that carry a save (the frame thread, which hands changes over at the end
// of its frame, and the store's writer) were held back by the machine, summed and sampled over
// time: waiting for a processor while able to run (their run-queue wait), or waiting for the
// disk (seen in the samples as "D", uninterruptible sleep: on a busy machine even a write to
// the page cache may be throttled). The store cannot keep its promise in time it is not given,
// so that time is added to it, and nothing else is.
struct HeldBack {
    using Clock = SeenLog::Clock;
    pid_t pid;
    std::string writerTask;  // the writer thread's /proc entry, once found
    long long diskNs = 0;    // in "D" at a sample: the time since the one before
    Clock::time_point last{};
    std::vector<std::pair<Clock::time_point, long long>> samples;

    static long long WaitedNs(const std::string& task) {
        std::ifstream in(task + "/schedstat");
        long long running = 0, waiting = -1;
        in >> running >> waiting;
        return waiting;
    }
    static bool OnDisk(const std::string& task) {
        std::ifstream in(task + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'D';
    }
    void Sample() {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
        if (writerTask.empty()) {
            std::error_code ec;
            for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
                std::ifstream comm(t.path() / "comm");
                std::string name;
                std::getline(comm, name);
                if (name == "tilt-prefs") writerTask = t.path().string();
            }
        }
        const std::string frameTask = tasks + std::to_string(pid);
        const long long frame = WaitedNs(frameTask);
        const long long writer = writerTask.empty() ? 0 : WaitedNs(writerTask);
        const auto now = Clock::now();
        if (last != Clock::time_point{} && (OnDisk(frameTask) || (!writerTask.empty() && OnDisk(writerTask))))
            diskNs += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
        last = now;
        if (frame >= 0 && writer >= 0) samples.emplace_back(now, frame + writer + diskNs);
    }
    // Whether the threads were given `budget` of time between `since` and `until`: a sample in
    // between by which the time passed, less the time they were held back, reaches it. (Time
    // held back after that moment does not count: the store had its chance by then.)
    bool Given(Clock::time_point since, Clock::time_point until, std::chrono::nanoseconds budget) const {
        if (samples.empty()) return until - since > budget;
        long long from = samples.front().second;
        for (const auto& [when, waited] : samples) {
            if (when <= since) {
                from = waited;
                continue;
            }
            if (when > until) break;
            if (std::chrono::nanoseconds(when - since) - std::chrono::nanoseconds(waited - from) > budget) return true;
        }
        return false;
    }
    // Held back from `since` until the last sample.
    std::chrono::nanoseconds Since(Clock::time_point since) const {
        if (samples.empty()) return {};
        long long from = samples.front().second;
        for (const auto& [when, waited] : samples) {
            if (when > since) break;
            from = waited;  // the last sample at or before `since`: the longer span
        }
        return std::chrono::nanoseconds(samples.back().second - from);
    }
};

// What a stored value may be after the kill: the value its last line seen in time set, or any
// value a later line set (a later change may have reached the file too). Empty when no line
// was seen in time. `valueOf` names the value a line sets, or nothing for other lines.
std::vector<std::string> Allowed(const SeenLog& log, const std::vector<bool>& inTime,
                                 const std::function<std::optional<std::string>(const std::string&)>& valueOf) {
    std::optional<size_t> last;
    for (size_t i = 0; i < log.lines.size(); ++i)
        if (inTime[i] && valueOf(log.lines[i].second)) last = i;
    std::vector<std::string> allowed;
    if (!last) return allowed;
    for (size_t i = *last; i < log.lines.size(); ++i)
        if (auto v = valueOf(log.lines[i].second)) allowed.push_back(*v);
    return allowed;
}

std::function<std::optional<std::string>(const std::string&)> After(const std::string& prefix) {
    return [prefix](const std::string& line) -> std::optional<std::string> {
        if (line.rfind(prefix, 0) != 0) return std::nullopt;
        return line.substr(prefix.size());
    };
}

std::function<std::optional<std::string>(const std::string&)> OneOf(std::map<std::string, std::string> values) {
    return [values](const std::string& line) -> std::optional<std::string> {
        auto it = values.find(line);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Faults, KilledAtRandomMomentsLosesNothingOlderThanAQuarterSecond) {
    auto dir = TempDir("kill");
    std::string script = WriteFile(dir / "games.txt", EndlessGames());
    std::mt19937 rng(12345);
    long best = 0, total = 0;
    int finishedSomething = 0, checkedGames = 0;
    std::map<std::string, int> checked;  // rounds in which each stored choice was checked
    const std::string finished = "Game finished: total score ";
    // Every choice a player makes, by the key it is stored under and the lines that say so.
    const std::vector<std::pair<std::string, std::function<std::optional<std::string>(const std::string&)>>> choices = {
        {"ballMaterial", After("Ball look chosen: ")},
        {"backgrounds", After("Background set chosen: ")},
        // The game scene's start also stores a mode, the one its level's board asks for: after
        // it either may be stored.
        {"active_game_mode",
         [](const std::string& line) -> std::optional<std::string> {
             if (line == "Original toggle clicked") return "0";
             if (line == "Upgrade toggle clicked") return "1";
             if (line.rfind("Ball material: ", 0) == 0) return "0 or 1";
             return std::nullopt;
         }},
        {"isSoundOn", OneOf({{"Sound switched off", "0"}, {"Sound switched on", "1"}})},
    };
    // How much longer than at first the game plays before its kill: doubled after a round in
    // which nothing could be checked (a machine so busy that no change had its 250 ms).
    int patience = 1;
    auto missing = [&] {
        if (checkedGames == 0) return true;
        for (const auto& choice : choices)
            if (choice.first != "active_game_mode" && checked[choice.first] == 0) return true;
        return false;
    };
    for (int round = 0; round < 8 || (missing() && round < 16); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int checksBefore = checkedGames + std::accumulate(checked.begin(), checked.end(), 0,
                                                                [](int n, const auto& c) { return n + c.second; });
        // The last round's log would count as this round's before the new game writes it.
        std::filesystem::remove(dir / "run.log");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string bin = GameBinary();
            std::string data = dir.string();
            setenv("ALSOFT_DRIVERS", "null", 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string log = (dir / "run.log").string();
            execl(bin.c_str(), bin.c_str(), "--headless", "--no-render", "--dt", "0.1", "--data-dir", data.c_str(),
                  "--input-script", script.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Let it play until it has finished 1 to 3 games (however fast this build runs), then
        // kill it at a random moment half a second to two seconds later.
        SeenLog log{dir / "run.log"};
        HeldBack held{pid};
        auto watch = [&] {
            log.Poll();
            held.Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        const int games = 1 + static_cast<int>(rng() % 3);
        const auto deadline = SeenLog::Clock::now() + std::chrono::seconds(60);
        while (log.Count(finished) < games && SeenLog::Clock::now() < deadline) watch();
        const auto killAt = SeenLog::Clock::now() + std::chrono::milliseconds((500 + rng() % 1500) * patience);
        while (SeenLog::Clock::now() < killAt) watch();
        held.Sample();
        kill(pid, SIGKILL);
        const auto killed = SeenLog::Clock::now();
        int st = 0;
        waitpid(pid, &st, 0);
        log.Poll();  // what it wrote in its last moments, seen only now

        auto p = PrefsOnDisk(dir / "tiltball.db");
        GameRun after = RunGame("--headless --no-render --frames 1 --data-dir " + dir.string());
        ASSERT_EQ(after.status, 0) << after.output;
        EXPECT_FALSE(after.Has("moved aside")) << after.output;
        long b = Num(p, "BestScore"), t = Num(p, "TotalScore");
        EXPECT_GE(b, best);
        EXPECT_GE(t, total);

        // Every game finished, every look chosen and every setting changed more than 250 ms
        // before the kill is stored, the 250 ms counted in time the game's threads were given
        // (a store that waits for its next batch, or for quit, fails here).
        std::vector<bool> inTime(log.lines.size());
        for (size_t i = 0; i < log.lines.size(); ++i) {
            const auto seen = log.lines[i].first;
            inTime[i] = held.Given(seen, killed, std::chrono::milliseconds(250));
        }
        long mustHaveTotal = -1;
        std::string whenFinished;
        for (size_t i = 0; i < log.lines.size(); ++i)
            if (inTime[i] && log.lines[i].second.rfind(finished, 0) == 0) {
                mustHaveTotal = std::stol(log.lines[i].second.substr(finished.size()));
                whenFinished = std::to_string((killed - log.lines[i].first) / std::chrono::milliseconds(1)) +
                               " ms before the kill, held back " +
                               std::to_string(held.Since(log.lines[i].first) / std::chrono::milliseconds(1)) + " ms";
            }
        if (mustHaveTotal >= 0) {
            ++checkedGames;
            EXPECT_GE(t, mustHaveTotal) << "finished " << whenFinished;
        }
        for (const auto& [key, valueOf] : choices) {
            const std::vector<std::string> allowed = Allowed(log, inTime, valueOf);
            if (allowed.empty() || std::find(allowed.begin(), allowed.end(), "0 or 1") != allowed.end()) continue;
            ++checked[key];
            std::string seenLines;  // the lines that set it, with when they were seen before the kill
            for (size_t i = 0; i < log.lines.size(); ++i)
                if (valueOf(log.lines[i].second))
                    seenLines += "\n  " + std::to_string((killed - log.lines[i].first) / std::chrono::milliseconds(1)) +
                                 " ms before, held back " +
                                 std::to_string(held.Since(log.lines[i].first) / std::chrono::milliseconds(1)) +
                                 " ms" + (inTime[i] ? "  " : "* ") + log.lines[i].second;
            EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), p[key]) != allowed.end())
                << key << ": stored " << p[key] << ", set last (before the kill's last 250 ms) to " << allowed.front()
                << "; set by (* not in time):" << seenLines;
        }
        const int checksAfter = checkedGames + std::accumulate(checked.begin(), checked.end(), 0,
                                                               [](int n, const auto& c) { return n + c.second; });
        if (checksAfter == checksBefore) patience = std::min(2 * patience, 8);
        finishedSomething += t > total;
        best = std::max(best, b);
        total = std::max(total, t);
    }
    EXPECT_GT(total, 0);  // games were really finished and stored along the way
    EXPECT_GT(finishedSomething, 0);
    EXPECT_GT(checkedGames, 0);
    // The mode can be checked only when the kill falls between a visit of the settings and the
    // next start of the game scene (about a third of the time), so it is not asked for.
    for (const auto& [key, valueOf] : choices) {
        if (key != "active_game_mode") {
            EXPECT_GT(checked[key], 0) << key << " was never checked";
        }
    }
}

// Writes a store file by hand.
void MakeDb(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

TEST(Faults, OddStoreFilesStartTheGameWithoutACrash) {
    std::string huge(200000, 'z');
    struct Case { std::string name, sql; bool movedAside; std::string expect; } cases[] = {
        // Another program's database: left as it is, our table added beside it.
        {"foreign", "CREATE TABLE notes(id INTEGER, body TEXT); INSERT INTO notes VALUES(1, 'keep me');", false,
         "[pref] platform_shape=platform_cylinder_shape"},
        // Our table with values of the wrong types, a NaN float, a huge text.
        {"wrong-types",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
         "INSERT INTO prefs VALUES('BestScore', 3, 'lots');"
         "INSERT INTO prefs VALUES('TotalScore', 1, 'x');"
         "INSERT INTO prefs VALUES('LevelRemaining', 2, NULL);"
         "INSERT INTO prefs VALUES('ballMaterial', 3, '" + huge + "');"
         "INSERT INTO prefs VALUES('backgrounds', 9, 'space_background');",
         false, "[dump] BestScoreText=0"},
    };
    for (const auto& c : cases) {
        auto dir = TempDir(c.name);
        MakeDb(dir / "tiltball.db", c.sql);
        std::string script = WriteFile(dir / "s.txt", "3 dump\n");
        GameRun r = RunGame("--headless --no-render --frames 5 --dump-prefs --data-dir " + dir.string() +
                            " --input-script " + script);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output.substr(0, 2000);
        EXPECT_EQ(r.Has("moved aside"), c.movedAside) << c.name;
        EXPECT_TRUE(r.Has(c.expect)) << c.name << "\n" << r.output.substr(0, 2000);
    }
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Faults, DamagedStoreFilesAreMovedAsideAndTheGameStartsFresh) {
    struct Case { std::string name; std::string bytes; bool damaged; } cases[] = {
        {"garbage", std::string(3000, 'x'), true},
        {"truncated", std::string("SQLite format 3\0", 16) + std::string(80, '\x01'), true},
        // What a first run on a full disk leaves: a fresh store, not damage.
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = TempDir(c.name);
        WriteFile(dir / "tiltball.db", c.bytes);
        GameRun r = RunGame("--headless --no-render --frames 3 --dump-prefs --pref-int BestScore=9 --data-dir " +
                            dir.string());
        EXPECT_EQ(r.status, 0) << r.output;
        // The damaged file is kept beside the new one, byte for byte, and the log names it.
        std::vector<std::filesystem::path> kept;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().starts_with("tiltball.db.corrupt-")) kept.push_back(e.path());
        if (c.damaged) {
            ASSERT_EQ(kept.size(), 1u) << r.output;
            EXPECT_EQ(ReadAll(kept[0]), c.bytes);
            EXPECT_TRUE(r.Has("moved aside to " + kept[0].string())) << r.output;
        } else {
            EXPECT_TRUE(kept.empty());
            EXPECT_FALSE(r.Has("moved aside")) << r.output;
        }
        // A fresh start: the defaults, and a store that keeps what is written to it.
        EXPECT_TRUE(r.Has("[pref] platform_shape=platform_cylinder_shape")) << r.output;
        GameRun again = RunGame("--headless --no-render --frames 1 --dump-prefs --data-dir " + dir.string());
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_FALSE(again.Has("moved aside")) << again.output;
        EXPECT_TRUE(again.Has("[pref] BestScore=9")) << again.output;
    }
}

TEST(Faults, MissingAssetsGiveMessagesNotACrash) {
    auto dir = TempDir("noassets");
    std::string script = WriteFile(dir / "s.txt", "5 button TapToPlayButton\n40 screenshot " +
                                                      (dir / "shot.png").string() + "\n60 dump\n");
    // The assets folder points at nothing.
    GameRun r = RunGame("--headless --frames 80 --data-dir " + dir.string() + " --input-script " + script,
                        "TILTBALL_ASSETS=" + (dir / "nothing").string());
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 3000);
    EXPECT_TRUE(r.Has("not found"));
    EXPECT_TRUE(r.Has("[dump] ScoreText=")) << r.output.substr(0, 3000);
}

TEST(Faults, ExtremeFrameTimesKeepTheGameRunning) {
    for (const char* dt : {"5", "0.0001", "0.3"}) {
        auto dir = TempDir(std::string("dt") + dt);
        std::string script = WriteFile(dir / "s.txt", "2 button TapToPlayButton\n30 dump\n");
        GameRun r = RunGame(std::string("--headless --no-render --frames 40 --dt ") + dt + " --data-dir " +
                            dir.string() + " --input-script " + script);
        EXPECT_EQ(r.status, 0) << dt << "\n" << r.output.substr(0, 2000);
        EXPECT_TRUE(r.Has("[dump] ")) << dt;  // still answering (the ball may well have fallen by then)
    }
}

}  // namespace

namespace {

TEST(Faults, ASecondCopyOnTheSameDataFolderIsRefused) {
    auto dir = TempDir("second-copy");
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        std::string bin = GameBinary();
        setenv("ALSOFT_DRIVERS", "null", 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(bin.c_str(), bin.c_str(), "--headless", "--no-render", "--data-dir", dir.c_str(),
              "--log", (dir / "first.log").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first copy has its values by the time it logs its first scene.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MenuVisits(dir / "first.log") < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    GameRun second = RunGame("--headless --no-render --frames 5 --dump-prefs --pref-int BestScore=1 --data-dir " +
                             dir.string());
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_EQ(second.status, 2) << second.output;
    EXPECT_TRUE(second.Has("another copy of the game is running with the data folder '" + dir.string() + "'"))
        << second.output;
    EXPECT_FALSE(second.Has("[pref] ")) << second.output;

    // Once the first copy is gone, the folder is free again (the lock went with the process).
    GameRun after = RunGame("--headless --no-render --frames 2 --dump-prefs --data-dir " + dir.string());
    EXPECT_EQ(after.status, 0) << after.output;
    EXPECT_TRUE(after.Has("[pref] platform_shape=platform_cylinder_shape")) << after.output;
    EXPECT_FALSE(after.Has("BestScore=1")) << after.output;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(Faults, GameServiceSettingsThatAreNotASmallFileAreNotRead) {
    auto dir = TempDir("services-cfg");
    const std::string cfg = (dir / "game_services.cfg").string();
    struct Case { const char* name; std::function<void()> make; const char* why; } cases[] = {
        {"a FIFO (would hang the start)", [&] { ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero (never ends)", [&] { std::filesystem::create_symlink("/dev/zero", cfg); },
         "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(cfg); }, "not a regular file"},
        {"64 KiB of text", [&] { WriteFile(cfg, std::string(64 * 1024, '#')); }, "64 KiB or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cfg);
        c.make();
        GameRun r = RunGame("--headless --no-render --frames 3 --data-dir " + dir.string());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(r.Has("Game services settings " + cfg + " cannot be read (" + c.why +
                          "); using the default leaderboards"))
            << r.output;
    }
    std::filesystem::remove_all(dir);
}

TEST(Faults, OddStoredValuesAndMissingFilesAreHandledAndExplained) {
    auto dir = TempDir("odd-values");
    std::string script = WriteFile(dir / "s.txt", "2 button TapToPlayButton\n6 dump\n8 screenshot " +
                                                      (dir / "no-such-folder" / "shot.png").string() + "\n");
    // Assets without their materials folder.
    auto assets = dir / "assets";
    std::filesystem::create_directories(assets);
    for (const auto& e : std::filesystem::directory_iterator(TILT_ASSET_DIR))
        if (e.path().filename() != "materials") std::filesystem::create_symlink(e.path(), assets / e.path().filename());
    GameRun r = RunGame("--headless --frames 10 --pref-int TotalScore=-2147480000 --pref-int GameHelperCount=2147483647"
                        " --data-dir " + (dir / "data").string() + " --input-script " + script,
                        "TILTBALL_ASSETS=" + assets.string());
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 3000);
    // A negative total counts as none for the level.
    EXPECT_TRUE(r.Has("[dump] CurrentLevelText=0\n")) << r.output.substr(0, 3000);
    EXPECT_TRUE(r.Has("[dump] NextLevelText=1\n")) << r.output.substr(0, 3000);
    // The log names the missing file, not a bad choice in the shop.
    EXPECT_TRUE(r.Has("could not be loaded (no " + assets.string() + "/materials/")) << r.output.substr(0, 3000);
    EXPECT_FALSE(r.Has("is not a shop look")) << r.output.substr(0, 3000);
    // A screenshot that cannot be written is said once.
    std::istringstream lines(r.output);
    int said = 0;
    for (std::string line; std::getline(lines, line);) said += line.find("shot.png") != std::string::npos;
    EXPECT_EQ(said, 1) << r.output.substr(0, 3000);
    std::filesystem::remove_all(dir);
}

}  // namespace
