// The leaderboard service under load, on loopback: many players sign in, then for a fixed time
// keep submitting games (replays of about 2 KB) and reading the boards (their best and their own
// place), each from a client of its own with a kept-alive connection. Reports throughput and
// the 50th and 99th percentile of each kind of request, and, to show where the time goes, the
// same submission statement run straight on PostgreSQL (no HTTP) and an HTTP request that does
// not touch the database.
//
// The database is a cluster of its own in a temp folder (server/local-db), with the default
// durability (fsync on, synchronous commit): what the service would run on.
//
// Bounded: BOARDS_BENCH_SECONDS (default 8) of mixed load, BOARDS_BENCH_CLIENTS (default 64)
// clients, BOARDS_BENCH_PLAYERS (default 5000) players; BOARDS_BENCH_CONNECTIONS (default 64)
// database connections.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BoardsService.h"
#include "Database.h"
#include "Tokens.h"

namespace {
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// An unset or empty variable gives the fallback. Anything else goes through atoi and is raised to
// at least 1, so "0" or "abc" gives 1, not the fallback. Callers rely on that: counts are never
// zero, and the modulo by the number of players is valid.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// Captures standard output alone; callers that want error text in the exception append 2>&1 to the
// command. Trailing newlines are dropped so that a one-line answer can be used as a value.
std::string Shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // pclose waits for the command to end, so a start or stop is over once Shell returns.
        if (pclose(p) != 0) throw std::runtime_error("failed: " + cmd + "\n" + out);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Owns a throwaway PostgreSQL cluster: the constructor creates and starts it, the destructor stops
// it and deletes its folder. Whatever uses conninfo has to be gone before this object is.
struct Cluster {
    std::string dir, conninfo;
    Cluster() {
        std::string t = (std::filesystem::temp_directory_path() / "tiltball-bench-pg-XXXXXX").string();
        // mkdtemp creates the folder and writes the chosen name over the X's in place, which is
        // why t is a mutable string and is copied to dir afterwards.
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
        dir = t;
        const std::string script = std::string(TILT_SOURCE_DIR) + "/server/local-db";
        Shell(script + " init " + dir + " 2>&1");
        Shell(script + " start " + dir + " 2>&1");
        // No 2>&1 here, unlike the other two calls: a warning mixed into the output would become
        // part of the connection string.
        conninfo = Shell(script + " conninfo " + dir);
    }
    // An exception leaving a destructor would end the program, so a failed stop is swallowed and
    // the folder is removed regardless, with the error_code overload that reports instead of
    // throwing.
    ~Cluster() {
        try {
            Shell(std::string(TILT_SOURCE_DIR) + "/server/local-db stop " + dir + " 2>&1");
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Collects the timings of many threads. Add takes the lock, Percentile does not, so percentiles
// may be read only after the threads that add have been joined.
struct Latencies {
    std::mutex m;
    std::vector<double> ms;
    void Add(const std::vector<double>& v) {
        std::lock_guard lock(m);
        ms.insert(ms.end(), v.begin(), v.end());
    }
    // Sorts the samples in place and picks index p * n rounded down: with 4 samples, p = 0.50
    // gives index 2, the third smallest. The min keeps p = 1 inside the vector, and no samples
    // give 0.
    double Percentile(double p) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
    }
};

// A replay's fixed header claiming `score` over a minute, then a body of its own.
std::string GameReplay(long long score, int client, long long n) {
    std::string r = "TBRP";
    // Appends the low `bytes` bytes of v, lowest first, whatever the machine's byte order:
    // put(3600, 4) appends 10 0E 00 00 in hex.
    auto put = [&r](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(1, 2);
    r.push_back(5);
    r += "bench";
    // Keeps the claim within 0 to 9999, so a client's growing best wraps: 10012 is sent as 12.
    score %= 10000;
    put(3600, 4), put(60000, 4), put(static_cast<std::uint64_t>(score), 8), put(static_cast<std::uint64_t>(score), 8);
    put(static_cast<std::uint64_t>(score), 8), put(1, 4);
    // The header comes to 48 bytes and the filler to 2000. The client number and its running count
    // at the end make each body of a run different, even when two claim the same score.
    return r + std::string(2000, 'f') + std::to_string(client) + ":" + std::to_string(n);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The rate counts failed requests too, since their timings are recorded like the others. The
// latencies are not const because Percentile sorts them.
void Report(benchmark::State& state, const char* what, Latencies& l, double seconds, int failures) {
    const double n = static_cast<double>(l.ms.size());
    const double p50 = l.Percentile(0.50), p99 = l.Percentile(0.99);
    std::printf("  %-24s %8.0f requests  %8.0f /s   p50 %6.2f ms   p99 %6.2f ms   failed %d\n", what, n, n / seconds,
                p50, p99, failures);
    const std::string w = what;
    state.counters[w + "_per_s"] = n / seconds;
    state.counters[w + "_p50_ms"] = p50;
    state.counters[w + "_p99_ms"] = p99;
}

// Runs its phases in a fixed order: start cluster and service, sign players up, mixed load, HTTP
// alone, statement alone. Sign-up fills the tokens that the mixed load and the database phase draw
// from, and the figures are printed once the service has stopped.
void BM_BoardsUnderLoad(benchmark::State& state) {
    const int seconds = EnvInt("BOARDS_BENCH_SECONDS", 8);
    const int clients = EnvInt("BOARDS_BENCH_CLIENTS", 64);
    const int players = EnvInt("BOARDS_BENCH_PLAYERS", 5000);
    for (auto _ : state) {
        // Declared before the service so that it is destroyed after it, on the early return as
        // well: the database outlives its user.
        Cluster cluster;
        boards::Config config;
        config.port = 0;
        config.database = cluster.conninfo;
        // Eight more threads than load clients: 64 clients give 72.
        config.threads = clients + 8;
        config.connections = EnvInt("BOARDS_BENCH_CONNECTIONS", 64);
        config.addressLimit = 0;  // every client is 127.0.0.1
        config.tokenLimit = 0;
        config.signUpLimit = 0;
        config.addressConnections = 4 * clients + 64;
        config.quiet = true;
        boards::BoardsService service(config);
        // The configured port is 0, so the clients must use the number returned here.
        const int port = service.Start();
        if (!service.WaitReady(30)) {
            state.SkipWithError("the service did not get ready");
            return;
        }
        std::printf("tiltball-boards on loopback: %d clients, %d players, %d s of mixed load, %d database connections\n",
                    clients, players, seconds, config.connections);

        // Sign-ups.
        std::vector<std::string> tokens(static_cast<std::size_t>(players));
        Latencies signups;
        // next hands out player indexes: each thread takes one per round and leaves when it gets
        // one past the end. No index is given twice, so threads write different elements of tokens
        // without a lock.
        std::atomic<int> next{0}, failedSignups{0};
        auto t0 = Clock::now();
        {
            std::vector<std::thread> ts;
            for (int c = 0; c < clients; ++c)
                ts.emplace_back([&] {
                    httplib::Client cli("127.0.0.1", port);
                    cli.set_keep_alive(true);
                    // Turns off Nagle's algorithm, which could hold back small writes and add
                    // waiting time to the measured latency.
                    cli.set_tcp_nodelay(true);
                    std::vector<double> mine;
                    for (int i; (i = next++) < players;) {
                        const auto s = Clock::now();
                        auto r = cli.Post("/v1/players", "{}", "application/json");
                        mine.push_back(Ms(Clock::now() - s));
                        // r is empty when no HTTP response arrived at all; the message then comes
                        // from r.error() instead of the status and body. The counter's old value
                        // lets just the first failure print.
                        if (!r || r->status != 201) {
                            if (failedSignups++ == 0)
                                std::printf("  first failed sign-up: %s\n",
                                            r ? (std::to_string(r->status) + " " + r->body).c_str()
                                              : httplib::to_string(r.error()).c_str());
                            // The player's token stays empty, and the mixed load passes over such
                            // players.
                            continue;
                        }
                        tokens[static_cast<std::size_t>(i)] = json::parse(r->body)["token"];
                    }
                    // Merged once at the thread's end, so waiting for the lock never falls inside
                    // a timed request.
                    signups.Add(mine);
                });
            for (auto& t : ts) t.join();
        }
        const double signupSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

        // Mixed load: 8 in 10 requests submit (best or total), 1 reads the top 10, 1 the
        // player's own place.
        Latencies submits, tops, mes;
        std::atomic<int> failedSubmits{0}, failedReads{0};
        std::atomic<bool> stop{false};
        t0 = Clock::now();
        {
            std::vector<std::thread> ts;
            for (int c = 0; c < clients; ++c)
                ts.emplace_back([&, c] {
                    httplib::Client cli("127.0.0.1", port);
                    cli.set_keep_alive(true);
                    cli.set_tcp_nodelay(true);
                    // Seeding by client number gives each client its own repeatable sequence of
                    // choices; one shared seed would make them all pick the same players in step.
                    std::mt19937 rng(static_cast<unsigned>(c));
                    std::vector<double> s, t, m;
                    // Private to this client, so two clients can claim unrelated scores for the
                    // same player. Within one client a player's claim grows by 1 to 50 per game,
                    // before the wrap in GameReplay.
                    std::vector<long long> best(tokens.size(), 0);
                    long long sent = 0;
                    // Checked between requests, so one under way when stop is set still finishes
                    // and is counted. mixedSeconds is taken after the join and includes that tail.
                    while (!stop) {
                        const std::size_t p = rng() % tokens.size();
                        if (tokens[p].empty()) continue;
                        const httplib::Headers h{{"Authorization", "Bearer " + tokens[p]}};
                        const unsigned kind = rng() % 10;
                        // Taken before the branch, so a submission's time also covers building its
                        // replay text.
                        const auto start = Clock::now();
                        if (kind < 8) {
                            // A game: its replay, each one different (a build without a verifier
                            // here: the game is stored and kept aside, no playback).
                            best[p] += 1 + rng() % 50;
                            auto r = cli.Post("/v1/games", h, GameReplay(best[p], c, ++sent), "application/octet-stream");
                            s.push_back(Ms(Clock::now() - start));
                            if (!r || r->status != 202) {
                                if (failedSubmits++ == 0)
                                    std::printf("  first failed submission: %s\n",
                                                r ? (std::to_string(r->status) + " " + r->body).c_str()
                                                  : httplib::to_string(r.error()).c_str());
                            }
                        } else if (kind == 8) {
                            auto r = cli.Get("/v1/boards/tiltball.best_score?limit=10");
                            t.push_back(Ms(Clock::now() - start));
                            if (!r || r->status != 200) ++failedReads;
                        } else {
                            auto r = cli.Get("/v1/boards/tiltball.best_score/me?around=1", h);
                            m.push_back(Ms(Clock::now() - start));
                            if (!r || r->status != 200) ++failedReads;
                        }
                    }
                    submits.Add(s);
                    tops.Add(t);
                    mes.Add(m);
                });
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            stop = true;
            for (auto& t : ts) t.join();
        }
        const double mixedSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

        // Where the time goes: HTTP alone (a request that reads no database) ...
        Latencies httpOnly;
        {
            std::vector<std::thread> ts;
            const auto until = Clock::now() + std::chrono::seconds(2);
            for (int c = 0; c < clients; ++c)
                ts.emplace_back([&] {
                    httplib::Client cli("127.0.0.1", port);
                    cli.set_keep_alive(true);
                    cli.set_tcp_nodelay(true);
                    std::vector<double> mine;
                    while (Clock::now() < until) {
                        const auto s = Clock::now();
                        cli.Get("/v1/boards");
                        mine.push_back(Ms(Clock::now() - s));
                    }
                    httpOnly.Add(mine);
                });
            for (auto& t : ts) t.join();
        }
        // ... and the submission statement straight on PostgreSQL, as many connections as
        // the service has.
        Latencies dbOnly;
        {
            std::vector<std::thread> ts;
            const auto until = Clock::now() + std::chrono::seconds(2);
            // The service is still running at this point, but the load clients have been joined
            // and send it nothing more.
            boards::Database db(cluster.conninfo, {}, 1);
            const std::string boardId = db.Connect(false)
                                            ->Query("SELECT id FROM boards WHERE name = 'tiltball.best_score'", {})
                                            .Text(0, 0);
            for (int c = 0; c < config.connections; ++c)
                ts.emplace_back([&, c] {
                    auto conn = db.Connect(false);
                    // The offset keeps these sequences apart from the mixed load's, which are
                    // seeded from 0 upwards.
                    std::mt19937 rng(static_cast<unsigned>(1000 + c));
                    std::vector<double> mine;
                    while (Clock::now() < until) {
                        const auto& token = tokens[rng() % tokens.size()];
                        const boards::TokenHash hash = boards::HashToken(token);
                        // The clock starts after the token is hashed, so the time is that of the
                        // statement alone.
                        const auto s = Clock::now();
                        // Finds the player by token hash and inserts a score, or raises the stored
                        // one if the new one is higher: after 2050000, a draw of 2010000 changes
                        // nothing. Draws run from 2000000 to 2099999, above any claim GameReplay
                        // makes, so a player's first one here is a real write. Negating the
                        // sequence gives later scores a smaller tiebreak.
                        conn->Query(
                            "INSERT INTO scores (board_id, player_id, score, tiebreak) "
                            "SELECT $2::smallint, id, $3::integer, -nextval('score_order') FROM players WHERE token_hash = $1 "
                            "ON CONFLICT (board_id, player_id) DO UPDATE SET score = EXCLUDED.score, "
                            "tiebreak = EXCLUDED.tiebreak WHERE scores.score < EXCLUDED.score",
                            {boards::Param::Bytes(hash.data(), hash.size()), {boardId},
                             {std::to_string(2000000 + rng() % 100000)}});
                        mine.push_back(Ms(Clock::now() - s));
                    }
                    dbOnly.Add(mine);
                });
            for (auto& t : ts) t.join();
        }
        service.Stop();

        Report(state, "signup", signups, signupSeconds, failedSignups);
        Report(state, "submit", submits, mixedSeconds, failedSubmits);
        // failedReads counts both kinds of read together and is shown on this row; the next row
        // passes 0.
        Report(state, "top10", tops, mixedSeconds, failedReads);
        Report(state, "own_place", mes, mixedSeconds, 0);
        Report(state, "http_only", httpOnly, 2.0, 0);
        Report(state, "db_submit_only", dbOnly, 2.0, 0);
        std::fflush(stdout);
    }
}
// One iteration is a whole run with its own cluster, so the library must not repeat it to gather
// time. Real time is used because this thread mostly sleeps or waits in join, and its CPU time
// would say little.
BENCHMARK(BM_BoardsUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
