// Games through the queue: taken in, played back by workers (the stand-in verifier plays the
// game's part), and only what the playback computed reaches the boards, once, whatever happens
// to the workers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "BoardsFixture.h"
#include "Games.h"
#include "ReplayFiles.h"
#include "Worker.h"

namespace boards_test {
namespace {

const std::string kBest = "/v1/boards/tiltball.best_score";
const std::string kTotal = "/v1/boards/tiltball.total_score";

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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct Submitted {
    int status;
    json body;
};

Submitted Submit(const std::string& token, const std::string& replay) {
    boards::Connection c(Cluster().conninfo(), {});
    const boards::GameAnswer a = boards::SubmitGame(c, boards::HashToken(token), replay, FakeWorkers().verifiers);
    return {a.status, a.body};
}

json State(const std::string& token, long long id) {
    boards::Connection c(Cluster().conninfo(), {});
    return boards::GameOf(c, boards::HashToken(token), id).body;
}

std::string Settled(const std::string& token, long long id) {
    std::string state;
    Eventually([&] {
        state = State(token, id).value("state", "");
        return state != "pending";
    });
    return state;
}

std::string BoardScore(int port, const std::string& board, const std::string& token) {
    const Answer a = Call(port, "GET", board + "/me?around=0", token);
    return a.body.contains("entry") && a.body["entry"].is_object() ? std::to_string(a.body["entry"].value("score", -1))
                                                                    : "none";
}

TEST(VerifyQueue, OnlyPlayedBackScoresReachTheBoardsEachWithItsReason) {
    Running s(TestConfig());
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
        ASSERT_EQ(sub.status, 202) << c.what << ": " << sub.body.dump();
        const long long id = sub.body.value("game", 0LL);
        EXPECT_EQ(Settled(ann, id), c.state) << c.what;
        const json g = State(ann, id);
        EXPECT_NE(g.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << g.dump();
        // Another player cannot see it.
        EXPECT_EQ(State(bea, id).value("error", ""), "no such game") << c.what;
    }
    // Garbage is refused outright, with why.
    const Submitted junk = Submit(ann, "GIF89a....");
    EXPECT_EQ(junk.status, 400);
    EXPECT_EQ(junk.body.value("error", ""), "not a replay: not a replay (no TBRP mark)");
    // Only the honest game is on the boards, with what the playback computed.
    EXPECT_EQ(BoardScore(s.port, kBest, ann), "3000");
    EXPECT_EQ(BoardScore(s.port, kTotal, ann), "3000");

    // The same game sent again is the same game, counted once; from another player it is refused.
    const Submitted again = Submit(ann, MakeReplay(honest));
    EXPECT_EQ(again.status, 202);
    EXPECT_EQ(again.body.value("state", ""), "verified");
    EXPECT_EQ(Submit(bea, MakeReplay(honest)).status, 409);
    // A second, smaller game: the best stays, the total adds it.
    const Submitted second = Submit(ann, MakeReplay({.score = 2000, .best = 3000, .total = 7000}));
    EXPECT_EQ(Settled(ann, second.body.value("game", 0LL)), "verified");
    EXPECT_EQ(BoardScore(s.port, kBest, ann), "3000");
    EXPECT_EQ(BoardScore(s.port, kTotal, ann), "5000");
    EXPECT_EQ(BoardScore(s.port, kBest, bea), "none");
    workers.Stop();

    EXPECT_EQ(Cluster().Psql("SELECT count(*) FROM games WHERE state = 'rejected'"), "7");
}

// A worker process of its own (tiltball-boards --worker-only), killed at will.
class WorkerProcess {
public:
    explicit WorkerProcess(const std::string& extra = "") {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string verifier = std::string("test-build=") + TILT_FAKE_VERIFY_PATH;
            std::vector<std::string> args{TILT_BOARDS_PATH, "--worker-only", "--db", Cluster().conninfo(), "--quiet",
                                          "--verifier", verifier, "--lease-seconds", "2"};
            if (!extra.empty()) args.push_back(extra);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~WorkerProcess() { Kill(SIGTERM); }
    void Kill(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(VerifyQueue, AGameOfAWorkerKilledMidPlaybackIsFinishedOnceByAnother) {
    Running s(TestConfig());
    const std::string token = SignUp(s.port, "Cat");
    auto first = std::make_unique<WorkerProcess>();
    // A playback of 3 s: long enough to kill its worker in the middle.
    const Submitted sub = Submit(token, MakeReplay({.score = 1234, .best = 1234, .total = 1234}, "sleep=3000"));
    ASSERT_EQ(sub.status, 202) << sub.body.dump();
    const std::string id = std::to_string(sub.body.value("game", 0LL));
    ASSERT_TRUE(Eventually([&] { return Cluster().Psql("SELECT lease_owner IS NOT NULL FROM games WHERE id = " + id) == "t"; }));
    first->Kill(SIGKILL);
    EXPECT_EQ(Cluster().Psql("SELECT state FROM games WHERE id = " + id), "pending");
    // Another worker takes it once the dead one's lease has run out.
    WorkerProcess second;
    EXPECT_EQ(Settled(token, std::stoll(id)), "verified");
    EXPECT_EQ(Cluster().Psql("SELECT attempts FROM games WHERE id = " + id), "2");
    EXPECT_EQ(BoardScore(s.port, kTotal, token), "1234");
    EXPECT_EQ(BoardScore(s.port, kBest, token), "1234");
}

}  // namespace
}  // namespace boards_test
