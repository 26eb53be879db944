// The online provider's bookkeeping against a scripted transport: what it sends, what it keeps
// in the store while the service is away, and how it gets over a forgotten player.
#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/OnlineGameServices.h"

namespace {
using namespace engine;
using nlohmann::json;

// Holds every request until the test answers it.
struct Scripted : BoardsTransport {
    struct Sent {
        BoardsRequest request;
        Done done;
    };
    std::deque<Sent>* sent;
    std::deque<std::pair<Done, BoardsResponse>> ready;
    explicit Scripted(std::deque<Sent>* s) : sent(s) {}
    void Send(BoardsRequest r, Done d) override { sent->push_back({std::move(r), std::move(d)}); }
    void Poll() override {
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

TEST_F(OnlineServices, ScoresWaitInTheStoreUntilTheServiceTakesThem) {
    Start();
    SignIn();
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kTokenKey), "tok-1");
    client->ReportScore(120, "tiltball.best_score", nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.token, "tok-1");
    EXPECT_EQ(json::parse(sent.front().request.body)["score"], 120);
    // A higher best while the first is on its way goes after it; nothing is lost when the
    // first cannot be delivered.
    client->ReportScore(150, "tiltball.best_score", nullptr);
    EXPECT_EQ(sent.size(), 1u);
    Answer(0);
    EXPECT_EQ(client->pending().at("tiltball.best_score"), 150);
    EXPECT_NE(PlayerPrefs::GetString(OnlineGameServices::kPendingKey).find("tiltball.best_score\t150"),
              std::string::npos);
    client->DeliverCompletions();  // the retry is due at once in this test
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent.front().request.body)["score"], 150);
    Answer(200, {{"score", 150}, {"updated", true}});
    EXPECT_TRUE(client->pending().empty());
    EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kPendingKey), "");
}

// Only the service itself settles a score: its 200 with the score, or its refusal with its
// JSON error. Any other answer (a portal's page, a proxy's error, a redirect) keeps it.
TEST_F(OnlineServices, AnswersThatSettleOrKeepAScore) {
    struct Case {
        int status;
        json body;
        bool kept;
    };
    const json refusal = {{"error", "refused"}};
    const std::vector<Case> cases{
        {200, {{"board", "tiltball.total_score"}, {"score", 7}, {"updated", true}}, false},
        {409, {{"error", "a total never goes down"}, {"score", 9}}, false},
        {400, refusal, false},
        {404, {{"error", "no such board"}}, false},
        {429, refusal, true},
        {500, refusal, true},
        {503, refusal, true},
        {0, json(), true},
        {200, json::object(), true},                       // not the service's answer to a score
        {200, {{"board", "another.board"}, {"score", 7}}, true},
        {200, "<html>sign in to the network</html>", true},
        {302, json(), true},
        {404, "<html>not found</html>", true},
        {400, json::array(), true},
        {401, "<html>proxy login</html>", true},          // not the service forgetting the player
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.dump());
        sent.clear();
        PlayerPrefs::Close();
        Start();
        SignIn();
        bool heard = false, taken = false;
        client->ReportScore(7, "tiltball.total_score", [&](bool ok) { heard = true, taken = ok; });
        Answer(c.status, c.body.is_string() ? json() : c.body);
        client->DeliverCompletions();
        EXPECT_TRUE(heard);
        EXPECT_EQ(taken, !c.kept && c.status == 200);
        EXPECT_EQ(client->pending().count("tiltball.total_score"), c.kept ? 1u : 0u);
        EXPECT_TRUE(client->IsAuthenticated());  // no answer here forgets the player
    }
}

// A higher score reported while a lower one is on its way is sent after it, whatever the
// service answers the lower one, and stays queued (in the store too) until it is answered.
TEST_F(OnlineServices, AHigherScoreWaitingIsSentWhateverTheLowerOnesAnswer) {
    const std::string board = "tiltball.best_score";
    for (const int status : {200, 409, 400, 404}) {
        SCOPED_TRACE(status);
        sent.clear();
        PlayerPrefs::Close();
        Start();
        SignIn();
        client->ReportScore(120, board, nullptr);
        client->ReportScore(150, board, nullptr);
        client->ReportScore(130, board, nullptr);  // lower than the one waiting: changes nothing
        ASSERT_EQ(sent.size(), 1u);
        Answer(status, status == 200 ? json{{"score", 120}, {"updated", true}} : json{{"error", "refused"}});
        EXPECT_EQ(client->pending().count(board) ? client->pending().at(board) : -1, 150);
        EXPECT_NE(PlayerPrefs::GetString(OnlineGameServices::kPendingKey).find(board + "\t150"), std::string::npos);
        ASSERT_EQ(sent.size(), 1u) << "the higher score goes at once";
        EXPECT_EQ(json::parse(sent.front().request.body)["score"], 150);
        EXPECT_EQ(sent.front().request.path, "/v1/boards/" + board + "/scores");
        Answer(200, {{"score", 150}, {"updated", true}});
        EXPECT_TRUE(client->pending().empty());
        EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kPendingKey), "");
        EXPECT_TRUE(sent.empty());
    }
}

TEST_F(OnlineServices, AForgottenPlayerSignsUpAgainAndKeepsItsScores) {
    PlayerPrefs::SetString(OnlineGameServices::kServerKey, "http://127.0.0.1:9");
    PlayerPrefs::SetString(OnlineGameServices::kTokenKey, "old-token");
    PlayerPrefs::SetString(OnlineGameServices::kPendingKey, "tiltball.best_score\t40\nbroken line\nx\tnot-a-number\n");
    Start();
    EXPECT_EQ(client->pending().size(), 1u);  // the damaged lines are dropped
    client->Authenticate(nullptr);
    EXPECT_TRUE(client->IsAuthenticated());  // the stored player, without a round trip
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.token, "old-token");
    Answer(401, {{"error", "unknown token"}});
    EXPECT_FALSE(client->IsAuthenticated());
    EXPECT_EQ(Answer(201, {{"token", "new-token"}}).path, "/v1/players");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().request.token, "new-token");
    EXPECT_EQ(json::parse(sent.front().request.body)["score"], 40);
}

TEST_F(OnlineServices, BadReportsAndUrlsAreRefused) {
    Start();
    SignIn();
    for (auto [score, board] : {std::pair<std::int64_t, std::string>{-1, "tiltball.best_score"},
                                {2147483648LL, "tiltball.best_score"}, {5, ""}, {5, "bad\nboard"}}) {
        bool heard = false, taken = true;
        client->ReportScore(score, board, [&](bool ok) { heard = true, taken = ok; });
        client->DeliverCompletions();
        EXPECT_TRUE(heard);
        EXPECT_FALSE(taken);
    }
    EXPECT_TRUE(sent.empty());
    for (const char* url : {"ftp://x", "http://", "http://user:pw@host", "http://host:99999", "http://host/a?b"}) {
        OnlineGameServicesOptions o;
        o.boardsUrl = url;
        OnlineGameServices bad(o);
        EXPECT_THROW(bad.Initialize({}), GameServicesError) << url;
    }
}

}  // namespace
