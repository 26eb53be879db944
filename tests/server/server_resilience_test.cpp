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
#include "ReplayFiles.h"

namespace boards_test {
namespace {

const std::string kBest = "/v1/boards/tiltball.best_score";

// A game of its own for every (player, n): the service takes it (its build has no verifier
// here, so it is kept unverified) and answers with its id.
std::string Game(int player, long long n) {
    // The claims are the same for every game; the body, such as "p0n1", is what makes the bytes
    // differ.
    return MakeReplay({.score = 100, .best = 100, .total = 100}, "p" + std::to_string(player) + "n" + std::to_string(n));
}

// Asks until the answer is `status` or `seconds` pass; the last answer.
Answer Until(int status, double seconds, const std::function<Answer()>& ask) {
    // Asks at least once, even with no time given. Running out of time isn't reported, so the
    // caller has to check the status of the answer it gets back.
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
    ASSERT_EQ(Call(s.port, "POST", "/v1/games", token, Game(0, 1)).status, 202);

    // The checks from here to Start are EXPECTs, not ASSERTs: a failed one must not leave the test
    // with the database still down.
    Cluster().Stop();
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/v1/games"}, {"GET", kBest}, {"GET", kBest + "/me"}, {"GET", "/v1/games/1"}, {"POST", "/v1/players"},
             {"GET", "/health"}}) {
        SCOPED_TRACE(method + " " + path);
        // This sends the same Game(0, 2) that is sent again after the restart, where it must be
        // taken with 202: being refused with 503 must not count as having been submitted.
        const Answer a = Call(s.port, method, path, token, method == "POST" ? (path == "/v1/games" ? Game(0, 2) : "{}") : "");
        EXPECT_EQ(a.status, 503) << a.raw;
        EXPECT_EQ(a.retryAfter, "1");
    }
    // What is refused before any lookup is refused just the same while the database is away.
    struct Refused {
        const char* what;
        const char* method;
        std::string path;
        std::string authorization;
        int status;
        const char* error;
    };
    for (const Refused& r :
         {Refused{"a malformed token", "POST", "/v1/games", "Bearer not-a-token", 401, "not a valid token"},
          Refused{"no token", "POST", "/v1/games", "", 401, "no token"},
          Refused{"an unknown board", "GET", "/v1/boards/nope/me", "Bearer " + token, 404, "no such board"},
          Refused{"a score sent as a number", "POST", kBest + "/scores", "Bearer " + token, 410,
                  "scores are no longer taken as numbers: send the game's replay to POST /v1/games"}}) {
        SCOPED_TRACE(r.what);
        // The token argument stays empty and the whole Authorization value goes in last, so that a
        // malformed one can be sent as it stands.
        const Answer a = Call(s.port, r.method, r.path, "", std::string(r.method) == "POST" ? Game(0, 3) : "",
                              r.authorization);
        EXPECT_EQ(a.status, r.status) << a.raw;
        // An answer that isn't a JSON object counts as an empty error, as asking it for a field
        // would throw.
        EXPECT_EQ(a.body.is_object() ? a.body.value("error", "") : "", r.error) << a.raw;
    }

    Cluster().Start();
    // The service isn't restarted, so it has to find its way back to the database by itself,
    // within 20 s.
    const Answer back = Until(202, 20, [&] { return Call(s.port, "POST", "/v1/games", token, Game(0, 2)); });
    EXPECT_EQ(back.status, 202) << back.raw;
    const Answer game = Call(s.port, "GET", "/v1/games/" + std::to_string(back.body.value("game", 0LL)), token);
    EXPECT_EQ(game.status, 200) << game.raw;
    EXPECT_EQ(game.body.value("claimed", 0), 100) << game.raw;
}

// What counts is what a client was told: a 202 for a game or a 201 for a sign-up must hold after
// SIGKILL, which leaves the process no chance to save anything.
TEST(BoardsResilience, KilledOutrightItLosesNothingItAcknowledged) {
    auto service = std::make_unique<BoardsProcess>(Cluster().conninfo(), 0,
                                                   std::vector<std::string>{"--address-limit", "0", "--token-limit", "0"});
    const int port = service->port();
    constexpr int kPlayers = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) tokens.push_back(SignUp(port, "runner" + std::to_string(i)));

    // Every player sends game after game, and new players sign up, until the service dies.
    std::vector<long long> acknowledged(kPlayers, -1);  // the last game each was told was taken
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
            for (long long n = 1; !dead; ++n) {
                auto r = cli.Post("/v1/games", h, Game(i, n), "application/octet-stream");
                // No answer means the service is gone. The game that was on its way isn't noted,
                // since nobody was told it was taken.
                if (!r) break;
                if (r->status == 202) acknowledged[i] = json::parse(r->body).value("game", -1LL);
                ++answered;
                // Of the eight senders, only 0 and 4 sign up new players between their games.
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
    // Until serves as a plain wait here: it makes up an answer with status 0 once more than 400
    // requests were answered, and gives up after 10 s.
    Until(0, 10, [&] { return Answer{answered > 400 ? 0 : -1}; });
    service->Kill(SIGKILL);
    // Set after the kill, so that the senders are still at work when it strikes.
    dead = true;
    for (auto& t : senders) t.join();
    ASSERT_GT(answered.load(), 0);

    // The new process works on the same database but may listen on another port, so the calls
    // below ask it for its port and don't reuse the old one.
    service = std::make_unique<BoardsProcess>(Cluster().conninfo());
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        ASSERT_GT(acknowledged[i], 0) << "no game of this player was acknowledged before the kill";
        const std::string path = "/v1/games/" + std::to_string(acknowledged[i]);
        const Answer game = Until(200, 20, [&] { return Call(service->port(), "GET", path, tokens[i]); });
        EXPECT_EQ(game.status, 200) << game.raw;
    }
    for (const std::string& t : signedUp) EXPECT_EQ(Call(service->port(), "GET", "/v1/players/me", t).status, 200);
}

}  // namespace
}  // namespace boards_test
