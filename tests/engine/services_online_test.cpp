// The online provider's bookkeeping against a scripted transport: what it sends, what it keeps
// in the store while the service is away, and how it gets over a forgotten player.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/OnlineGameServices.h"
#include "ReplayBytes.h"

namespace {
using namespace engine;
using nlohmann::json;

// Holds every request until the test answers it.
struct Scripted : BoardsTransport {
    struct Sent {
        BoardsRequest request;
        Done done;
    };
    // The queue belongs to the fixture, so a test can look at the requests and answer them without
    // going through the transport.
    std::deque<Sent>* sent;
    std::deque<std::pair<Done, BoardsResponse>> ready;
    explicit Scripted(std::deque<Sent>* s) : sent(s) {}
    void Send(BoardsRequest r, Done d) override { sent->push_back({std::move(r), std::move(d)}); }
    void Poll() override {
        // The answers are taken out before any callback runs, so one queued meanwhile waits for
        // the next poll instead of disturbing this loop. The clear makes sure that the moved-from
        // queue is empty.
        auto r = std::move(ready);
        ready.clear();
        for (auto& [done, response] : r) done(response);
    }
};

class OnlineServices : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        PlayerPrefs::Close();  // values in memory only
    }
    void TearDown() override {
        client.reset();
        PlayerPrefs::Close();
        Debug::SetStderrEnabled(true);
    }
    void Start() {
        OnlineGameServicesOptions o;
        o.boardsUrl = "http://127.0.0.1:9";
        o.firstRetry = std::chrono::milliseconds(0);
        o.transport = [this](const BoardsUrl&) {
            auto t = std::make_unique<Scripted>(&sent);
            transport = t.get();
            return t;
        };
        client = std::make_unique<OnlineGameServices>(o);
        client->Initialize({});
    }
    // Answers the oldest request and lets the provider see the answer.
    BoardsRequest Answer(int status, const json& body = json::object()) {
        EXPECT_FALSE(sent.empty());
        if (sent.empty()) return {};
        Scripted::Sent s = std::move(sent.front());
        sent.pop_front();
        BoardsResponse r{status, body.dump(), status ? "" : "refused", nullptr};
        ParseAnswer(r);
        transport->ready.emplace_back(std::move(s.done), std::move(r));
        client->DeliverCompletions();
        return s.request;
    }
    void SignIn() {
        client->Authenticate(nullptr);
        const BoardsRequest r = Answer(201, {{"player", 1}, {"token", "tok-1"}, {"name", "Player 1"}});
        ASSERT_EQ(r.path, "/v1/players");
        ASSERT_TRUE(client->IsAuthenticated());
    }
    std::deque<Scripted::Sent> sent;
    Scripted* transport = nullptr;
    std::unique_ptr<OnlineGameServices> client;
};

TEST_F(OnlineServices, BadReportsAndUrlsAreRefused) {
    Start();
    SignIn();
    for (auto [score, board] : {std::pair<std::int64_t, std::string>{-1, "tiltball.best_score"},
                                {2147483648LL, "tiltball.best_score"}, {5, ""}, {5, "bad\nboard"},
                                {120, "tiltball.best_score"}}) {
        bool heard = false, taken = true;
        client->ReportScore(score, board, [&](bool ok) { heard = true, taken = ok; });
        client->DeliverCompletions();
        EXPECT_TRUE(heard);
        EXPECT_FALSE(taken);
    }
    EXPECT_TRUE(sent.empty()) << "not even a good report goes: the boards take games";
    for (const char* url : {"ftp://x", "http://", "http://user:pw@host", "http://host:99999", "http://host/a?b"}) {
        OnlineGameServicesOptions o;
        o.boardsUrl = url;
        OnlineGameServices bad(o);
        EXPECT_THROW(bad.Initialize({}), GameServicesError) << url;
    }
}

// A replay as the game writes it: the fixed header with its claims, then a body.
std::vector<std::uint8_t> Replay(std::int64_t score, const std::string& body = "frames") {
    return tilt_test::ReplayBytes(score, body);
}

std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST_F(OnlineServices, GamesWaitInTheStoreUntilTheServiceTakesThem) {
    Start();
    SignIn();
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kTokenKey), "tok-1");
    const auto first = Replay(120, "one"), second = Replay(150, "two");
    client->SubmitGame(first, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.path, "/v1/games");
    EXPECT_EQ(sent.front().request.token, "tok-1");
    EXPECT_EQ(sent.front().request.contentType, "application/octet-stream");
    EXPECT_EQ(sent.front().request.body, Text(first));
    // A second game while the first is on its way goes after it; nothing is lost when the
    // first cannot be delivered.
    client->SubmitGame(second, nullptr);
    EXPECT_EQ(sent.size(), 1u);
    Answer(0);
    EXPECT_EQ(client->queuedGames(), 2u);
    const std::string stored = PlayerPrefs::GetString(OnlineGameServices::kGamesKey);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2) << stored;
    client->DeliverCompletions();  // the retry is due at once in this test
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.body, Text(first));
    Answer(202, {{"game", 5}, {"state", "pending"}});
    ASSERT_EQ(client->checking().size(), 1u);
    EXPECT_EQ(client->checking()[0].id, 5);
    EXPECT_EQ(client->checking()[0].score, 120);
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kCheckingKey), "5\t120\n");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.body, Text(second));
    LogCapture log;
    Answer(202, {{"game", 6}, {"state", "rejected"}, {"reason", "claimed 150, computed 90"}});
    EXPECT_TRUE(log.Contains("Online game services: game 6 of 150 rejected: claimed 150, computed 90"));
    EXPECT_EQ(client->queuedGames(), 0u);
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kGamesKey), "");
    EXPECT_EQ(client->checking().size(), 1u);
    // Handed over again (the game does so on every visit of the menu), a game taken or on its
    // way is not sent twice.
    bool heard = false;
    client->SubmitGame(first, [&](bool ok) { heard = ok; });
    client->DeliverCompletions();
    EXPECT_TRUE(heard);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(client->queuedGames(), 0u);
}

// Only the service itself settles a game: its 202 with the game's id, or its refusal with its
// JSON error. Any other answer (a portal's page, a proxy's error, a redirect) keeps it.
TEST_F(OnlineServices, AnswersThatSettleOrKeepAGameOfItsReplay) {
    struct Case {
        int status;
        json body;
        bool kept;
    };
    const json refusal = {{"error", "refused"}};
    const std::vector<Case> cases{
        {202, {{"game", 1}, {"state", "pending"}}, false},
        {202, {{"game", 1}, {"state", "verified"}, {"score", 7}}, false},
        {409, {{"error", "this game was submitted by another player"}}, false},
        {400, refusal, false},
        {413, refusal, false},
        {429, refusal, true},
        {500, refusal, true},
        {503, refusal, true},
        {0, json(), true},
        {202, json::object(), true},  // not the service's answer to a game
        {200, {{"game", 1}, {"state", "pending"}}, true},
        {202, "<html>sign in to the network</html>", true},
        {302, json(), true},
        {404, "<html>not found</html>", true},
        {400, json::array(), true},
        {401, "<html>proxy login</html>", true},  // not the service forgetting the player
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.dump());
        sent.clear();
        PlayerPrefs::Close();
        Start();
        SignIn();
        bool heard = false, taken = false;
        client->SubmitGame(Replay(7), [&](bool ok) { heard = true, taken = ok; });
        Answer(c.status, c.body.is_string() ? json() : c.body);
        client->DeliverCompletions();
        EXPECT_EQ(heard, !c.kept);
        EXPECT_EQ(taken, !c.kept && c.status == 202);
        EXPECT_EQ(client->queuedGames(), c.kept ? 1u : 0u);
        EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kGamesKey).empty(), !c.kept);
        EXPECT_TRUE(client->IsAuthenticated());  // no answer here forgets the player
    }
}

// Games go one after another, whatever the service answers the one before.
TEST_F(OnlineServices, TheNextGameIsSentWhateverTheOneBeforeIsAnswered) {
    for (const int status : {202, 409, 400, 413}) {
        SCOPED_TRACE(status);
        sent.clear();
        PlayerPrefs::Close();
        Start();
        SignIn();
        client->SubmitGame(Replay(120, "a"), nullptr);
        client->SubmitGame(Replay(150, "b"), nullptr);
        ASSERT_EQ(sent.size(), 1u);
        Answer(status, status == 202 ? json{{"game", 1}, {"state", "pending"}} : json{{"error", "refused"}});
        ASSERT_EQ(sent.size(), 1u) << "the next game goes at once";
        EXPECT_EQ(sent.front().request.body, Text(Replay(150, "b")));
        Answer(202, {{"game", 2}, {"state", "pending"}});
        EXPECT_EQ(client->queuedGames(), 0u);
        EXPECT_TRUE(sent.empty());
    }
}

// The leaderboard screen asks about the games being checked first: a pending one shows as
// "checking" (its score on a best board, the sum on a total one), a rejected one is dropped
// with a line in the log.
TEST_F(OnlineServices, GamesBeingCheckedShowUntilSettled) {
    std::vector<LeaderboardView> shown;
    GameServices::SetLeaderboardScreen([&](const std::vector<LeaderboardView>& v) { shown = v; });
    PlayerPrefs::SetString(OnlineGameServices::kServerKey, "http://127.0.0.1:9");
    PlayerPrefs::SetString(OnlineGameServices::kTokenKey, "tok-1");
    PlayerPrefs::SetString(OnlineGameServices::kCheckingKey, "5\t300\n6\t200\nbroken\n");
    Start();
    ASSERT_EQ(client->checking().size(), 2u);
    client->Authenticate(nullptr);
    // Signing in asks about both.
    EXPECT_EQ(Answer(200, {{"game", 5}, {"state", "pending"}}).path, "/v1/games/5");
    EXPECT_EQ(Answer(200, {{"game", 6}, {"state", "pending"}}).path, "/v1/games/6");
    auto open = [&](const json& five, const json& six) {
        shown.clear();
        client->ShowLeaderboardUI();
        Answer(200, five);
        Answer(200, six);
        EXPECT_EQ(Answer(200, {{"boards", {{{"id", "b.best"}, {"kind", "best"}}, {{"id", "b.total"}, {"kind", "total"}}}}}).path,
                  "/v1/boards");
        while (!sent.empty()) Answer(200, {{"entries", json::array()}, {"player", 1}, {"entry", nullptr}});
    };
    open({{"state", "pending"}}, {{"state", "pending"}});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].checking, 300);
    EXPECT_EQ(shown[1].checking, 500);
    LogCapture log;
    open({{"state", "verified"}, {"score", 300}}, {{"state", "rejected"}, {"reason", "diverged at second 12"}});
    EXPECT_TRUE(log.Contains("Online game services: game 6 of 200 rejected: diverged at second 12"));
    EXPECT_EQ(log.StartingWith("Online game services: game 5").size(), 0u) << "a verified game says nothing";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].checking);
    EXPECT_TRUE(client->checking().empty());
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kCheckingKey), "");
    GameServices::Reset();
}

TEST_F(OnlineServices, AForgottenPlayerSignsUpAgainAndKeepsItsGames) {
    PlayerPrefs::SetString(OnlineGameServices::kServerKey, "http://127.0.0.1:9");
    PlayerPrefs::SetString(OnlineGameServices::kTokenKey, "old-token");
    PlayerPrefs::SetString(OnlineGameServices::kGamesKey, "not base64!\n");
    Start();
    EXPECT_EQ(client->queuedGames(), 0u);  // the damaged line is dropped
    client->SubmitGame(Replay(40), nullptr);
    client->Authenticate(nullptr);
    EXPECT_TRUE(client->IsAuthenticated());  // the stored player, without a round trip
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.token, "old-token");
    Answer(401, {{"error", "unknown token"}});
    EXPECT_FALSE(client->IsAuthenticated());
    EXPECT_EQ(Answer(201, {{"token", "new-token"}}).path, "/v1/players");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.token, "new-token");
    EXPECT_EQ(sent.front().request.body, Text(Replay(40)));
}

// A store from an older version: its queued games go up as they are, its queue of bare scores
// is dropped with a line in the log (once), and no report, signed in or not, sends a score.
TEST_F(OnlineServices, BareScoresStayOnTheDevice) {
    PlayerPrefs::SetString(OnlineGameServices::kServerKey, "http://127.0.0.1:9");
    PlayerPrefs::SetString(OnlineGameServices::kTokenKey, "tok-1");
    PlayerPrefs::SetString(OnlineGameServices::kPendingKey, "tiltball.best_score\t40\ntiltball.total_score\t90\n");
    PlayerPrefs::SetString(OnlineGameServices::kGamesKey, "");
    PlayerPrefs::SetInt("BestScore", 40);
    {
        LogCapture log;
        Start();
        EXPECT_TRUE(log.Contains("Online game services: 2 scores queued by an older version dropped: the boards take "
                                 "finished games, not bare scores"));
    }
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kPendingKey), "");
    EXPECT_EQ(PlayerPrefs::GetInt("BestScore", 0), 40);
    int heard = 0, taken = 0;
    auto report = [&](bool ok) { ++heard, taken += ok; };
    client->ReportScore(40, "tiltball.best_score", report);  // before the sign-in
    client->SubmitGame(Replay(40), nullptr);
    client->Authenticate(nullptr);
    client->ReportScore(40, "tiltball.best_score", report);
    client->ReportScore(90, "tiltball.total_score", report);
    client->DeliverCompletions();
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(taken, 0);
    ASSERT_EQ(sent.size(), 1u) << "the game, and nothing else";
    EXPECT_EQ(sent.front().request.path, "/v1/games");
    EXPECT_EQ(sent.front().request.body, Text(Replay(40)));
    Answer(202, {{"game", 3}, {"state", "pending"}});
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(client->checking().size(), 1u);
    EXPECT_EQ(client->checking()[0].score, 40);
    // The next run has nothing left to drop.
    LogCapture log;
    sent.clear();
    Start();
    EXPECT_TRUE(log.StartingWith("Online game services: 2 scores").empty());
    EXPECT_EQ(client->checking().size(), 1u);
}

}  // namespace
