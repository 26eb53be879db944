/*
 * Answers the leaderboards' HTTP requests from a PostgreSQL database. A request passes the CORS
 * and rate checks, then goes to the first matching row of a route table, whose handler checks the
 * token and input before it borrows a connection and runs a named statement. Paths outside the API
 * may be served from a static folder. A background thread migrates the database, fills in the
 * board ids and only then raises the ready flag; until that moment API requests get 503. The same
 * thread later rebuilds the rank marks at intervals. Construct, then call either Bind and Run, or
 * Start; Stop ends both threads.
 */
#include "BoardsService.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "Database.h"
#include "Games.h"
#include "Inflate.h"
#include "Http.h"
#include "HttpServer.h"
#include "Log.h"
#include "Migrations.h"
#include "Names.h"
#include "RateLimiter.h"
#include "Tokens.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace boards {
using nlohmann::json;

namespace {

// In bytes. Dispatch words its 413 by comparing a route's limit with this one, so a route with a
// third limit would need a wording of its own.
constexpr std::size_t kMaxBody = 1024;
// A game is its replay: up to 4 MiB (gzip or not), the only body bigger than 1 KiB.
constexpr std::size_t kMaxGameBody = kMaxReplayBytes;
// The refusals in Top and OwnPlace spell out 100 and 25, so they have to change together with
// these two.
constexpr int kMaxLimit = 100;
constexpr int kMaxAround = 25;

// Handlers run these by name and read the columns by position, so a change to a SELECT list has to
// be followed in its handler. Numbers are passed as text and cast in the SQL. rank() and
// scores_above look at the score alone, so equal scores share a place: 50, 50, 40 rank 1, 1, 3 in
// "top". The tiebreak only settles the order of the rows.
const std::vector<Statement>& Statements() {
    static const std::vector<Statement> s{
        // A player left unnamed is called after its number, so no two default names are alike.
        {"create_player", R"sql(
WITH n AS (SELECT nextval(pg_get_serial_sequence('players', 'id')) AS id)
INSERT INTO players (id, token_hash, name) OVERRIDING SYSTEM VALUE
SELECT n.id, $1::bytea, coalesce(nullif($2::text, ''), 'Player ' || n.id) FROM n
RETURNING id, name)sql"},
        {"player", "SELECT id, name FROM players WHERE token_hash = $1::bytea"},
        {"rename", "UPDATE players SET name = $2::text WHERE token_hash = $1::bytea RETURNING id, name"},
        // Ranks of the best rows need only those rows: nobody outside them is above them.
        {"top", R"sql(
SELECT rank() OVER (ORDER BY t.score DESC), t.player_id, p.name, t.score
FROM (SELECT player_id, score, tiebreak FROM scores WHERE board_id = $1::smallint
      ORDER BY score DESC, tiebreak DESC LIMIT $2::integer) t
JOIN players p ON p.id = t.player_id
ORDER BY t.score DESC, t.tiebreak DESC)sql"},
        {"own", R"sql(
SELECT s.score, s.tiebreak,
       1 + scores_above($1::smallint, s.score)
FROM scores s WHERE s.board_id = $1::smallint AND s.player_id = $2::bigint)sql"},
        // The K rows just above and just below a place in the ranking order, best first.
        {"around", R"sql(
SELECT 1 + scores_above($1::smallint, n.score),
       n.player_id, p.name, n.score, n.tiebreak
FROM ((SELECT player_id, score, tiebreak FROM scores
       WHERE board_id = $1::smallint AND (score, tiebreak) > ($2::integer, $3::bigint)
       ORDER BY score, tiebreak LIMIT $4::integer)
      UNION ALL
      (SELECT player_id, score, tiebreak FROM scores
       WHERE board_id = $1::smallint AND (score, tiebreak) < ($2::integer, $3::bigint)
       ORDER BY score DESC, tiebreak DESC LIMIT $4::integer)) n
JOIN players p ON p.id = n.player_id
ORDER BY n.score DESC, n.tiebreak DESC)sql"},
        {"health", "SELECT 1"},
    };
    return s;
}

// A missing key gives the fallback, while a malformed or out-of-range value gives nothing, so that
// the caller can answer 400. The whole text has to be the number: for "10x" from_chars stops at
// the x and p falls short of the end, and "+5" or a number too big for an int fails in ec.
std::optional<int> QueryInt(const HttpRequest& req, const char* key, int fallback, int lo, int hi) {
    const std::optional<std::string> v = req.Query(key);
    if (!v) return fallback;
    int n = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || p != v->data() + v->size() || n < lo || n > hi) return std::nullopt;
    return n;
}

// The "you" key is present only on the asking player's own row and is left out elsewhere, not set
// to false.
json Entry(long long rank, long long player, const std::string& name, long long score, long long self) {
    json e{{"rank", rank}, {"player", player}, {"name", name}, {"score", score}};
    if (player == self) e["you"] = true;
    return e;
}

}  // namespace

// One instance is shared by all requests. The board map takes no lock: its ids are written before
// ready turns true, and handlers run only after they have seen it true.
struct BoardsService::Impl {
    // The flag is kept by reference and changes later, so it has to outlive this object.
    Impl(const Config& c, const std::atomic<bool>& ready)
        : db(c.database, Statements(), c.connections),
          byAddress(c.addressLimit),
          byToken(c.tokenLimit),
          bySignUp(c.signUpLimit),
          allowOrigin(c.allowOrigin),
          ready(ready),
          verifiers(c.verifiers) {
        // Only the digest of the operators' token is kept. An empty token leaves operatorHash
        // empty, which AdminQueue reads as not configured; hashing the empty text instead would
        // give a digest that looks like a real one.
        if (!c.operatorToken.empty()) {
            operatorHash.resize(SHA256_DIGEST_LENGTH);
            SHA256(reinterpret_cast<const unsigned char*>(c.operatorToken.data()), c.operatorToken.size(),
                   reinterpret_cast<unsigned char*>(operatorHash.data()));
        }
    }

    // What every request meets before its route: CORS, the address's rate limit and the
    // database being ready. True when that already answered the request.
    bool Front(const std::string& method, const std::string& path, const std::string& remoteAddr, HttpResponse& res);
    // Runs the request's route; 404 when there is none.
    void Dispatch(HttpRequest& req, HttpResponse& res);

    // The routes (the table below says which request reaches which).
    void SignUp(const HttpRequest& req, HttpResponse& res);
    void Me(const HttpRequest& req, HttpResponse& res);
    void Rename(const HttpRequest& req, HttpResponse& res);
    void ListBoards(const HttpRequest& req, HttpResponse& res);
    void SubmitScore(const HttpRequest& req, HttpResponse& res);
    void PostGame(const HttpRequest& req, HttpResponse& res);
    void GetGame(const HttpRequest& req, HttpResponse& res);
    void AdminQueue(const HttpRequest& req, HttpResponse& res);
    void Top(const HttpRequest& req, HttpResponse& res);
    void OwnPlace(const HttpRequest& req, HttpResponse& res);
    void Health(const HttpRequest& req, HttpResponse& res);

    // The id stays 0 until the preparing thread has read the real one from the database.
    struct Board {
        BoardKind kind;
        int id = 0;
    };

    // Helpers of the routes; each writes the refusal itself when it returns nothing.
    std::optional<TokenHash> Authorise(const HttpRequest& req, HttpResponse& res);
    static std::optional<json> Object(const HttpRequest& req, HttpResponse& res, bool emptyOk);
    static std::optional<std::string> NameOf(const json& body, HttpResponse& res);
    const Board* FindBoard(const std::string& name, HttpResponse& res) const;
    static void UnknownToken(HttpResponse& res);

    // The route's body limit (1 KiB when it gives none, or when no route matches).
    std::size_t BodyLimit(const std::string& method, const std::string& path) const;
    // Everything a request meets: the front, then its route or a file of the static folder.
    void Handle(HttpRequest& req, HttpResponse& res);
    void ServeFile(const HttpRequest& req, HttpResponse& res) const;

    // Null until BoardsService's constructor makes it, because its callbacks refer back to this
    // object.
    std::unique_ptr<HttpServer> http;
    // Held in canonical form, since ServeFile compares resolved paths with it as text.
    std::filesystem::path staticDir;  // empty: none
    Database db;
    // The limiters are charged at different steps: this one in Front, byToken in Authorise and
    // bySignUp in SignUp. A sign-up therefore counts against both address limits.
    RateLimiter byAddress;
    RateLimiter byToken;
    RateLimiter bySignUp;  // per address
    std::string allowOrigin;
    const std::atomic<bool>& ready;
    Verifiers verifiers;       // the builds whose games can be played back
    std::string operatorHash;  // SHA-256 of the operators' token; empty: none configured
    std::map<std::string, Board> boards;  // written before the service is ready, read-only after
};

namespace {

struct Route {
    const char* method;
    const char* path;  // "{name}" segments come to the handler as req.params, in order
    // Tried once more on a fresh database connection when the first one was lost: the
    // request may be repeated without doing twice what it does.
    bool repeatable;
    void (BoardsService::Impl::*handler)(const HttpRequest&, HttpResponse&);
    std::size_t maxBody = kMaxBody;  // the most bytes its body may carry
};

using S = BoardsService::Impl;
// The first row that fits wins, and a HEAD request uses the GET rows. Sign-up is the one row that
// is not repeatable: if the connection drops after the insert was committed, a second run would
// draw a new token and create a second player. Renaming twice to the same name ends in the same
// state.
const Route kRoutes[] = {
    {"POST", "/v1/players", false, &S::SignUp},
    {"GET", "/v1/players/me", true, &S::Me},
    {"PUT", "/v1/players/me", true, &S::Rename},
    {"GET", "/v1/boards", true, &S::ListBoards},
    {"POST", "/v1/boards/{board}/scores", true, &S::SubmitScore},
    {"POST", "/v1/games", true, &S::PostGame, kMaxGameBody},  // the same replay twice is one game
    {"GET", "/v1/games/{game}", true, &S::GetGame},
    {"GET", "/v1/admin/queue", true, &S::AdminQueue},
    {"GET", "/v1/boards/{board}", true, &S::Top},
    {"GET", "/v1/boards/{board}/me", true, &S::OwnPlace},
    {"GET", "/health", true, &S::Health},
};

// Runs a route: database trouble becomes 503 (tried once more on a fresh connection when the
// request may be repeated), other failures 500.
void Guarded(S& service, const Route& route, const HttpRequest& req, HttpResponse& res) {
    // At most two rounds: a repeatable route that loses its connection on attempt 0 goes round
    // again, and on attempt 1 falls through to the 503. The retry runs the whole handler, so
    // Authorise charges the player's limit again.
    for (int attempt = 0;; ++attempt) {
        try {
            (service.*route.handler)(req, res);
            return;
        } catch (const DatabaseUnavailable& e) {
            if (route.repeatable && attempt == 0) continue;
            // Once every few seconds of an outage is enough for the log.
            static std::atomic<std::int64_t> lastLogged{0};
            // The steady clock keeps the interval right when the system time is changed.
            const std::int64_t now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            std::int64_t last = lastLogged.load();
            // Several threads may see the same old time, but the exchange succeeds for just one of
            // them, which writes the line. With the last line at second 100, a failure at 104 is
            // silent and one at 105 is logged.
            if (now - last >= 5 && lastLogged.compare_exchange_strong(last, now)) LogError(e.what());
            res.SetHeader("Retry-After", "1");
            res.Error(503, "the leaderboards are unavailable; try again shortly");
            return;
        } catch (const DatabaseError& e) {
            LogError(std::string("database: ") + e.what());
            res.Error(500, "internal error");
            return;
        } catch (const std::exception& e) {
            LogError(e.what());
            res.Error(500, "internal error");
            return;
        }
    }
}

// The digest is raw bytes, possibly with zeros among them, so it goes as bytes to match the bytea
// column and not as text.
Param HashParam(const TokenHash& h) { return Param::Bytes(h.data(), h.size()); }

}  // namespace

bool BoardsService::Impl::Front(const std::string& method, const std::string& path, const std::string& remoteAddr,
                                HttpResponse& res) {
    // Set ahead of the checks below so that a browser page can also read a 429 or 503. A preflight
    // OPTIONS request ends here and is not charged to the address. With no origin configured,
    // OPTIONS gets no special treatment.
    if (!allowOrigin.empty()) {
        res.SetHeader("Access-Control-Allow-Origin", allowOrigin);
        res.SetHeader("Vary", "Origin");
        if (method == "OPTIONS") {
            res.SetHeader("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
            res.SetHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.SetHeader("Access-Control-Max-Age", "600");
            res.status = 204;
            return true;
        }
    }
    // rfind with position 0 tests for a prefix. Other paths skip the rate limit and the ready
    // check, so the static folder is served even while the database is down.
    if (path.rfind("/v1/", 0) != 0 && path != "/health") return false;
    int retry = 0;
    if (!byAddress.Take(remoteAddr, &retry)) {
        res.SetHeader("Retry-After", std::to_string(retry));
        res.Error(429, "too many requests from this address");
        return true;
    }
    // Comes after the limiter, so clients polling during the start are counted too.
    if (!ready) {
        res.SetHeader("Retry-After", "1");
        res.Error(503, "the leaderboards are starting");
        return true;
    }
    return false;
}

// MatchPath puts the path's {name} segments into req.params, which handlers read by index without
// checking; the pattern in the table guarantees they are there.
void BoardsService::Impl::Dispatch(HttpRequest& req, HttpResponse& res) {
    const bool head = req.method == "HEAD";
    for (const Route& r : kRoutes) {
        if ((head ? std::string_view("GET") : std::string_view(req.method)) != r.method || !MatchPath(r.path, req.path, &req.params)) continue;
        // The same limit that BodyLimit gives the server, held here once more before a handler
        // sees the body.
        if (req.body.size() > r.maxBody)
            return res.Error(413, r.maxBody == kMaxBody ? "the body is larger than 1 KiB" : "the body is larger than 4 MiB");
        Guarded(*this, r, req, res);
        return;
    }
    res.Error(404, "no such resource");
}

// Checks the token's form and its rate, not whether a player owns it. That shows only when a
// handler's query finds no row, and the handler then answers through UnknownToken.
std::optional<TokenHash> BoardsService::Impl::Authorise(const HttpRequest& req, HttpResponse& res) {
    const std::string token = BearerToken(req.Header("Authorization"));
    // Refused before the limiter is touched, so malformed tokens create no entries there.
    if (token.empty() || !LooksLikeToken(token)) {
        res.SetHeader("WWW-Authenticate", "Bearer");
        res.Error(401, token.empty() ? "no token" : "not a valid token");
        return std::nullopt;
    }
    const TokenHash hash = HashToken(token);
    int retry = 0;
    // The limiter's key is the hash, so the token itself is not kept in its table.
    if (!byToken.Take(std::string(reinterpret_cast<const char*>(hash.data()), hash.size()), &retry)) {
        res.SetHeader("Retry-After", std::to_string(retry));
        res.Error(429, "too many requests from this player");
        return std::nullopt;
    }
    return hash;
}

void BoardsService::Impl::UnknownToken(HttpResponse& res) {
    res.SetHeader("WWW-Authenticate", "Bearer");
    res.Error(401, "unknown token");
}

// The false argument makes the parser return a discarded value instead of throwing, which would
// end as a 500. Valid JSON of another kind, such as [1], is refused as well. With emptyOk an empty
// body counts as {}; without it, it fails to parse and gets 400.
std::optional<json> BoardsService::Impl::Object(const HttpRequest& req, HttpResponse& res, bool emptyOk) {
    if (req.body.empty() && emptyOk) return json::object();
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        res.Error(400, "the body is not a JSON object");
        return std::nullopt;
    }
    return j;
}

// An empty result means that res already holds the 400, so callers just return. The reason
// CleanDisplayName gives is sent to the client as it is.
std::optional<std::string> BoardsService::Impl::NameOf(const json& body, HttpResponse& res) {
    const auto it = body.find("name");
    if (it == body.end() || !it->is_string()) {
        res.Error(400, "name must be a string");
        return std::nullopt;
    }
    std::string why;
    auto name = CleanDisplayName(it->get<std::string>(), &why);
    if (!name) res.Error(400, why);
    return name;
}

// The pointer leads into the map, which stays unchanged once requests are let in, so it can be
// held for the whole request.
const BoardsService::Impl::Board* BoardsService::Impl::FindBoard(const std::string& name, HttpResponse& res) const {
    const auto it = boards.find(name);
    if (it == boards.end()) {
        res.Error(404, "no such board");
        return nullptr;
    }
    return &it->second;
}

// POST /v1/players {name?}: a new anonymous player, {player, token, name}.
void BoardsService::Impl::SignUp(const HttpRequest& req, HttpResponse& res) {
    int retry = 0;
    if (!bySignUp.Take(req.remoteAddr, &retry)) {
        res.SetHeader("Retry-After", std::to_string(retry));
        return res.Error(429, "too many sign-ups from this address");
    }
    auto body = Object(req, res, true);
    if (!body) return;
    // Left empty when no name was sent; the SQL then builds "Player N" from the new id, and the
    // answer reads the name back from the returned row.
    std::string name;
    if (body->contains("name")) {
        auto n = NameOf(*body, res);
        if (!n) return;
        name = *n;
    }
    // The token leaves the service only in this answer. The table stores its hash, so a lost token
    // cannot be looked up again.
    const std::string token = NewToken();
    const TokenHash hash = HashToken(token);
    // Taken after the checks, here as in the other handlers, so that a refused request holds no
    // connection.
    auto c = db.Acquire();
    Rows r = c->Run("create_player", {HashParam(hash), {name}});
    res.Json(201, json{{"player", r.Int(0, 0)}, {"token", token}, {"name", r.Text(0, 1)}});
}

// GET /v1/players/me: the token's player, {player, name}.
void BoardsService::Impl::Me(const HttpRequest& req, HttpResponse& res) {
    auto hash = Authorise(req, res);
    if (!hash) return;
    auto c = db.Acquire();
    Rows r = c->Run("player", {HashParam(*hash)});
    // A well-formed token that belongs to no player.
    if (r.size() == 0) return UnknownToken(res);
    res.Json(200, json{{"player", r.Int(0, 0)}, {"name", r.Text(0, 1)}});
}

// PUT /v1/players/me {name}: sets the display name.
void BoardsService::Impl::Rename(const HttpRequest& req, HttpResponse& res) {
    auto hash = Authorise(req, res);
    if (!hash) return;
    auto body = Object(req, res, false);
    if (!body) return;
    auto name = NameOf(*body, res);
    if (!name) return;
    auto c = db.Acquire();
    // One statement both finds the player and renames it, so no separate lookup is needed; no
    // returned row means the token is unknown.
    Rows r = c->Run("rename", {HashParam(*hash), {*name}});
    if (r.size() == 0) return UnknownToken(res);
    res.Json(200, json{{"player", r.Int(0, 0)}, {"name", r.Text(0, 1)}});
}

// GET /v1/boards: {boards: [{id, kind}]}.
void BoardsService::Impl::ListBoards(const HttpRequest&, HttpResponse& res) {
    // Comes from memory without a query, in name order because the map is sorted. Starting from
    // array() makes an empty list [] and not null.
    json list = json::array();
    for (const auto& [name, b] : boards)
        list.push_back({{"id", name}, {"kind", b.kind == BoardKind::Best ? "best" : "total"}});
    res.Json(200, json{{"boards", list}});
}

// POST /v1/boards/{board}/scores: a bare number is not a game, and the boards rank only games
// played back. Gone, with where to go instead.
void BoardsService::Impl::SubmitScore(const HttpRequest&, HttpResponse& res) {
    // Neither the token nor the board's name is looked at, so an unknown board gets this answer
    // too.
    res.Error(410, "scores are no longer taken as numbers: send the game's replay to POST /v1/games");
}

// POST /v1/games (replay bytes, gzip allowed): 202 {game, state: pending}, or the state the
// checks before playback settled at once (rejected, unverified); 400 for what is no replay.
void BoardsService::Impl::PostGame(const HttpRequest& req, HttpResponse& res) {
    auto hash = Authorise(req, res);
    if (!hash) return;
    std::string encoding = req.Header("Content-Encoding");
    // Encoding names ignore case. The cast matters because tolower is undefined for negative char
    // values.
    for (char& ch : encoding) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string_view replay = req.body;
    // Declared outside the branch because replay may point into it until SubmitGame has returned.
    std::string inflated;
    if (encoding == "gzip" || encoding == "x-gzip") {
        std::string why;
        // The body limit covers only the compressed bytes, and a small gzip can unfold to far
        // more, so the inflated size is capped separately.
        auto out = Gunzip(req.body, kMaxReplayBytes, &why);
        // The status hangs on the wording of Gunzip's message: "more than" means too large and
        // gives 413, anything else 400. Rewording that message changes the status.
        if (!out) return res.Error(why.find("more than") != std::string::npos ? 413 : 400, why);
        inflated = std::move(*out);
        replay = inflated;
    } else if (!encoding.empty() && encoding != "identity") {
        return res.Error(415, "Content-Encoding must be gzip or none");
    }
    auto c = db.Acquire();
    const GameAnswer a = boards::SubmitGame(*c, *hash, replay, verifiers);
    // Goes through UnknownToken so that the 401 carries its WWW-Authenticate header.
    if (a.status == 401) return UnknownToken(res);
    res.Json(a.status, a.body);
}

// GET /v1/games/{game}: the game's state for the player who sent it (404 for anyone else).
void BoardsService::Impl::GetGame(const HttpRequest& req, HttpResponse& res) {
    auto hash = Authorise(req, res);
    if (!hash) return;
    long long id = 0;
    const std::string& text = req.params[0];
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // "12a", "0", "-3" and a number too large for the type all get the 404 of a game that does not
    // exist, rather than a 400.
    if (ec != std::errc() || p != text.data() + text.size() || id <= 0) return res.Error(404, "no such game");
    auto c = db.Acquire();
    const GameAnswer a = GameOf(*c, *hash, id);
    if (a.status == 401) return UnknownToken(res);
    res.Json(a.status, a.body);
}

// GET /v1/admin/queue (the operators' token): pending, verified, rejected and unverified
// counts and the age of the oldest pending game.
void BoardsService::Impl::AdminQueue(const HttpRequest& req, HttpResponse& res) {
    if (operatorHash.empty()) return res.Error(403, "no operator token is configured");
    const std::string token = BearerToken(req.Header("Authorization"));
    // Hashing what was sent gives both sides the same length, as CRYPTO_memcmp needs, and its
    // running time does not depend on where they differ.
    unsigned char given[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), given);
    if (token.empty() || CRYPTO_memcmp(given, operatorHash.data(), sizeof given) != 0) {
        res.SetHeader("WWW-Authenticate", "Bearer");
        return res.Error(401, "an operator token is needed");
    }
    auto c = db.Acquire();
    const GameAnswer a = QueueReport(*c);
    res.Json(a.status, a.body);
}

// GET /v1/boards/{board}?limit=N: the best N (1..100, default 10).
void BoardsService::Impl::Top(const HttpRequest& req, HttpResponse& res) {
    const std::string& boardName = req.params[0];
    const Board* b = FindBoard(boardName, res);
    if (!b) return;
    // The upper bound also caps the rows one request can make the database read and join.
    const auto limit = QueryInt(req, "limit", 10, 1, kMaxLimit);
    if (!limit) return res.Error(400, "limit must be a whole number from 1 to 100");
    auto c = db.Acquire();
    Rows r = c->Run("top", {{std::to_string(b->id)}, {std::to_string(*limit)}});
    json entries = json::array();
    // No token is asked for here, so -1 stands for nobody and no row is marked as "you".
    for (int i = 0; i < r.size(); ++i) entries.push_back(Entry(r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Int(i, 3), -1));
    res.Json(200, json{{"board", boardName}, {"entries", entries}});
}

// GET /v1/boards/{board}/me?around=K: the player's rank and K neighbours each side (0..25).
void BoardsService::Impl::OwnPlace(const HttpRequest& req, HttpResponse& res) {
    const std::string& boardName = req.params[0];
    const Board* b = FindBoard(boardName, res);
    if (!b) return;
    auto hash = Authorise(req, res);
    if (!hash) return;
    const auto around = QueryInt(req, "around", 2, 0, kMaxAround);
    if (!around) return res.Error(400, "around must be a whole number from 0 to 25");
    auto c = db.Acquire();
    // Looked up apart from the score so that two cases stay distinct: an unknown token is a 401,
    // while a known player without a score on this board gets 200 with a null entry and an empty
    // list.
    Rows p = c->Run("player", {HashParam(*hash)});
    if (p.size() == 0) return UnknownToken(res);
    const long long self = p.Int(0, 0);
    const std::string name = p.Text(0, 1);
    const std::string boardId = std::to_string(b->id);
    Rows own = c->Run("own", {{boardId}, {std::to_string(self)}});
    json out{{"board", boardName}, {"player", self}, {"name", name}, {"entry", nullptr}, {"entries", json::array()}};
    if (own.size() > 0) {
        const long long score = own.Int(0, 0);
        const json me = Entry(own.Int(0, 2), self, name, score, self);
        out["entry"] = me;
        json entries = json::array();
        if (*around > 0) {
            // The query compares strictly with the player's own (score, tiebreak), so the player's
            // row is not among the results and is put in below. It returns up to K rows each side,
            // so the list has at most 2K + 1 entries.
            Rows n = c->Run("around", {{boardId}, {std::to_string(score)}, {own.Text(0, 1)}, {std::to_string(*around)}});
            const long long tiebreak = own.Int(0, 1);
            bool placed = false;
            // With the player at score 50, tiebreak 7 and neighbours 60/1, 50/9, 50/3 and 40/2,
            // the first two are above. At 50/3 the player is inserted first, giving 60, 50/9, the
            // player, 50/3, 40.
            for (int i = 0; i < n.size(); ++i) {
                const long long s = n.Int(i, 3);
                // Rows are best first; the player goes after the last one above.
                const bool above = s > score || (s == score && n.Int(i, 4) > tiebreak);
                if (!placed && !above) {
                    entries.push_back(me);
                    placed = true;
                }
                entries.push_back(Entry(n.Int(i, 0), n.Int(i, 1), n.Text(i, 2), s, self));
            }
            // Nobody is below the player, or there are no neighbours at all, so the loop found no
            // place to insert.
            if (!placed) entries.push_back(me);
        } else {
            entries.push_back(me);
        }
        out["entries"] = entries;
    }
    res.Json(200, out);
}

// GET /health: 200 when the database answers, else 503.
void BoardsService::Impl::Health(const HttpRequest&, HttpResponse& res) {
    auto c = db.Acquire();
    // The result is not looked at: an outage throws, and Guarded turns that into the 503.
    c->Run("health", {});
    res.Json(200, json{{"status", "ok"}});
}

// Has to match routes as Dispatch does, HEAD as GET included, or the server would apply another
// route's limit. POST /v1/games gets 4 MiB, while GET on the same path matches no row and gets 1
// KiB.
std::size_t BoardsService::Impl::BodyLimit(const std::string& method, const std::string& path) const {
    const std::string_view m = method == "HEAD" ? std::string_view("GET") : std::string_view(method);
    for (const Route& r : kRoutes)
        if (m == r.method && MatchPath(r.path, path, nullptr)) return r.maxBody;
    return kMaxBody;
}

// An unknown path under /v1/ ends in Dispatch's 404 and is not looked for in the static folder.
void BoardsService::Impl::Handle(HttpRequest& req, HttpResponse& res) {
    if (Front(req.method, req.path, req.remoteAddr, res)) return;
    if (req.path.rfind("/v1/", 0) == 0 || req.path == "/health") return Dispatch(req, res);
    if (!staticDir.empty() && (req.method == "GET" || req.method == "HEAD")) return ServeFile(req, res);
    res.Error(404, "no such resource");
}

namespace {

// The extension comes with its dot and is compared exactly, so ".PNG" or a missing extension is
// sent as plain bytes.
const char* ContentType(const std::string& extension) {
    static const std::map<std::string, const char*> types{
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"},       {".mjs", "text/javascript"},
        {".css", "text/css"},                  {".json", "application/json"},    {".wasm", "application/wasm"},
        {".png", "image/png"},                 {".jpg", "image/jpeg"},           {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},              {".webmanifest", "application/manifest+json"},
        {".ogg", "audio/ogg"},                 {".wav", "audio/wav"},            {".txt", "text/plain; charset=utf-8"},
        {".data", "application/octet-stream"},
    };
    const auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace

// A file of the static folder (a folder's index.html for a folder); nothing outside it, even
// through a link.
void BoardsService::Impl::ServeFile(const HttpRequest& req, HttpResponse& res) const {
    namespace fs = std::filesystem;
    // The system would end a file name at a NUL, so the name opened could differ from the one
    // checked.
    if (req.path.empty() || req.path[0] != '/' || req.path.find('\0') != std::string::npos)
        return res.Error(404, "no such resource");
    std::error_code ec;
    // The leading slash is dropped because joining an absolute path would replace staticDir
    // altogether. A request for "//x" still leaves "/x" and does just that, and the prefix test
    // below turns it away. weakly_canonical also accepts paths whose end does not exist, and
    // errors go to ec instead of being thrown.
    fs::path file = fs::weakly_canonical(staticDir / fs::path(req.path.substr(1)).lexically_normal(), ec);
    if (!ec && fs::is_directory(file, ec)) file /= "index.html";
    const std::string inside = staticDir.string();
    const std::string wanted = file.string();
    // A matching prefix is not enough: with the folder /srv/site, the path /srv/site-old/a starts
    // with the same text, but the next character is '-' and not '/', so it gets 404.
    if (ec || wanted.compare(0, inside.size(), inside) != 0 ||
        (wanted.size() > inside.size() && wanted[inside.size()] != '/') || !fs::is_regular_file(file, ec))
        return res.Error(404, "no such resource");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return res.Error(500, "internal error");
    res.status = 200;
    res.contentType = ContentType(file.extension().string());
    res.body = std::move(bytes);
}

// Impl reads config before config_ takes its contents over. Members are initialised in the order
// the class declares them, so impl_ has to be declared ahead of config_.
BoardsService::BoardsService(Config config)
    : impl_(std::make_unique<Impl>(config, ready_)), config_(std::move(config)) {
    SetQuiet(config_.quiet);
    for (const BoardConfig& b : config_.boards) impl_->boards[b.name] = {b.kind, 0};
    if (!config_.staticDir.empty()) {
        std::error_code ec;
        // A missing folder stops the construction, instead of showing up later as a 404 for each
        // file.
        impl_->staticDir = std::filesystem::canonical(config_.staticDir, ec);
        if (ec || !std::filesystem::is_directory(impl_->staticDir))
            throw std::runtime_error("the static folder '" + config_.staticDir + "' does not exist");
    }
    HttpLimits limits;
    limits.threads = config_.threads;
    limits.perAddress = config_.addressConnections;
    limits.total = config_.maxConnections;
    limits.idleTime = std::chrono::milliseconds(config_.idleMs);
    limits.headerTime = limits.bodyTime = std::chrono::milliseconds(config_.requestMs);
    // The callbacks can hold this reference because Impl lives on the heap and owns the server
    // that calls them.
    Impl& I = *impl_;
    impl_->http = std::make_unique<HttpServer>(
        limits, HttpServer::Handlers{
                    [&I](const std::string& method, const std::string& path) { return I.BodyLimit(method, path); },
                    [&I](HttpRequest& req, HttpResponse& res) { I.Handle(req, res); }});
}

// Destroying a std::thread that is still joinable terminates the program, so both have to be
// joined first.
BoardsService::~BoardsService() { Stop(); }

// Returns without waiting for the database. Call it once: assigning to preparer_ while it holds a
// running thread terminates the program. Start calls it itself.
int BoardsService::Bind() {
    port_ = impl_->http->Bind(config_.host, config_.port);
    preparer_ = std::thread([this] {
        // Keeps a long outage to one line in the log; failures of other kinds are logged at each
        // attempt.
        bool told = false;
        while (!stopping_) {
            try {
                auto c = impl_->db.Connect(false);
                // A failure at any step starts again from here a second later, so the steps have
                // to bear repeating.
                const std::vector<int> applied = Migrate(*c);
                for (int v : applied) LogLine("schema migration " + std::to_string(v) + " applied");
                for (auto& [name, b] : impl_->boards) {
                    // DO NOTHING would return no row for a board that already exists, so the id is
                    // read by a query of its own.
                    c->Query("INSERT INTO boards (name) VALUES ($1) ON CONFLICT (name) DO NOTHING", {{name}});
                    b.id = static_cast<int>(c->Query("SELECT id FROM boards WHERE name = $1", {{name}}).Int(0, 0));
                }
                // Games kept unverified for want of a verifier of their build have one now.
                if (const long long n = RequeueKnownBuilds(*c, impl_->verifiers.Builds()))
                    LogLine(std::to_string(n) + " unverified games of builds now registered go back to the queue");
                // Has to come after the ids: a thread that reads true also sees the map as written
                // above. Raised earlier, it would let requests query board 0.
                ready_ = true;
                LogLine("ready: " + std::to_string(impl_->boards.size()) + " boards");
                break;
            } catch (const DatabaseUnavailable& e) {
                if (!told) LogError(std::string(e.what()) + "; trying again every second");
                told = true;
            } catch (const std::exception& e) {
                LogError(std::string("cannot prepare the database: ") + e.what() + "; trying again every second");
                told = true;
            }
            // Waiting on the condition instead of sleeping lets Stop end the pause at once.
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
        }
        // From here on this thread counts the rank marks now and then.
        while (!stopping_ && config_.rankMarksSeconds > 0) {
            std::unique_lock lock(mutex_);
            // True means that Stop was called; a timeout gives false and leads to a count. The
            // first count therefore comes one full interval after the service is ready, and an
            // interval of 0 turns counting off.
            if (changed_.wait_for(lock, std::chrono::seconds(config_.rankMarksSeconds), [this] { return stopping_.load(); }))
                break;
            // Stop needs this mutex, and would otherwise be held up before it could even stop the
            // server.
            lock.unlock();
            try {
                CountRankMarks();
            } catch (const std::exception& e) {
                LogError(std::string("cannot count the rank marks: ") + e.what());
            }
        }
    });
    return port_;
}

void BoardsService::CountRankMarks() {
    // An advisory lock taken this way belongs to the database session, so it has to be released on
    // this same connection.
    auto c = impl_->db.Connect(false);
    // One copy counts at a time; the others find the lock taken and leave it to that one.
    if (c->Query("SELECT pg_try_advisory_lock(727100022)", {}).Text(0, 0) != "t") return;
    try {
        for (const auto& [name, b] : impl_->boards) {
            const std::string id = std::to_string(b.id);
            const long long n = c->Query("SELECT count(*) FROM scores WHERE board_id = $1::smallint", {{id}}).Int(0, 0);
            // Deleting and inserting in one transaction lets other sessions see either the old
            // marks or the new ones, not a board with half of them.
            c->Exec("BEGIN");
            c->Query("DELETE FROM rank_marks WHERE board_id = $1::smallint", {{id}});
            // A board at or below the threshold only loses its old marks and gets no new ones.
            if (n > config_.exactRanksUpTo) {
                // The spacing grows with the board, which keeps a big one to about a thousand
                // marks. If rankMarkEvery were 500, 200000 scores would keep 500, and 2000000
                // would use 2000.
                const long long every = std::max<long long>(config_.rankMarkEvery, n / 1000);
                // Rows are numbered best first, and a score is kept when one of its rows has a
                // number divisible by the spacing. With a spacing of 3 and scores 90, 80, 80, 70,
                // the third row is an 80, so the mark is (80, 3): three rows have 80 or more.
                // Taking max(rn) counts all the ties, even those past the divisible row.
                c->Query("INSERT INTO rank_marks (board_id, low, at_or_above) "
                         "SELECT $1::smallint, score, max(rn) FROM (SELECT score, row_number() OVER "
                         "(ORDER BY score DESC) AS rn FROM scores WHERE board_id = $1::smallint) t "
                         "GROUP BY score HAVING bool_or(rn % $2::bigint = 0)",
                         {{id}, {std::to_string(every)}});
            }
            c->Exec("COMMIT");
        }
    } catch (...) {
        if (c->Ok()) c->Query("SELECT pg_advisory_unlock(727100022)", {});
        throw;
    }
    c->Query("SELECT pg_advisory_unlock(727100022)", {});
}

// False means the time ran out. The preparing thread raises the flag, so Bind or Start has to come
// first; with 0 seconds this just reads the flag.
bool BoardsService::WaitReady(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ready_;
}

// Serves on the calling thread and needs Bind first, which also sets the port logged here.
void BoardsService::Run() {
    LogLine("listening on http://" + config_.host + ":" + std::to_string(port_));
    impl_->http->Run();
}

// Serves on a thread of its own and returns only once the server reports that it is running, so a
// caller can connect, or call Stop, straight away.
int BoardsService::Start() {
    const int port = Bind();
    server_ = std::thread([this] { impl_->http->Run(); });
    while (!impl_->http->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void BoardsService::Stop() {
    {
        // The flag is atomic, yet it is set under the mutex. Otherwise it could change between the
        // preparing thread's check and its sleep, the notification would be lost, and Stop would
        // wait out the whole interval.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Comes before the join, because server_ ends only when the server's Run returns. The joinable
    // checks cover a service used through Run, which has no server_ thread, and a second call from
    // the destructor.
    impl_->http->Stop();
    if (server_.joinable()) server_.join();
    if (preparer_.joinable()) preparer_.join();
}

}  // namespace boards
