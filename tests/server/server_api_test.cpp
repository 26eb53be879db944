// The leaderboard service's requests and answers, against a real PostgreSQL.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "BoardsFixture.h"
#include "Migrations.h"
#include "Names.h"
#include "RateLimiter.h"
#include "Tokens.h"

namespace boards_test {
namespace {

// Checks the leaderboard service over HTTP, with the service running in the test's own process,
// and also calls its rate limiter, name and token functions directly. The HTTP tests each start
// their own service on the one database cluster of the program, so players and scores left by one
// test are still there for the next. Scores reach a board through SeedScore, straight in the
// database, while the requests check how they are read and ranked. The request table expects the
// best-score board to hold just its own two players, so a new test that seeds scores needs a board
// of its own.
const std::string kBest = "/v1/boards/tiltball.best_score";
const std::string kTotal = "/v1/boards/tiltball.total_score";

// Keeps the order of the answer. An entry without a name turns into "?" and holds its place, so a
// comparison fails visibly and does not shift.
std::vector<std::string> Names(const json& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.value("name", "?"));
    return out;
}
// An entry without a rank gives 0, which no real rank equals, since ranks start at 1.
std::vector<int> Ranks(const json& entries) {
    std::vector<int> out;
    for (const auto& e : entries) out.push_back(e.value("rank", 0));
    return out;
}

// The rows are steps of one story, not separate cases: the first two create the players, the
// naming rows leave Ann with her short name again, and the board rows expect exactly those names.
// Moving or removing a row can therefore break later ones. The name of twenty "Ä" takes 40 bytes
// in UTF-8 and is accepted, which shows that the limit counts characters.
TEST(BoardsApi, RequestsAndAnswers) {
    Running s(TestConfig());
    // The table is built before these have a value, so its rows name a player by `Who` and the
    // checks write the tokens through references.
    std::string ann, bea;  // tokens, filled in by the sign-up rows
    // Has the right shape but belongs to no player, so the refusal must come from the lookup and
    // not from the shape check.
    const std::string unknown = boards::NewToken();
    enum Who { Nobody, Ann, Bea, Unknown, Raw };
    struct Row {
        const char* what;
        const char* method;
        std::string path;
        Who who;
        std::string body;
        int status;
        // Runs after the status was found right, so it may read the fields of a successful answer
        // directly.
        std::function<void(const json&)> check = nullptr;
        std::string authorization = "";  // for Raw
    };
    // Spaces between JSON tokens are legal, so the body this goes into is valid JSON and its size,
    // over 1024 bytes, is the sole reason to refuse it.
    const std::string big(1100, ' ');
    const std::vector<Row> rows{
        {"sign-up with a name", "POST", "/v1/players", Nobody, R"({"name":"  Ann  "})", 201,
         [&](const json& j) {
             EXPECT_EQ(j["name"], "Ann");
             ann = j["token"];
             EXPECT_TRUE(boards::LooksLikeToken(ann));
         }},
        {"sign-up without a name", "POST", "/v1/players", Nobody, "", 201,
         [&](const json& j) {
             // rfind from position 0 is a test for a prefix; what follows "Player " is left open.
             EXPECT_EQ(j["name"].get<std::string>().rfind("Player ", 0), 0u);
             bea = j["token"];
             EXPECT_NE(bea, ann);
         }},
        {"naming", "PUT", "/v1/players/me", Bea, R"({"name":"Béa 🎱"})", 200,
         [](const json& j) { EXPECT_EQ(j["name"], "Béa 🎱"); }},
        {"the name as stored", "GET", "/v1/players/me", Bea, "", 200,
         [](const json& j) { EXPECT_EQ(j["name"], "Béa 🎱"); }},
        {"a name of 20 characters", "PUT", "/v1/players/me", Ann, R"({"name":"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"})", 200},
        {"a name of 21 characters", "PUT", "/v1/players/me", Ann, R"({"name":"aaaaaaaaaaaaaaaaaaaaa"})", 400},
        {"a blank name", "PUT", "/v1/players/me", Ann, R"({"name":"   "})", 400},
        {"a name with a control character", "PUT", "/v1/players/me", Ann, R"({"name":"a\u0007b"})", 400},
        {"a name with a direction override", "PUT", "/v1/players/me", Ann, R"({"name":"a\u202Eb"})", 400},
        {"a name that is not text", "PUT", "/v1/players/me", Ann, R"({"name":5})", 400},
        {"naming without a token", "PUT", "/v1/players/me", Nobody, R"({"name":"Eve"})", 401},
        {"naming with an unknown token", "PUT", "/v1/players/me", Unknown, R"({"name":"Eve"})", 401},
        {"back to a short name", "PUT", "/v1/players/me", Ann, R"({"name":"Ann"})", 200},

        {"a score sent as a number is gone", "POST", kBest + "/scores", Ann, ScoreBody(100), 410,
         [](const json& j) { EXPECT_NE(j.value("error", "").find("POST /v1/games"), std::string::npos); }},
        {"Ann's and Bea's verified games on the board", "SEED", "", Nobody, "", 0,
         [&](const json&) {
             // Needs both tokens, so this row has to stay after the sign-ups and before the first
             // row that reads the board.
             SeedScore("tiltball.best_score", ann, 100);
             SeedScore("tiltball.best_score", bea, 5000);
         }},
        {"the board after both", "GET", kBest, Nobody, "", 200,
         [](const json& j) {
             // Ann was seeded first and still comes second, so the order follows the score and not
             // the time of arrival.
             EXPECT_EQ(Names(j["entries"]), (std::vector<std::string>{"Béa 🎱", "Ann"}));
             EXPECT_EQ(j["entries"][1]["score"], 100);
         }},

        {"no token", "POST", "/v1/games", Nobody, "TBRP", 401},
        {"an unknown token", "POST", "/v1/games", Unknown, "TBRP", 401},
        {"a token of the wrong shape", "POST", "/v1/games", Raw, "TBRP", 401, nullptr, "Bearer abc"},
        {"another scheme", "POST", "/v1/games", Raw, "TBRP", 401, nullptr, "Basic YTpi"},
        {"own rank without a token", "GET", kBest + "/me", Nobody, "", 401},

        {"a body over 1 KiB", "PUT", "/v1/players/me", Ann, "{\"name\":\"a\"" + big + "}", 413},
        {"a game that is no replay", "POST", "/v1/games", Ann, R"({"score":5})", 400},
        {"a body that is not JSON", "PUT", "/v1/players/me", Ann, "{\"name\":", 400},
        {"a body that is not an object", "PUT", "/v1/players/me", Ann, "[1]", 400},
        {"a sign-up body that is not JSON", "POST", "/v1/players", Nobody, "name=x", 400},

        {"a score to an unknown board is gone too", "POST", "/v1/boards/nope/scores", Ann, ScoreBody(1), 410},
        {"reading an unknown board", "GET", "/v1/boards/nope", Nobody, "", 404},
        {"own rank on an unknown board", "GET", "/v1/boards/nope/me", Ann, "", 404},
        {"an unknown path", "GET", "/v1/nothing/here", Nobody, "", 404},
        {"the board list", "GET", "/v1/boards", Nobody, "", 200,
         [](const json& j) { EXPECT_EQ(j["boards"].size(), 2u); }},
        {"a limit of 0", "GET", kBest + "?limit=0", Nobody, "", 400},
        {"a limit over 100", "GET", kBest + "?limit=101", Nobody, "", 400},
        {"a limit that is not a number", "GET", kBest + "?limit=1x", Nobody, "", 400},
        {"a limit of 1", "GET", kBest + "?limit=1", Nobody, "", 200,
         [](const json& j) { EXPECT_EQ(j["entries"].size(), 1u); }},
        {"around over 25", "GET", kBest + "/me?around=26", Ann, "", 400},
        {"own rank", "GET", kBest + "/me?around=1", Ann, "", 200,
         [](const json& j) {
             // With 100 against Bea's 5000 Ann is second. One neighbour on each side was asked
             // for, but nobody is below her, so the list has two entries.
             EXPECT_EQ(j["entry"]["rank"], 2);
             EXPECT_EQ(Names(j["entries"]), (std::vector<std::string>{"Béa 🎱", "Ann"}));
             EXPECT_EQ(j["entries"][1]["you"], true);
         }},
        {"health", "GET", "/health", Nobody, "", 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (std::string(r.method) == "SEED") {
            // A seeding row sends no request: its check is the action itself and ignores the empty
            // JSON value it is given.
            r.check(json());
            continue;
        }
        // Picked at this moment and not when the table is built, because earlier rows fill in the
        // tokens. For `Nobody` and `Raw` it is empty; a `Raw` row sends its own header text
        // instead.
        const std::string token = r.who == Ann ? ann : r.who == Bea ? bea : r.who == Unknown ? unknown : "";
        const Answer a = Call(s.port, r.method, r.path, token, r.body, r.authorization);
        EXPECT_EQ(a.status, r.status) << a.raw;
        // Call parses without exceptions, so a body that is not JSON arrives as a discarded value
        // and shows up here.
        EXPECT_FALSE(a.body.is_discarded()) << "not JSON: " << a.raw;
        if (r.status >= 400) {
            EXPECT_TRUE(a.body.contains("error")) << a.raw;
        }
        // Skipped after a wrong status, since an error body lacks the fields the checks read. If a
        // sign-up fails, its token stays empty and the later rows of that player go out without a
        // header.
        if (r.check && a.status == r.status) r.check(a.body);
    }

    // The database holds the tokens' hashes only.
    const std::string stored = Cluster().Psql("SELECT count(*) FROM players WHERE token_hash = sha256(convert_to('" +
                                              ann + "', 'UTF8'))");
    EXPECT_EQ(stored, "1");
    // Casting the row to text searches all its columns at once. A token may contain "_", which
    // LIKE takes as any one character; that can only widen the match, so a count of 0 still proves
    // the token is absent.
    EXPECT_EQ(Cluster().Psql("SELECT count(*) FROM players p WHERE p::text LIKE '%" + ann + "%'"), "0");
}

// Bytes sent as they are on a connection of their own; what came back before the service
// closed it (or 5 s passed).
std::string RawExchange(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // The limit applies to each recv, so the wait starts anew after every piece that arrives. It
    // keeps a connection left open from blocking the test for ever.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program. A failed connect or a partial send returns an empty string.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        // Ends on 0 when the service closes and on -1 for an error or the timeout; what had
        // arrived by then is kept.
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return got;
}

// Each refusal says what was wrong with the request: the routes' own reasons come through as
// they wrote them, and the generic texts are only for what no route answered.
TEST(BoardsApi, ErrorAnswersSayWhatWasWrong) {
    Running s(TestConfig());
    const std::string token = SignUp(s.port, "Ann");
    const std::string wellFormed = boards::NewToken();  // the right shape, but no player's
    struct Row {
        const char* what;
        const char* method;
        std::string path;
        std::string authorization;
        std::string body;
        int status;
        // Compared as a whole, so rewording a message in the service means changing it here as
        // well.
        std::string error;
    };
    const std::string bearer = "Bearer " + token;
    const std::string score = ScoreBody(1);
    const std::string game = "TBRP";  // the token is looked at before the body
    // The altered tokens each break one thing: replacing the 21st character by a space keeps the
    // length, while an added "A" changes nothing but the length. The truncated game is given its
    // length, 11, because the text contains a zero byte that would otherwise end it: 4 bytes of
    // mark, 2 of version, 1 of build length and the 4 of "test", with the frame count missing. The
    // oversized game has 4194305 bytes, one more than 4 MiB.
    const std::vector<Row> rows{
        {"no token", "POST", "/v1/games", "", game, 401, "no token"},
        {"another scheme", "POST", "/v1/games", "Basic YTpi", game, 401, "no token"},
        {"a short token", "POST", "/v1/games", "Bearer abc", game, 401, "not a valid token"},
        {"a token one character too long", "POST", "/v1/games", "Bearer " + token + "A", game, 401,
         "not a valid token"},
        {"a token with a character outside base64url", "POST", "/v1/games",
         "Bearer " + token.substr(0, 42) + "=", game, 401, "not a valid token"},
        {"a token with a space inside", "PUT", "/v1/players/me", "Bearer " + token.substr(0, 20) + " " + token.substr(21),
         R"({"name":"Eve"})", 401, "not a valid token"},
        {"a token in standard base64", "GET", "/v1/players/me", "Bearer " + token.substr(0, 42) + "+", "", 401,
         "not a valid token"},
        {"a malformed token for one's rank", "GET", kBest + "/me", "Bearer x", "", 401, "not a valid token"},
        {"a well-formed token nobody holds", "POST", "/v1/games", "Bearer " + wellFormed, game, 401,
         "unknown token"},
        {"a well-formed token nobody holds, for the name", "GET", "/v1/players/me", "Bearer " + wellFormed, "", 401,
         "unknown token"},

        {"a score sent as a number", "POST", kBest + "/scores", bearer, score, 410,
         "scores are no longer taken as numbers: send the game's replay to POST /v1/games"},
        {"reading an unknown board", "GET", "/v1/boards/nope", "", "", 404, "no such board"},
        {"own rank on an unknown board", "GET", "/v1/boards/nope/me", bearer, "", 404, "no such board"},
        {"an unknown path", "GET", "/v1/nothing/here", "", "", 404, "no such resource"},
        {"a path below a board's rank", "GET", kBest + "/me/more", bearer, "", 404, "no such resource"},

        {"a game that is no replay", "POST", "/v1/games", bearer, R"({"score":5})", 400,
         "not a replay: not a replay (no TBRP mark)"},
        {"a game cut inside its header", "POST", "/v1/games", bearer, std::string("TBRP\x01\x00\x04test", 11), 400,
         "not a replay: truncated header"},
        {"a game over 4 MiB", "POST", "/v1/games", bearer, std::string((4u << 20) + 1, 'T'), 413,
         "the body is larger than 4 MiB"},
        {"a body that is not JSON", "PUT", "/v1/players/me", bearer, "{\"name\":", 400, "the body is not a JSON object"},
        {"a body over 1 KiB", "PUT", "/v1/players/me", bearer, "{\"name\":\"a\"" + std::string(1100, ' ') + "}", 413,
         "the body is larger than 1 KiB"},
        {"a limit of 0", "GET", kBest + "?limit=0", "", "", 400, "limit must be a whole number from 1 to 100"},
        {"around over 25", "GET", kBest + "/me?around=26", bearer, "", 400, "around must be a whole number from 0 to 25"},
        {"a name that is not text", "PUT", "/v1/players/me", bearer, R"({"name":5})", 400, "name must be a string"},
        {"a name too long", "PUT", "/v1/players/me", bearer, R"({"name":"aaaaaaaaaaaaaaaaaaaaa"})", 400,
         "the name is longer than 20 characters"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The token argument stays empty and the full header text is passed, so malformed headers
        // go out as written. An empty text sends no Authorization header.
        const Answer a = Call(s.port, r.method, r.path, "", r.body, r.authorization);
        EXPECT_EQ(a.status, r.status) << a.raw;
        // Must stop the test here, because value() throws on anything that is not an object.
        ASSERT_TRUE(a.body.is_object()) << a.raw;
        EXPECT_EQ(a.body.value("error", ""), r.error) << a.raw;
    }

    // A request no route could read: the generic answer, as JSON.
    const std::string raw = RawExchange(s.port, "NOT AN HTTP REQUEST\r\n\r\n");
    EXPECT_EQ(raw.rfind("HTTP/1.1 400", 0), 0u) << raw;
    const std::size_t body = raw.find("\r\n\r\n");
    // Must stop the test here: npos + 4 wraps round to 3, and the parse below would start inside
    // the status line.
    ASSERT_NE(body, std::string::npos) << raw;
    const json j = json::parse(raw.substr(body + 4), nullptr, false);
    ASSERT_TRUE(j.is_object()) << raw;
    EXPECT_EQ(j.value("error", ""), "malformed request") << raw;
}

// The buckets with the clock passed in: a burst of the limit, refilled at the limit a minute,
// and never more than the limit however long a client has been away.
TEST(BoardsRateLimits, ABucketRefillsAtTheLimitAMinuteUpToTheLimit) {
    using namespace std::chrono_literals;
    using Clock = boards::RateLimiter::Clock;
    // A limit of 3 a minute gives one token back every 20 seconds, which is where the expected
    // waits below come from.
    boards::RateLimiter limiter(3);
    // A fixed moment passed in by hand, so the results do not depend on how fast the test runs.
    const Clock::time_point t0 = Clock::time_point{} + 1000h;
    struct Step {
        const char* what;
        const char* key;
        Clock::duration at;  // after t0
        int taken;           // requests let through of the 5 asked at that moment
        int retryAfter;      // said to the first one refused
    };
    // The steps build on each other, with time moving forward for each key. "a" empties its bucket
    // at 0 s, gets one token at 20 s and spends it, and has half a token at 30 s, so 10 s are
    // missing. That also shows refused requests cost nothing. "b" at 19.999 s lacks a thousandth
    // of a second, and the wait is rounded up to 1 s, not down to 0.
    const Step steps[] = {
        {"a new client: a burst of the limit", "a", 0s, 3, 20},
        {"another client has a bucket of its own", "b", 0s, 3, 20},
        {"a third of a minute later: exactly one token", "a", 20s, 1, 20},
        {"just short of one token", "b", 19999ms, 0, 1},
        {"half a token", "a", 30s, 0, 10},
        {"an hour away: still the limit, no more", "a", 1h, 3, 20},
        {"days away: still the limit", "b", 72h, 3, 20},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int taken = 0, retryAfter = 0;
        // Five requests are more than the limit of 3, so each step sees at least one refusal and
        // has a wait to compare.
        for (int i = 0; i < 5; ++i) {
            int retry = 0;
            if (limiter.Take(s.key, &retry, t0 + s.at)) {
                ++taken;
            } else if (retryAfter == 0) {
                // Keeps the wait of the first refusal; 0 stands for "none seen yet".
                retryAfter = retry;
            }
        }
        EXPECT_EQ(taken, s.taken);
        EXPECT_EQ(retryAfter, s.retryAfter);
    }
    // A limit of 0 switches limiting off: a hundred requests at the same moment all pass. No place
    // for a wait is given, as none is refused.
    boards::RateLimiter off(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.Take("a", nullptr, t0));
}

// A rank is 1 plus the number of strictly higher scores, so equal scores share a rank and the next
// lower one skips ahead. Within a tie the order is that of arrival.
TEST(BoardsApi, RanksAndNeighboursWithTies) {
    auto config = TestConfig();
    // A board of its own keeps scores seeded by other tests out of the expected lists.
    config.boards = {{"ties.best", boards::BoardKind::Best}};
    Running s(config);
    const std::string board = "/v1/boards/ties.best";
    std::map<std::string, std::string> tokens;
    // Reached in this order: equal scores rank alike and list by who got there first.
    const std::vector<std::pair<std::string, int>> scores{{"p1", 300}, {"p2", 200}, {"p3", 200}, {"p4", 200},
                                                          {"p5", 100}, {"p6", 50},  {"p7", 50}};
    // The order of this loop matters: SeedScore stores a falling tiebreak, so among equal scores
    // the player seeded earlier has the larger one and is listed first.
    for (const auto& [name, score] : scores) {
        tokens[name] = SignUp(s.port, name);
        SeedScore("ties.best", tokens[name], score);
    }
    const std::string late = SignUp(s.port, "late");  // has no score on the board

    Answer top = Call(s.port, "GET", board);
    ASSERT_EQ(top.status, 200);
    EXPECT_EQ(Names(top.body["entries"]), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6", "p7"}));
    // One score is above the three of 200, so they share rank 2. Four are above p5, giving 5, and
    // five are above p6 and p7, giving 6 for both.
    EXPECT_EQ(Ranks(top.body["entries"]), (std::vector<int>{1, 2, 2, 2, 5, 6, 6}));
    top = Call(s.port, "GET", board + "?limit=3");
    // The limit counts entries and not ranks, so it may cut through a tie: p4 also has rank 2 but
    // is left out.
    EXPECT_EQ(Ranks(top.body["entries"]), (std::vector<int>{1, 2, 2}));

    struct Case {
        std::string who;
        int around;
        int rank;
        std::vector<std::string> names;
        std::vector<int> ranks;
    };
    // The window goes by place in the list, not by rank: p3 with one neighbour gets p2 and p4,
    // though all three have rank 2. At the ends it is cut short and not filled up from the other
    // side, so p1 with two neighbours gets three entries and not five.
    const std::vector<Case> cases{
        {"p3", 1, 2, {"p2", "p3", "p4"}, {2, 2, 2}},
        {"p3", 2, 2, {"p1", "p2", "p3", "p4", "p5"}, {1, 2, 2, 2, 5}},
        {"p1", 2, 1, {"p1", "p2", "p3"}, {1, 2, 2}},
        {"p7", 2, 6, {"p5", "p6", "p7"}, {5, 6, 6}},
        {"p6", 1, 6, {"p5", "p6", "p7"}, {5, 6, 6}},
        {"p4", 0, 2, {"p4"}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who + " around " + std::to_string(c.around));
        const Answer a =
            Call(s.port, "GET", board + "/me?around=" + std::to_string(c.around), tokens[c.who]);
        // Stops at a failed answer, since the lines below read fields that an error body does not
        // have.
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(a.body["entry"]["rank"], c.rank);
        EXPECT_EQ(Names(a.body["entries"]), c.names);
        EXPECT_EQ(Ranks(a.body["entries"]), c.ranks);
        // Exactly one entry may carry the mark, and it must be the caller's, even when neighbours
        // have the same score and rank.
        int marked = 0;
        for (const auto& e : a.body["entries"])
            if (e.value("you", false)) {
                ++marked;
                EXPECT_EQ(e["name"], c.who);
            }
        EXPECT_EQ(marked, 1);
    }

    // Catching up with the leader ranks alike, listed after the one who was there first.
    SeedScore("ties.best", tokens["p4"], 300);
    top = Call(s.port, "GET", board + "?limit=4");
    // Raising p4 from 200 to 300 also gave it a new, later tiebreak, so it comes after p1 in the
    // shared rank 1. Two scores are now above p2 and p3, which moves them from rank 2 to 3.
    EXPECT_EQ(Names(top.body["entries"]), (std::vector<std::string>{"p1", "p4", "p2", "p3"}));
    EXPECT_EQ(Ranks(top.body["entries"]), (std::vector<int>{1, 1, 3, 3}));

    const Answer none = Call(s.port, "GET", board + "/me", late);
    ASSERT_EQ(none.status, 200);
    // A known player without a score is no error: the answer is 200 with a null entry and an empty
    // list.
    EXPECT_TRUE(none.body["entry"].is_null());
    EXPECT_TRUE(none.body["entries"].empty());
}

// Compares the ranks the service gives with ranks counted here directly from the list of scores,
// for each player and for the neighbours shown.
TEST(BoardsApi, RanksCountedFromMarksMatchTheExactOnes) {
    auto config = TestConfig();
    config.boards = {{"marks.best", boards::BoardKind::Best}};
    config.exactRanksUpTo = 0;  // every board counts from marks
    config.rankMarkEvery = 2;
    config.rankMarksSeconds = 0;
    Running s(config);
    const std::string board = "/v1/boards/marks.best";
    // Has ties of three and of two as well as single scores, so ranks are checked inside a tie and
    // right after one.
    const std::vector<int> scores{900, 700, 700, 700, 500, 400, 400, 300, 100, 100, 50};
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        tokens.push_back(SignUp(s.port, "m" + std::to_string(i)));
        SeedScore("marks.best", tokens.back(), scores[i]);
    }
    // Called after the seeding, so that the marks are made with all eleven scores in place.
    s.service->CountRankMarks();
    // Without this check the ranks could agree although no marks had been stored, and the test
    // would say nothing about them.
    EXPECT_NE(Cluster().Psql("SELECT count(*) FROM rank_marks m JOIN boards b ON b.id = m.board_id "
                             "WHERE b.name = 'marks.best'"),
              "0");
    for (std::size_t i = 0; i < scores.size(); ++i) {
        SCOPED_TRACE(scores[i]);
        // For 400 five scores are higher, so the rank is 6 for both holders; for 50 ten are
        // higher, so it is 11.
        const int exact = 1 + static_cast<int>(std::count_if(scores.begin(), scores.end(), [&](int x) { return x > scores[i]; }));
        const Answer a = Call(s.port, "GET", board + "/me?around=1", tokens[i]);
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(a.body["entry"]["rank"], exact);
        for (const auto& e : a.body["entries"]) {
            const int score = e["score"];
            // The neighbours' ranks have to be exact too, so each is worked out again from the
            // score in its own entry.
            EXPECT_EQ(e["rank"], 1 + std::count_if(scores.begin(), scores.end(), [&](int x) { return x > score; }));
        }
    }
}

// The calls are counted against two limits at once. Sign-up is the address's first request, the
// player's three good ones are 2 to 4, the refused one is the fifth, the board list the sixth, and
// the next is turned away. So a request refused for the player still counts for the address.
TEST(BoardsApi, RateLimitsPerPlayerAndPerAddress) {
    auto config = TestConfig();
    // The higher of the two limits, so that the player's is reached first and one request is left
    // to show that the address is still served.
    config.addressLimit = 6;
    config.tokenLimit = 3;
    Running s(config);
    const std::string token = SignUp(s.port);  // 1 from the address
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(s.port, "GET", "/v1/players/me", token).status, 200);
    const Answer player = Call(s.port, "GET", "/v1/players/me", token);  // the player's 4th
    EXPECT_EQ(player.status, 429) << player.raw;
    // A missing header is read as "0", which fails the comparison; std::stoi would throw on an
    // empty string.
    EXPECT_GE(std::stoi(player.retryAfter.empty() ? "0" : player.retryAfter), 1);
    EXPECT_EQ(Call(s.port, "GET", "/v1/boards").status, 200);  // the address's 6th
    const Answer address = Call(s.port, "GET", "/v1/boards");
    EXPECT_EQ(address.status, 429) << address.raw;
    EXPECT_FALSE(address.retryAfter.empty());
}

// Checks the query plans and not the results: reading a board must go through the index and not
// through the whole table.
TEST(BoardsApi, RankQueriesWalkTheIndex) {
    Running s(TestConfig());  // the schema is in place
    // Twenty thousand rows make a full scan costly enough for the planner to prefer the index. The
    // scores are spread over 0 to 4999, so many players tie. ANALYZE refreshes the statistics the
    // planner chooses by; without it the plan could rest on old row counts.
    Cluster().Psql(
        "INSERT INTO boards (name) VALUES ('index.check') ON CONFLICT DO NOTHING; "
        "INSERT INTO players (token_hash, name) SELECT sha256(int4send(g)), 'bulk' FROM generate_series(1, 20000) g "
        "ON CONFLICT DO NOTHING; "
        "INSERT INTO scores (board_id, player_id, score, tiebreak) SELECT (SELECT id FROM boards WHERE name = "
        "'index.check'), id, (id * 7919) % 5000, -nextval('score_order') FROM players WHERE name = 'bulk' "
        "ON CONFLICT DO NOTHING; ANALYZE scores");
    const std::string b = "(SELECT id FROM boards WHERE name = 'index.check')";
    // Four shapes of query: the top of the board, a count above a score, a count between two
    // scores, and the next entries above a given place. The last compares (score, tiebreak) as a
    // pair, score first, so it continues correctly inside a tie.
    const std::vector<std::string> queries{
        "SELECT player_id FROM scores WHERE board_id = " + b + " ORDER BY score DESC, tiebreak DESC LIMIT 10",
        "SELECT count(*) FROM scores WHERE board_id = " + b + " AND score > 4990",
        "SELECT count(*) FROM scores WHERE board_id = " + b + " AND score > 2500 AND score < 2510",
        "SELECT player_id FROM scores WHERE board_id = " + b +
            " AND (score, tiebreak) > (2500, -10000) ORDER BY score, tiebreak LIMIT 2",
    };
    for (const std::string& q : queries) {
        SCOPED_TRACE(q);
        // EXPLAIN shows the plan without running the query.
        const std::string plan = Cluster().Psql("EXPLAIN " + q);
        // Looks for the index by name, so renaming it in the schema means changing it here.
        EXPECT_NE(plan.find("scores_by_rank"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("Seq Scan on scores"), std::string::npos) << plan;
    }
}

TEST(BoardsApi, CopiesStartingTogetherMigrateOnce) {
    // A new database has none of the service's tables yet. The statement has a call of its own
    // because PostgreSQL refuses CREATE DATABASE inside a transaction, and several statements in
    // one psql command share one.
    Cluster().Psql("CREATE DATABASE fresh");
    auto config = TestConfig();
    // In a libpq connection string a later dbname replaces an earlier one, so adding it at the end
    // is enough.
    config.database += " dbname=fresh";
    // Holding the copies here keeps all three running until the test ends, so each can be asked
    // for its health.
    std::vector<std::unique_ptr<Running>> copies;
    for (int i = 0; i < 3; ++i) copies.push_back(std::make_unique<Running>(config));
    for (auto& c : copies) EXPECT_EQ(Call(c->port, "GET", "/health").status, 200);
    // Runs psql directly, because the cluster's Psql uses the cluster's own connection string and
    // not the one for "fresh".
    const std::string versions =
        Shell("psql -X -A -t \"" + config.database + "\" -c 'SELECT count(*), count(DISTINCT version) FROM schema_migrations'");
    const std::string n = std::to_string(boards::Migrations().size());
    // Psql puts "|" between columns. Both counts must equal the number of migrations: a version
    // recorded twice would raise the first above the second, and a skipped one would lower both.
    EXPECT_EQ(versions, n + "|" + n);
}

TEST(BoardsNames, WhatMakesADisplayName) {
    struct Case {
        std::string raw;
        // Empty when the name must be refused; otherwise the name as it is to be stored.
        std::optional<std::string> cleaned;
    };
    // Unicode spaces such as U+3000 and U+00A0 are trimmed at the ends like plain ones, so a name
    // made of them is blank and refused, while a space inside stays. Control and zero-width
    // characters and malformed UTF-8 are refused outright and not repaired. The last case shows
    // that a character of four bytes passes unchanged.
    const std::vector<Case> cases{
        {"Ann", "Ann"},
        {"  Ann \u3000", "Ann"},
        {"a b", "a b"},
        {std::string(20, 'x'), std::string(20, 'x')},
        {std::string(21, 'x'), std::nullopt},
        {"", std::nullopt},
        {" \u00a0 ", std::nullopt},
        {"tab\there", std::nullopt},
        {"zero\u200bwidth", std::nullopt},
        {"\xc0\xaf", std::nullopt},        // overlong '/'
        {"\xed\xa0\x80", std::nullopt},    // a surrogate
        {"\xff", std::nullopt},
        {"caf\xc3", std::nullopt},         // cut short
        {"\xf0\x9f\x8e\xb1 8", "\xf0\x9f\x8e\xb1 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(boards::CleanDisplayName(c.raw), c.cleaned);
    }
}

TEST(BoardsTokens, RandomAndWellFormed) {
    const std::string a = boards::NewToken(), b = boards::NewToken();
    EXPECT_NE(a, b);
    EXPECT_TRUE(boards::LooksLikeToken(a));
    // One character short: the length has to match exactly.
    EXPECT_FALSE(boards::LooksLikeToken(a.substr(1)));
    // The length is right again, but "=" is not among the characters a token may have.
    EXPECT_FALSE(boards::LooksLikeToken(a.substr(1) + "="));
    EXPECT_EQ(boards::BearerToken("Bearer " + a), a);
    // The scheme is matched without regard to case, and the token comes back unchanged.
    EXPECT_EQ(boards::BearerToken("bearer " + a), a);
    // Another scheme and a missing header both give an empty string, so a caller cannot tell them
    // apart.
    EXPECT_EQ(boards::BearerToken("Basic " + a), "");
    EXPECT_EQ(boards::BearerToken(""), "");
}

}  // namespace
}  // namespace boards_test
