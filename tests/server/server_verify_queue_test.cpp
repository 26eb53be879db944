// Games through the queue: taken in, played back by workers (the stand-in verifier plays the
// game's part), and only what the playback computed reaches the boards, once, whatever happens
// to the workers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "BoardsFixture.h"
#include "BoardsProcess.h"
#include "Games.h"
#include "ReplayFiles.h"
#include "Tokens.h"
#include "Worker.h"

namespace boards_test {
namespace {
using boards_test::Gzip;

// The two board routes. BoardScore appends "/me?around=0" to them to ask for the token owner's own
// entry.
const std::string kBest = "/v1/boards/tiltball.best_score";

const std::string kTotal = "/v1/boards/tiltball.total_score";

// Both the worker pools and GamesConfig are built from these options, so workers and service know
// the same single build, "test-build". A failed registration is only recorded here, and the caller
// carries on with whatever was registered.
boards::WorkerOptions FakeWorkers() {
    boards::WorkerOptions o;
    o.database = Cluster().conninfo();
    std::string why;
    EXPECT_TRUE(o.verifiers.Add(std::string("test-build=") + TILT_FAKE_VERIFY_PATH, &why)) << why;
    o.limits = {2, 256, 20};
    o.boards = boards::Config().boards;
    o.leaseSeconds = 2;
    o.idleMs = 20;
    return o;
}

// Waits (up to a minute: a loaded machine) until `done` holds.
template <typename F>
bool Eventually(F done) {
    // A steady clock keeps the deadline right when the system time is changed. The deadline is
    // looked at only after `done` has failed, so `done` runs at least once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What came back from a submission. The status is -1 when there was no HTTP answer, and then the
// body is null. Looking up a field in a body that is not a JSON object throws, so check the status
// first.
struct Submitted {
    int status;
    json body;
};

// The service with the stand-in verifier registered (its workers are the test's to start).
boards::Config GamesConfig() {
    boards::Config c = TestConfig();
    // Only the verifiers are taken over; the lease, limits and idle time stay with the workers.
    c.verifiers = FakeWorkers().verifiers;
    c.operatorToken = "operator-token-for-the-tests";
    return c;
}

// State and Settled have no port of their own, so a test must set this before calling them. The
// test with two service copies leaves it alone and passes ports explicitly.
int gPort = 0;  // the service the helpers below talk to

// Port 0 stands for gPort. A client is made for each call, so threads can submit side by side
// without sharing a connection.
Submitted Submit(const std::string& token, const std::string& replay, const httplib::Headers& extra = {},
                 int port = 0) {
    httplib::Client cli("127.0.0.1", port ? port : gPort);
    cli.set_read_timeout(20);
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    // The headers are a multimap: an extra header is added beside the ones already there and does
    // not replace one of the same name.
    h.insert(extra.begin(), extra.end());
    auto r = cli.Post("/v1/games", h, replay, "application/octet-stream");
    if (!r) return {-1, json()};
    // Parsing is told not to throw, so an answer that is not JSON still hands its status to the
    // caller.
    return {r->status, json::parse(r->body, nullptr, false)};
}

// The HTTP status is dropped; for a refused request the result is the error body, which the tests
// read through its "error" field.
json State(const std::string& token, long long id) {
    return Call(gPort, "GET", "/v1/games/" + std::to_string(id), token).body;
}

// Returns the last state seen. A game still waiting after the minute gives "pending", and an
// answer with no state gives "" at once, so either shows up in the caller's comparison and does
// not hang the test.
std::string Settled(const std::string& token, long long id) {
    std::string state;
    Eventually([&] {
        state = State(token, id).value("state", "");
        return state != "pending";
    });
    return state;
}

// The score comes back as text so that "none", for a player without an entry, can be compared in
// the same way as a number.
std::string BoardScore(int port, const std::string& board, const std::string& token) {
    const Answer a = Call(port, "GET", board + "/me?around=0", token);
    return a.body.contains("entry") && a.body["entry"].is_object() ? std::to_string(a.body["entry"].value("score", -1))
                                                                    : "none";
}

// The order matters: the queue counts further down add up the games sent before them, and the
// totals build on the earlier verified scores. A game added in the middle changes these numbers.
TEST(VerifyQueue, OnlyPlayedBackScoresReachTheBoardsEachWithItsReason) {
    Running s(GamesConfig());
    gPort = s.port;
    boards::Workers workers(FakeWorkers());
    workers.Start(2);
    const std::string ann = SignUp(s.port, "Ann"), bea = SignUp(s.port, "Bea");
    ReplayClaims honest;  // 3000 in a minute, best 3000, total 5000
    const struct {
        const char* what;
        std::string replay;
        const char* state;
        const char* reason;
    } cases[] = {
        {"an honest game", MakeReplay(honest), "verified", ""},
        {"a larger claimed score", MakeReplay({.score = 4000, .best = 4000, .total = 6000}, "score=3000 best=3000 total=5000"),
         "rejected", "claimed 4000, computed 3000"},
        {"a larger claimed best", MakeReplay({.best = 9000}, "best=3000"), "rejected", "claimed best 9000, computed 3000"},
        {"an edited input", MakeReplay({.score = 2000, .best = 3000}, "diverge=12"), "rejected", "diverged at second 12"},
        {"a body the playback cannot read", MakeReplay({.score = 2500}, "garbage"), "rejected", "not a valid replay"},
        {"an unknown build", MakeReplay({.build = "other-build"}), "unverified", "no verifier for build other-build"},
        {"a score no minute can earn", MakeReplay({.score = 100000, .best = 100000, .total = 100000}), "rejected",
         "more than the 16501"},
        {"a trillion", MakeReplay({.score = 1000000000000, .best = 1000000000000, .total = 1000000000000}), "rejected",
         "outside 0 to 2147483647"},
        {"a hanging playback", MakeReplay({.score = 2100}, "spin"), "rejected", "CPU time"},
    };
    for (const auto& c : cases) {
        const Submitted sub = Submit(ann, c.replay);
        // Even the games that end up rejected are answered with 202, since the verdict comes
        // later. The check is fatal because the id is read from this body next.
        ASSERT_EQ(sub.status, 202) << c.what << ": " << sub.body.dump();
        // The fallback is a long long so that the id is read at that width and not as an int.
        const long long id = sub.body.value("game", 0LL);
        EXPECT_EQ(Settled(ann, id), c.state) << c.what;
        const json g = State(ann, id);
        EXPECT_NE(g.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << g.dump();
        // Another player cannot see it.
        EXPECT_EQ(State(bea, id).value("error", ""), "no such game") << c.what;
    }
    // Garbage is refused outright, with why.
    const Submitted junk = Submit(ann, "GIF89a....");
    // Junk is turned down in the request itself and never becomes a game, so it is not among the
    // seven rejected ones counted below.
    EXPECT_EQ(junk.status, 400);
    EXPECT_EQ(junk.body.value("error", ""), "not a replay: not a replay (no TBRP mark)");
    // The route's own refusals.
    const std::string honestBytes = MakeReplay(honest);
    // Each request is a function, so it is sent only when the loop reaches its row. Another
    // player's game and one that does not exist get the same answer, which keeps ids from
    // revealing anything. The wrong operator token is the right one plus "!", so a comparison of
    // the beginning alone would fail this test.
    const struct {
        const char* what;
        int status;
        const char* error;
        std::function<Answer()> ask;
    } refusals[] = {
        {"a game without a token", 401, "no token", [&] { return Call(s.port, "POST", "/v1/games", "", honestBytes); }},
        {"a game with an unknown token", 401, "unknown token",
         [&] { return Call(s.port, "POST", "/v1/games", boards::NewToken(), honestBytes); }},
        {"a game over 4 MiB", 413, "larger than 4 MiB",
         [&] { return Call(s.port, "POST", "/v1/games", ann, honestBytes + std::string(4u << 20, 'x')); }},
        {"another player's game", 404, "no such game", [&] { return Call(s.port, "GET", "/v1/games/1", bea); }},
        {"a game id that is no number", 404, "no such game", [&] { return Call(s.port, "GET", "/v1/games/1x", ann); }},
        {"a game that does not exist", 404, "no such game",
         [&] { return Call(s.port, "GET", "/v1/games/999999999999", ann); }},
        {"a game's state without a token", 401, "no token", [&] { return Call(s.port, "GET", "/v1/games/1"); }},
        {"the queue without the operator token", 401, "operator token",
         [&] { return Call(s.port, "GET", "/v1/admin/queue", ann); }},
        {"the queue with a wrong operator token", 401, "operator token",
         [&] { return Call(s.port, "GET", "/v1/admin/queue", "", "", "Bearer operator-token-for-the-tests!"); }},
    };
    for (const auto& r : refusals) {
        const Answer a = r.ask();
        EXPECT_EQ(a.status, r.status) << r.what << ": " << a.raw;
        EXPECT_NE(a.body.value("error", "").find(r.error), std::string::npos) << r.what << ": " << a.raw;
    }
    // A body said to be gzip that is not: refused, and nothing queued.
    EXPECT_EQ(Submit(ann, honestBytes, {{"Content-Encoding", "gzip"}}).status, 400);
    // A gzip body is inflated (up to the replay's cap): a real one is taken, a bomb is not.
    const Submitted packed = Submit(ann, Gzip(MakeReplay({.score = 1500, .best = 3000, .total = 6500})),
                                    {{"Content-Encoding", "gzip"}});
    EXPECT_EQ(packed.status, 202) << packed.body.dump();
    EXPECT_EQ(Settled(ann, packed.body.value("game", 0LL)), "verified");
    const Submitted bomb = Submit(ann, Gzip(MakeReplay({}) + std::string(8u << 20, '\0')), {{"Content-Encoding", "gzip"}});
    // The 8 MiB of zeros shrink to very little when packed, so the refusal has to come from the
    // inflated size and not from the bytes sent.
    EXPECT_EQ(bomb.status, 413) << bomb.body.dump();
    const Answer queue = Call(s.port, "GET", "/v1/admin/queue", "", "", "Bearer operator-token-for-the-tests");
    EXPECT_EQ(queue.status, 200) << queue.raw;
    // Nothing is pending because the test waited for each accepted game. The fallback of -1 makes
    // an absent count fail here instead of passing as 0.
    EXPECT_EQ(queue.body.value("pending", -1), 0) << queue.raw;
    // Two verified: the honest game and the gzip one. Of the nine cases in the table, seven are
    // rejected and one is unverified.
    EXPECT_EQ(queue.body.value("verified", -1), 2) << queue.raw;
    EXPECT_EQ(queue.body.value("rejected", -1), 7) << queue.raw;
    EXPECT_EQ(queue.body.value("unverified", -1), 1) << queue.raw;
    // Only the honest games are on the boards, with what the playback computed.
    EXPECT_EQ(BoardScore(s.port, kBest, ann), "3000");
    // The board adds up verified scores, 3000 + 1500 = 4500, and ignores the claimed totals of
    // 5000 and 6500.
    EXPECT_EQ(BoardScore(s.port, kTotal, ann), "4500");

    // The same game sent again is the same game, counted once; from another player it is refused.
    const Submitted again = Submit(ann, MakeReplay(honest));
    EXPECT_EQ(again.status, 202);
    // The answer to the repeat already carries the verdict, so there is nothing to wait for.
    EXPECT_EQ(again.body.value("state", ""), "verified");
    EXPECT_EQ(Submit(bea, MakeReplay(honest)).status, 409);
    // A second, smaller game: the best stays, the total adds it.
    const Submitted second = Submit(ann, MakeReplay({.score = 2000, .best = 3000, .total = 7000}));
    EXPECT_EQ(Settled(ann, second.body.value("game", 0LL)), "verified");
    EXPECT_EQ(BoardScore(s.port, kBest, ann), "3000");
    // 4500 + 2000 = 6500; had the repeated game counted again, this would be 9500.
    EXPECT_EQ(BoardScore(s.port, kTotal, ann), "6500");
    EXPECT_EQ(BoardScore(s.port, kBest, bea), "none");
    workers.Stop();

    // Read straight from the table, past the service. The count has no filter, so rejected games
    // from elsewhere in the same database would add to it.
    EXPECT_EQ(Cluster().Psql("SELECT count(*) FROM games WHERE state = 'rejected'"), "7");
}

// A worker process of its own (tiltball-boards --worker-only), killed at will.
class WorkerProcess {
public:
    // Forks and turns the child into the worker program; `extra` is one more command-line
    // argument. If the fork fails, pid_ is -1 and Kill does nothing.
    explicit WorkerProcess(const std::string& extra = "") {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string verifier = std::string("test-build=") + TILT_FAKE_VERIFY_PATH;
            std::vector<std::string> args{TILT_BOARDS_PATH, "--worker-only", "--db", Cluster().conninfo(), "--quiet",
                                          "--verifier", verifier, "--lease-seconds", "2"};
            // This has to come before the pointers are taken: growing the vector may move the
            // strings and leave argv pointing at freed memory.
            if (!extra.empty()) args.push_back(extra);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output the
            // child inherited from the test process.
            _exit(127);
        }
    }
    ~WorkerProcess() { Kill(SIGTERM); }
    void Kill(int sig) {
        // A pid of -1 would make kill signal every process it may reach, and 0 the whole process
        // group, so neither may get through.
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int st = 0;
        // Waiting reaps the child, so the worker is really gone when Kill returns. Clearing pid_
        // afterwards makes a later call, such as the destructor's, do nothing.
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(VerifyQueue, AGameOfAWorkerKilledMidPlaybackIsFinishedOnceByAnother) {
    Running s(GamesConfig());
    gPort = s.port;
    const std::string token = SignUp(s.port, "Cat");
    auto first = std::make_unique<WorkerProcess>();
    // A playback of 3 s: long enough to kill its worker in the middle.
    const Submitted sub = Submit(token, MakeReplay({.score = 1234, .best = 1234, .total = 1234}, "sleep=3000"));
    ASSERT_EQ(sub.status, 202) << sub.body.dump();
    const std::string id = std::to_string(sub.body.value("game", 0LL));
    // The kill must come after the game has been claimed; before that, the second worker would be
    // the first to take it and attempts would be 1.
    ASSERT_TRUE(Eventually([&] { return Cluster().Psql("SELECT lease_owner IS NOT NULL FROM games WHERE id = " + id) == "t"; }));
    // SIGKILL cannot be caught, so the worker has no chance to hand its lease back.
    first->Kill(SIGKILL);
    EXPECT_EQ(Cluster().Psql("SELECT state FROM games WHERE id = " + id), "pending");
    // Another worker takes it once the dead one's lease has run out.
    WorkerProcess second;
    // The wait covers the rest of the 2 s lease and a fresh 3 s playback, well within Settled's
    // minute.
    EXPECT_EQ(Settled(token, std::stoll(id)), "verified");
    // One attempt for the killed worker and one for its successor.
    EXPECT_EQ(Cluster().Psql("SELECT attempts FROM games WHERE id = " + id), "2");
    // A game counted for both attempts would show 2468.
    EXPECT_EQ(BoardScore(s.port, kTotal, token), "1234");
    EXPECT_EQ(BoardScore(s.port, kBest, token), "1234");
}

// The services and workers are separate processes that meet only in the database. The workers are
// declared after the copies, so they are stopped first.
TEST(VerifyQueue, TwoServiceCopiesAndThreeWorkersVerifyEveryGameOnce) {
    const std::string verifier = std::string("test-build=") + TILT_FAKE_VERIFY_PATH;
    std::vector<std::unique_ptr<BoardsProcess>> copies;
    for (int i = 0; i < 2; ++i)
        copies.push_back(std::make_unique<BoardsProcess>(
            Cluster().conninfo(), 0,
            std::vector<std::string>{"--address-limit", "0", "--token-limit", "0", "--verifier", verifier}));
    std::vector<std::unique_ptr<WorkerProcess>> workers;
    for (int i = 0; i < 3; ++i) workers.push_back(std::make_unique<WorkerProcess>());
    constexpr int kPlayers = 6, kGames = 12;
    std::vector<std::string> tokens;
    // Sign-ups alternate between the copies, yet the tokens are used at both, so a token must hold
    // wherever it was issued.
    for (int p = 0; p < kPlayers; ++p) tokens.push_back(SignUp(copies[p % 2]->port(), "load" + std::to_string(p)));
    // Every player sends its games to both copies in turn, some of them twice.
    std::vector<std::thread> players;
    // Six threads count into this, hence the atomic.
    std::atomic<int> taken{0};
    for (int p = 0; p < kPlayers; ++p) {
        // `p` is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them thanks to the joins below.
        players.emplace_back([&, p] {
            for (int g = 0; g < kGames; ++g) {
                // Scores differ across all games, as twelve games stay inside a player's own
                // hundred: player 2's game 5 scores 305.
                const long long score = 100 * (p + 1) + g;
                // Playbacks take 0, 20 or 40 ms in turn, so workers finish out of step.
                const std::string replay = MakeReplay({.score = score, .best = score, .total = score},
                                                      "sleep=" + std::to_string(g % 3 * 20) + " p" + std::to_string(p));
                // Games 0, 4 and 8 are sent twice. The repeat shifts the index by one and so lands
                // on the other copy.
                for (int send = 0; send < (g % 4 == 0 ? 2 : 1); ++send) {
                    const Submitted s = Submit(tokens[p], replay, {}, copies[(p + g + send) % 2]->port());
                    if (s.status == 202) ++taken;
                }
            }
        });
    }
    for (auto& t : players) t.join();
    // 6 * (12 + 3) = 90 submissions, since repeats are also answered with 202.
    EXPECT_EQ(taken.load(), kPlayers * (kGames + 3));
    ASSERT_TRUE(Eventually([&] {
        return Cluster().Psql("SELECT count(*) FROM games g JOIN players p ON p.id = g.player_id "
                              "WHERE p.name LIKE 'load%' AND g.state = 'pending'") == "0";
    }));
    // The 90 submissions must have become 72 games, each claimed exactly once. psql puts "|"
    // between columns, so the expected text is "72|72".
    EXPECT_EQ(Cluster().Psql("SELECT count(*), count(DISTINCT g.id) FROM games g JOIN players p ON p.id = g.player_id "
                             "WHERE p.name LIKE 'load%' AND g.state = 'verified' AND g.attempts = 1"),
              std::to_string(kPlayers * kGames) + "|" + std::to_string(kPlayers * kGames));
    for (int p = 0; p < kPlayers; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        long long sum = 0;
        for (int g = 0; g < kGames; ++g) sum += 100 * (p + 1) + g;
        // For player 0 the total is 12 * 100 + (0 + 1 + ... + 11) = 1266 and the best is 111.
        // Total and best are asked of different copies, so both must serve the shared result.
        EXPECT_EQ(BoardScore(copies[0]->port(), kTotal, tokens[p]), std::to_string(sum));
        EXPECT_EQ(BoardScore(copies[1]->port(), kBest, tokens[p]), std::to_string(100 * (p + 1) + kGames - 1));
    }
}

}  // namespace
}  // namespace boards_test
