// The leaderboard service through trouble: its database restarting under it, and itself killed
// outright in the middle of work.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "BoardsFixture.h"
#include "BoardsProcess.h"

namespace boards_test {
namespace {

const std::string kBest = "/v1/boards/tiltball.best_score";

// Asks until the answer is `status` or `seconds` pass; the last answer.
Answer Until(int status, double seconds, const std::function<Answer()>& ask) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Answer a = ask();
    while (a.status != status && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        a = ask();
    }
    return a;
}

TEST(BoardsResilience, ADatabaseRestartIs503WhileDownThenWorksAgain) {
    Running s(TestConfig());
    const std::string token = SignUp(s.port, "steady");
    ASSERT_EQ(Call(s.port, "POST", kBest + "/scores", token, ScoreBody(200)).status, 200);

    Cluster().Stop();
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", kBest + "/scores"}, {"GET", kBest}, {"GET", kBest + "/me"}, {"POST", "/v1/players"}, {"GET", "/health"}}) {
        SCOPED_TRACE(method + " " + path);
        const Answer a = Call(s.port, method, path, token, method == "POST" ? ScoreBody(300) : "");
        EXPECT_EQ(a.status, 503) << a.raw;
        EXPECT_EQ(a.retryAfter, "1");
    }
    // What is refused before any lookup is refused just the same while the database is away.
    struct Refused {
        const char* what;
        std::string path;
        std::string authorization;
        int status;
        const char* error;
    };
    for (const Refused& r : {Refused{"a malformed token", kBest + "/scores", "Bearer not-a-token", 401, "not a valid token"},
                             Refused{"no token", kBest + "/scores", "", 401, "no token"},
                             Refused{"an unknown board", "/v1/boards/nope/scores", "Bearer " + token, 404, "no such board"}}) {
        SCOPED_TRACE(r.what);
        const Answer a = Call(s.port, "POST", r.path, "", ScoreBody(300), r.authorization);
        EXPECT_EQ(a.status, r.status) << a.raw;
        EXPECT_EQ(a.body.is_object() ? a.body.value("error", "") : "", r.error) << a.raw;
    }

    Cluster().Start();
    const Answer back = Until(200, 20, [&] { return Call(s.port, "POST", kBest + "/scores", token, ScoreBody(300)); });
    EXPECT_EQ(back.status, 200) << back.raw;
    const Answer me = Call(s.port, "GET", kBest + "/me", token);
    EXPECT_EQ(me.body["entry"]["score"], 300) << me.raw;
}

TEST(BoardsResilience, KilledOutrightItLosesNothingItAcknowledged) {
    auto service = std::make_unique<BoardsProcess>(Cluster().conninfo(), 0,
                                                   std::vector<std::string>{"--address-limit", "0", "--token-limit", "0"});
    const int port = service->port();
    constexpr int kPlayers = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) tokens.push_back(SignUp(port, "runner" + std::to_string(i)));

    // Every player sends ever higher scores, and new players sign up, until the service dies.
    std::vector<long long> acknowledged(kPlayers, -1);
    std::vector<std::string> signedUp;
    std::mutex signedUpMutex;
    std::atomic<bool> dead{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kPlayers; ++i) {
        senders.emplace_back([&, i] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_read_timeout(5);
            const httplib::Headers h{{"Authorization", "Bearer " + tokens[i]}};
            for (long long score = 1; !dead; ++score) {
                auto r = cli.Post(kBest + "/scores", h, ScoreBody(score), "application/json");
                if (!r) break;
                if (r->status == 200) acknowledged[i] = score;
                ++answered;
                if (i % 4 == 0) {
                    auto p = cli.Post("/v1/players", "{}", "application/json");
                    if (!p) break;
                    if (p->status == 201) {
                        std::lock_guard lock(signedUpMutex);
                        signedUp.push_back(json::parse(p->body)["token"]);
                    }
                }
            }
        });
    }
    Until(0, 10, [&] { return Answer{answered > 400 ? 0 : -1}; });
    service->Kill(SIGKILL);
    dead = true;
    for (auto& t : senders) t.join();
    ASSERT_GT(answered.load(), 0);

    service = std::make_unique<BoardsProcess>(Cluster().conninfo());
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        const Answer me = Until(200, 20, [&] { return Call(service->port(), "GET", kBest + "/me", tokens[i]); });
        ASSERT_EQ(me.status, 200) << me.raw;
        ASSERT_GT(acknowledged[i], 0) << "no score of this player was acknowledged before the kill";
        EXPECT_GE(me.body["entry"]["score"].get<long long>(), acknowledged[i]);
    }
    for (const std::string& t : signedUp) EXPECT_EQ(Call(service->port(), "GET", "/v1/players/me", t).status, 200);
}

}  // namespace
}  // namespace boards_test
