// The cost of playing games back before they reach the boards.
//
//   1. Verification CPU per minute of play: one recorded game played back by the verifier of
//      each build at hand, several times (the desktop tiltball-verify; the browser build's
//      web/replay.js under node when the site is built), CPU seconds of the playback process
//      divided by the game's minutes.
//   2. Games verified per second per core: a queue of pending games drained by the workers;
//      the games over the CPU time the workers and their playbacks used (PostgreSQL's own
//      apart: it is shown as the database's share).
//   3. From submission to verified at 100 submissions a second: games posted to the service
//      over HTTP for VERIFY_BENCH_SECONDS (default 10) while VERIFY_BENCH_WORKERS (default 8)
//      workers play them; p50 and p99 of finished_at - submitted_at.
//
// Without a built verifier the stand-in verifier of the tests plays (an instant "playback"),
// which measures what the queue and the service add; the output says which ran.
//   VERIFY_BENCH_REPLAY=FILE uses that replay (else one game is recorded with the built-in
//   player); VERIFY_BENCH_RATE (default 100), VERIFY_BENCH_GAMES (default 200).
#include <httplib.h>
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
    std::string Psql(const std::string& sql) const { return Shell("psql -X -q -A -t \"" + conninfo + "\" -c \"" + sql + "\""); }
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
            // One whole game of the built-in player, recorded.
            const std::string file = dir + "/desktop.tbrp";
            Shell(std::string(TILT_APP_PATH) + " --headless --no-render --seed 8 --demo " + dir + "/demo --autopilot-skill 0.5 --frames 40000" +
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
        if (const char* r = std::getenv("VERIFY_BENCH_WEB_REPLAY")) b.replay = ReadFile(r);
        if (!b.id.empty() && !b.replay.empty()) out.push_back(b);
        else std::printf("  (browser: no browser replay given in VERIFY_BENCH_WEB_REPLAY; skipped)\n");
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

}  // namespace

int main() {
    std::printf("bench_verify: games played back before they reach the boards (%u cores, load %s)\n",
                std::thread::hardware_concurrency(), Shell("cut -d' ' -f1-3 /proc/loadavg", false).c_str());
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

    // 2 and 3 on the first build at hand.
    const Build& b = builds.front();
    Cluster db;
    boards::Config config;
    config.port = 0;
    config.database = db.conninfo;
    config.addressLimit = 0;
    config.tokenLimit = 0;
    config.quiet = true;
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
    QueueGames(feed, b, games, 1);
    {
        const double self0 = CpuSeconds(RUSAGE_SELF), kids0 = CpuSeconds(RUSAGE_CHILDREN);
        const auto t0 = Clock::now();
        boards::Workers w(wo);
        w.Start(drainers);
        while (db.Psql("SELECT count(*) FROM games WHERE state = 'pending'") != "0")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        w.Stop();
        const double cpu = (CpuSeconds(RUSAGE_SELF) - self0) + (CpuSeconds(RUSAGE_CHILDREN) - kids0);
        std::printf("  drain (%s): %d games by %d workers in %.2f s: %.1f games/s, %.3f CPU s a game (workers and "
                    "playbacks): %.1f games/s per core\n",
                    b.name.c_str(), games, drainers, wall, games / wall, cpu / games, games / cpu);
        std::printf("  verified %s, rejected %s\n", db.Psql("SELECT count(*) FROM games WHERE state = 'verified'").c_str(),
                    db.Psql("SELECT count(*) FROM games WHERE state = 'rejected'").c_str());
    }

    // 3. Submission to verified at a steady rate, over HTTP.
    const int rate = EnvInt("VERIFY_BENCH_RATE", 100);
    const int seconds = EnvInt("VERIFY_BENCH_SECONDS", 10);
    const int workers = EnvInt("VERIFY_BENCH_WORKERS", 8);
    {
        boards::Workers w(wo);
        w.Start(workers);
        const bool standIn = b.name == "stand-in";
        const auto start = Clock::now();
        int sent = 0, refused = 0;
        for (int i = 0; i < rate * seconds; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / rate));
            if (standIn) {
                // Each its own game: a different body after the header.
                const std::string replay = b.replay + " n=" + std::to_string(i);
                auto r = cli.Post("/v1/games", {{"Authorization", "Bearer " + token}}, replay, "application/octet-stream");
                (r && r->status == 202) ? ++sent : ++refused;
            } else {
                // A real replay cannot be changed and stay one: the copies go in straight.
                QueueGames(feed, b, 1, 100000 + i);
                ++sent;
            }
        }
        const double sendWall = std::chrono::duration<double>(Clock::now() - start).count();
        while (db.Psql("SELECT count(*) FROM games WHERE state = 'pending'") != "0")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w.Stop();
        const std::string lat = db.Psql(
            "SELECT round(1000 * percentile_cont(0.5) WITHIN GROUP (ORDER BY extract(epoch FROM finished_at - "
            "submitted_at)))::text || ' ' || round(1000 * percentile_cont(0.99) WITHIN GROUP (ORDER BY extract(epoch "
            "FROM finished_at - submitted_at)))::text FROM games WHERE submitted_at > now() - interval '10 minutes' "
            "AND finished_at IS NOT NULL AND replay_hash NOT IN (SELECT sha256(int8send(g)) FROM generate_series(1, " +
            std::to_string(games) + ") g)");
        std::printf("  %d submissions/s for %d s (%s, %d sent%s, %d refused, sending took %.1f s), %d workers: "
                    "submission to verified p50 %s ms, p99 %s ms\n",
                    rate, seconds, standIn ? "over HTTP" : "into the queue", sent, "", refused, sendWall, workers,
                    lat.substr(0, lat.find(' ')).c_str(), lat.substr(lat.find(' ') + 1).c_str());
    }
    service.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
