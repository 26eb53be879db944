// The cost of playing games back before they reach the boards.
//
//   1. Verification CPU per minute of play: one recorded game played back by the verifier of
//      each build at hand, several times (the desktop tiltball-verify; the browser build's
//      web/replay.js under node when the site is built), CPU seconds of the playback process
//      divided by the game's minutes.
//   2. Games verified per second per core, for each build: a queue of pending games drained by
//      the workers; the games over the CPU time the workers and their playbacks used
//      (PostgreSQL's own apart).
//   3. From submission to verified at a steady rate (VERIFY_BENCH_RATES, default 100 a second)
//      for VERIFY_BENCH_SECONDS (default 10) while VERIFY_BENCH_WORKERS workers (default: one
//      for each CPU this process may run on) play the first build's games; p50 and p99 of
//      finished_at - submitted_at, and the queue left when the feeding stopped. When the
//      workers cannot keep up with the rate and no rates were given, the run is repeated at
//      80 % of the rate they did reach (up to three times): what these cores sustain.
//
// Without a built verifier the stand-in verifier of the tests plays (an instant "playback"),
// which measures what the queue and the service add; the output says which ran.
//   VERIFY_BENCH_REPLAY=FILE uses that desktop replay (else one game is recorded with the
//   built-in player); VERIFY_BENCH_WEB_REPLAY=FILE that browser replay (else one is recorded
//   under node at a screen's pace, about a minute, and kept beside the site for the next run,
//   named by the build's id); VERIFY_BENCH_GAMES (default 200) games for each drain.
#include <httplib.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoardsService.h"
#include "Database.h"
#include "ReplayHeader.h"
#include "Tokens.h"
#include "Verifiers.h"
#include "Worker.h"

namespace {
using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

std::string Shell(const std::string& cmd, bool check = true) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        if (pclose(p) != 0 && check) throw std::runtime_error("failed: " + cmd + "\n" + out);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

struct Cluster {
    std::string dir, conninfo;
    Cluster() {
        std::string t = (std::filesystem::temp_directory_path() / "tiltball-bench-pg-XXXXXX").string();
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
        dir = t;
        const std::string script = std::string(TILT_SOURCE_DIR) + "/server/local-db";
        Shell(script + " init " + dir + " 2>&1");
        Shell(script + " start " + dir + " 2>&1");
        conninfo = Shell(script + " conninfo " + dir);
    }
    ~Cluster() {
        Shell(std::string(TILT_SOURCE_DIR) + "/server/local-db stop " + dir + " 2>&1", false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Build {
    std::string name;  // "desktop", "browser", "stand-in"
    std::string id;
    std::vector<std::string> command;
    std::string replay;  // a replay of this build
};

// The builds at hand, each with a replay to play.
std::vector<Build> Builds(const std::string& dir) {
    std::vector<Build> out;
    const std::string verify = TILT_VERIFY_PATH;
    if (access(verify.c_str(), X_OK) == 0) {
        Build b{"desktop", Shell(verify + " --build-id", false), {verify}, ""};
        if (const char* r = std::getenv("VERIFY_BENCH_REPLAY")) {
            b.replay = ReadFile(r);
        } else {
            // One whole game of the built-in player (about a minute), recorded.
            const std::string file = dir + "/desktop.tbrp";
            Shell(std::string(TILT_APP_PATH) + " --headless --no-render --seed 8 --demo " + dir + "/demo --autopilot-skill 0.5 --frames 4000" +
                      " --data-dir " + dir + "/data --record " + file + " >/dev/null 2>&1",
                  false);
            b.replay = ReadFile(file);
        }
        if (!b.id.empty() && !b.replay.empty()) out.push_back(b);
        else std::printf("  (desktop: no replay could be recorded; skipped)\n");
    }
    const std::string site = std::string(TILT_SOURCE_DIR) + "/build/web/site";
    const std::string node = Shell("command -v node", false);
    const std::string web = std::string(TILT_SOURCE_DIR) + "/web/replay.js";
    if (!node.empty() && std::filesystem::exists(web) && std::filesystem::exists(site + "/tiltball.wasm")) {
        Build b{"browser", Shell(node + " " + web + " --build-id", false), {node, web}, ""};
        if (const char* r = std::getenv("VERIFY_BENCH_WEB_REPLAY")) {
            b.replay = ReadFile(r);
        } else if (!b.id.empty()) {
            // The built-in player's game of the desktop's replay above (the same seed), recorded
            // in the browser build: a minute of real time, once for each build.
            const std::string kept = std::string(TILT_SOURCE_DIR) + "/build/web/bench-game-" + b.id + ".tbrp";
            b.replay = ReadFile(kept);
            if (b.replay.empty()) {
                std::printf("  (browser: recording a game of the built-in player under node, about a minute)\n");
                std::fflush(stdout);
                Shell(node + " " + TILT_SOURCE_DIR + "/bench/web_record.js " + site + " --autopilot 8 4000 | sed 's/^\\[record\\] //' | base64 -d > " +
                          kept + ".part && mv " + kept + ".part " + kept,
                      false);
                b.replay = ReadFile(kept);
            }
        }
        if (!b.id.empty() && boards::ReadReplayHeader(b.replay, nullptr)) out.push_back(b);
        else std::printf("  (browser: no browser replay could be recorded; skipped)\n");
    }
    if (out.empty()) {
        std::printf("  no verifier built: the stand-in verifier plays (the service's and the queue's own cost)\n");
        std::string r = "TBRP";
        auto put = [&r](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(1, 2);
        r.push_back(10);
        r += "test-build";
        put(7200, 4), put(120000, 4), put(6000, 8), put(6000, 8), put(6000, 8), put(1, 4);
        out.push_back({"stand-in", "test-build", {TILT_FAKE_VERIFY_PATH}, r});
    }
    return out;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A pending game of `b` for every one of `n`, inserted straight into the queue (each its own
// hash, the same replay bytes).
void QueueGames(boards::Connection& c, const Build& b, int n, int from) {
    const auto h = boards::ReadReplayHeader(b.replay, nullptr);
    c.Query("INSERT INTO games (player_id, replay_hash, replay, build_id, frames, duration_ms, claimed_score, "
            "claimed_best, claimed_total, claimed_falls, state) SELECT (SELECT min(id) FROM players), "
            "sha256(int8send(g)), $1::bytea, $2, $3, $4, $5, $6, $7, $8, 'pending' FROM generate_series($9::bigint, "
            "$10::bigint) g",
            {boards::Param::Bytes(b.replay.data(), b.replay.size()), {b.id}, {std::to_string(h->frames)},
             {std::to_string(h->durationMs)}, {std::to_string(h->score)}, {std::to_string(h->best)},
             {std::to_string(h->total)}, {std::to_string(h->falls)}, {std::to_string(from)},
             {std::to_string(from + n - 1)}});
}

// CPUs this process may run on (taskset's share, not the machine's).
int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// Idle cores among the CPUs this process may run on, over `seconds` (what others on a shared
// machine leave free), from /proc/stat.
double IdleCores(double seconds) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    auto sample = [&set] {
        double total = 0, idle = 0;
        std::ifstream in("/proc/stat");
        std::string line;
        while (std::getline(in, line)) {
            int cpu = -1;
            if (std::sscanf(line.c_str(), "cpu%d ", &cpu) != 1 || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set)) continue;
            std::istringstream f(line.substr(line.find(' ')));
            double v[8] = {};
            for (double& x : v) f >> x;
            for (double x : v) total += x;
            idle += v[3] + v[4];
        }
        return std::make_pair(total, idle);
    };
    const auto a = sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const auto b = sample();
    const double dt = b.first - a.first;
    return dt > 0 ? CPU_COUNT(&set) * (b.second - a.second) / dt : 0;
}

std::vector<int> Rates(bool* given) {
    std::vector<int> out;
    const char* v = std::getenv("VERIFY_BENCH_RATES");
    *given = v && *v;
    std::stringstream in(*given ? v : "100");
    std::string item;
    while (std::getline(in, item, ','))
        if (std::atoi(item.c_str()) > 0) out.push_back(std::atoi(item.c_str()));
    if (out.empty()) out.push_back(100);
    return out;
}

// Asked on a connection of the bench's own: a psql process for each look would add its CPU to
// what the playbacks are measured by.
long long Count(boards::Connection& c, const std::string& where) {
    return c.Query("SELECT count(*) FROM games WHERE " + where, {}).Int(0, 0);
}

}  // namespace

int main() {
    const int cpus = UsableCpus();
    std::printf("bench_verify: games played back before they reach the boards (%d CPUs for this run of the machine's %u, "
                "load %s)\n",
                cpus, std::thread::hardware_concurrency(), Shell("cut -d' ' -f1-3 /proc/loadavg", false).c_str());
    std::string tmpl = (std::filesystem::temp_directory_path() / "tiltball-bench-verify-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string dir = tmpl;
    const std::vector<Build> builds = Builds(dir);
    const boards::VerifierLimits limits{120, 2048, 300};

    // 1. CPU per minute of play.
    for (const Build& b : builds) {
        const auto h = boards::ReadReplayHeader(b.replay, nullptr);
        if (!h) continue;
        const std::string file = dir + "/" + b.name + ".play";
        std::ofstream(file, std::ios::binary) << b.replay;
        std::vector<double> cpu;
        for (int i = 0; i < 5; ++i) {
            const boards::Playback p = boards::RunPlayback(b.command, file, limits);
            const boards::Verdict v = boards::Judge(p, {h->score, h->best, h->total, h->falls}, limits);
            if (v.kind != boards::Verdict::Verified) std::printf("  %s: the playback said: %s\n", b.name.c_str(), v.reason.c_str());
            cpu.push_back(p.cpuSeconds);
        }
        const double minutes = h->durationMs / 60000.0;
        std::printf("  %-8s build %s: a game of %.1f min (%u frames) costs %.3f s CPU to verify (median of 5): "
                    "%.3f CPU s per minute of play\n",
                    b.name.c_str(), b.id.c_str(), minutes, h->frames, Percentile(cpu, 0.5),
                    minutes > 0 ? Percentile(cpu, 0.5) / minutes : 0.0);
    }

    Cluster db;
    boards::Config config;
    config.port = 0;
    config.database = db.conninfo;
    config.addressLimit = 0;
    config.tokenLimit = 0;
    config.quiet = true;
    for (const Build& b : builds)
        config.verifiers.Add(b.id + "=" + b.command[0] + (b.command.size() > 1 ? " " + b.command[1] : ""), nullptr);
    boards::BoardsService service(config);
    const int port = service.Start();
    service.WaitReady(30);
    httplib::Client cli("127.0.0.1", port);
    const std::string token = nlohmann::json::parse(cli.Post("/v1/players", "{}", "application/json")->body)["token"];

    boards::WorkerOptions wo;
    wo.database = db.conninfo;
    wo.verifiers = config.verifiers;
    wo.limits = limits;
    wo.boards = config.boards;
    wo.idleMs = 5;
    const int games = EnvInt("VERIFY_BENCH_GAMES", 200);
    const int drainers = 2;
    boards::Connection feed(db.conninfo, {});
    int next = 1;  // numbers the games queued straight, each its own hash

    // 2. Games verified per second per core, for each build.
    for (const Build& b : builds) {
        const int n = b.name == "browser" ? std::max(10, games / 4) : games;  // a browser game costs more
        QueueGames(feed, b, n, next);
        next += n;
        const long long verified0 = Count(feed, "state = 'verified'");
        const double self0 = CpuSeconds(RUSAGE_SELF), kids0 = CpuSeconds(RUSAGE_CHILDREN);
        const auto t0 = Clock::now();
        boards::Workers w(wo);
        w.Start(drainers);
        while (Count(feed, "state = 'pending'") != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        w.Stop();
        const double cpu = (CpuSeconds(RUSAGE_SELF) - self0) + (CpuSeconds(RUSAGE_CHILDREN) - kids0);
        std::printf("  drain (%s): %d games by %d workers in %.2f s: %.1f games/s, %.3f CPU s a game (workers and "
                    "playbacks): %.1f games/s per core; %lld verified, %lld rejected\n",
                    b.name.c_str(), n, drainers, wall, n / wall, cpu / n, n / cpu, Count(feed, "state = 'verified'") - verified0,
                    Count(feed, "state = 'rejected'"));
    }

    // 3. Submission to verified at a steady rate, over HTTP for the stand-in, else straight into
    //    the queue (a real replay changed is no replay: the copies go in as rows of their own).
    const Build& b = builds.front();
    const bool standIn = b.name == "stand-in";
    const int seconds = EnvInt("VERIFY_BENCH_SECONDS", 10);
    const int workers = EnvInt("VERIFY_BENCH_WORKERS", cpus);
    bool ratesGiven = false;
    std::vector<int> rates = Rates(&ratesGiven);
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const int rate = rates[k];
        std::printf("  (%.1f of the %d CPUs idle just before: what the machine's other work left)\n", IdleCores(2), cpus);
        const long long first = feed.Query("SELECT coalesce(max(id), 0) FROM games", {}).Int(0, 0) + 1;
        boards::Workers w(wo);
        w.Start(workers);
        const double self0 = CpuSeconds(RUSAGE_SELF), kids0 = CpuSeconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        int sent = 0, refused = 0;
        for (int i = 0; i < rate * seconds; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / rate));
            if (standIn) {
                // Each its own game: a different body after the header.
                const std::string replay = b.replay + " n=" + std::to_string(next++);
                auto r = cli.Post("/v1/games", {{"Authorization", "Bearer " + token}}, replay, "application/octet-stream");
                (r && r->status == 202) ? ++sent : ++refused;
            } else {
                QueueGames(feed, b, 1, next++);
                ++sent;
            }
        }
        const double sendWall = std::chrono::duration<double>(Clock::now() - start).count();
        const std::string range = "id >= " + std::to_string(first);
        const long long left = Count(feed, range + " AND state = 'pending'");
        while (Count(feed, range + " AND state = 'pending'") != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = (CpuSeconds(RUSAGE_SELF) - self0) + (CpuSeconds(RUSAGE_CHILDREN) - kids0);
        w.Stop();
        const std::string lat = feed.Query(
            "SELECT round(1000 * percentile_cont(0.5) WITHIN GROUP (ORDER BY extract(epoch FROM finished_at - "
            "submitted_at)))::text || ' ' || round(1000 * percentile_cont(0.99) WITHIN GROUP (ORDER BY extract(epoch "
            "FROM finished_at - submitted_at)))::text || ' ' || round(percentile_cont(0.5) WITHIN GROUP (ORDER BY "
            "cpu_ms))::text FROM games WHERE finished_at IS NOT NULL AND " + range, {}).Text(0, 0);
        std::istringstream parts(lat);
        std::string p50, p99, playbackMs;
        parts >> p50 >> p99 >> playbackMs;
        const double reached = sent / wall;
        std::printf("  %d submissions/s for %d s (%s, %d sent, %d refused, sending took %.1f s), %d workers: %lld still "
                    "pending when the feeding stopped, all verified after %.1f s (%.1f games/s, %.3f CPU s a game, "
                    "playback %s ms CPU at the median, %.1f cores busy with workers and playbacks): submission to verified p50 %s ms, p99 %s ms\n",
                    rate, seconds, standIn ? "over HTTP" : "into the queue", sent, refused, sendWall, workers, left, wall,
                    reached, sent ? cpu / sent : 0.0, playbackMs.c_str(), cpu / wall, p50.c_str(), p99.c_str());
        std::fflush(stdout);
        // The workers fell behind: once more at a rate they did keep up with, unless told the rates.
        if (!ratesGiven && k + 1 == rates.size() && left > rate && rates.size() < 4) {
            const int sustained = std::max(1, static_cast<int>(0.8 * reached));
            std::printf("  %d workers fell behind at %d a second; again at %d a second:\n", workers, rate, sustained);
            rates.push_back(sustained);
        }
    }
    service.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
