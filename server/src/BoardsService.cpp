/*
 * Answers the leaderboard API over HTTP and keeps its data in PostgreSQL. The constructor only
 * registers routes; Bind opens the socket and starts a thread that migrates the schema, fills in
 * the board ids and then sets ready_, after which it recounts rank marks. An API request passes
 * the address limit and the ready check first, then a handler wrapped in guard, which checks its
 * input before it takes a database connection. Bind has to come before Run, and Start does both.
 * Stop wakes the background thread, ends the server and joins both threads.
 */
#include "BoardsService.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "Database.h"
#include "Log.h"
#include "Migrations.h"
#include "Names.h"
#include "RateLimiter.h"
#include "Tokens.h"

namespace boards {
using nlohmann::json;

namespace {

// In bytes. The limits here are also spelled out in the refusal texts further down, so change both
// together.
constexpr std::size_t kMaxBody = 1024;
// The largest value of PostgreSQL's integer, the type that "submit" casts the score to.
constexpr long long kMaxScore = 2147483647;
constexpr int kMaxLimit = 100;
constexpr int kMaxAround = 25;

// The SQL that handlers run by name; the column order of each SELECT is what they index by number.
// Equal scores share a rank and tiebreak only orders them: 90, 80, 80, 70 rank 1, 2, 2, 4. As
// tiebreak is a negated sequence value, whoever reached a score first has the higher one and is
// listed first. In "submit" an unknown token leaves p empty, so nothing is written and the first
// column is null.
const std::vector<Statement>& Statements() {
    static const std::vector<Statement> s{
        {"create_player", "INSERT INTO players (token_hash, name) VALUES ($1::bytea, $2::text) RETURNING id"},
        {"player", "SELECT id, name FROM players WHERE token_hash = $1::bytea"},
        {"rename", "UPDATE players SET name = $2::text WHERE token_hash = $1::bytea RETURNING id, name"},
        // One round trip: the token's player, the score kept before, and the score written (none
        // when the kept one is as high or higher).
        {"submit", R"sql(
WITH p AS (SELECT id FROM players WHERE token_hash = $1::bytea),
old AS (SELECT s.score FROM scores s JOIN p ON s.player_id = p.id WHERE s.board_id = $2::smallint),
up AS (
    INSERT INTO scores (board_id, player_id, score, tiebreak)
    SELECT $2::smallint, p.id, $3::integer, -nextval('score_order') FROM p
    ON CONFLICT (board_id, player_id) DO UPDATE
        SET score = EXCLUDED.score, tiebreak = EXCLUDED.tiebreak, reached_at = now()
        WHERE scores.score < EXCLUDED.score
    RETURNING score)
SELECT (SELECT id FROM p), (SELECT score FROM old), (SELECT score FROM up))sql"},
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

// A request answered early (a refusal): status and message.
struct Refusal {
    int status;
    std::string message;
    int retryAfter = 0;
};

// Gives the response a non-empty body, which is how the error handler below knows that an answer
// is already written. dump() throws on text that is not valid UTF-8; inside a guarded handler that
// becomes a 500.
void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
    SendJson(res, status, json{{"error", message}});
}

// A missing parameter gives the fallback, which is not checked against the range. A present one
// must be a number from its first to its last character: with a range of 1 to 100, "100" passes,
// while "101", "10x", "+5", an empty value and a number too big for int give nothing, and the
// caller answers 400.
std::optional<int> QueryInt(const httplib::Request& req, const char* key, int fallback, int lo, int hi) {
    if (!req.has_param(key)) return fallback;
    const std::string v = req.get_param_value(key);
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) return std::nullopt;
    return n;
}

// Adds "you" only to the row whose player is self. The public top list has no caller to mark and
// passes -1.
json Entry(long long rank, long long player, const std::string& name, long long score, long long self) {
    json e{{"rank", rank}, {"player", player}, {"name", name}, {"score", score}};
    if (player == self) e["you"] = true;
    return e;
}

std::string DefaultName() {
    // "Player" and four digits from the token generator: players tell each other apart
    // before anyone has chosen a name.
    const std::string t = NewToken();
    // Reads four token characters as base-64-like digits of their character codes, then folds the
    // sum into 1000 to 9999. "AAAA" (code 65) gives 17309825, the remainder by 9000 is 2825, and
    // the name is "Player 3825". Two players can get the same name.
    unsigned n = 0;
    for (char c : t.substr(0, 4)) n = n * 64 + static_cast<unsigned char>(c);
    return "Player " + std::to_string(1000 + n % 9000);
}

// cpp-httplib listens with a backlog of 5, so a burst of players connecting at once has its
// connections dropped and retried a second later. Linux takes a second listen() on the same
// socket as a new backlog; the socket is the one listening on `port`.
void WidenBacklog(int port) {
    // Searches descriptors 0 to 4095 for the socket. Closed descriptors and those that are not
    // sockets make getsockopt fail and are passed over, as are sockets that do not listen.
    for (int fd = 0; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t len = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
        sockaddr_storage addr{};
        socklen_t alen = sizeof addr;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
        int bound = -1;
        // The port is stored in network byte order, hence ntohs. For an address family other than
        // these two, bound stays -1 and matches no port.
        if (addr.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        if (addr.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        // The kernel may cut 1024 down to its own limit (net.core.somaxconn).
        if (bound == port) ::listen(fd, 1024);
    }
}

}  // namespace

struct BoardsService::Impl {
    explicit Impl(const Config& c)
        : db(c.database, Statements(), c.connections), byAddress(c.addressLimit), byToken(c.tokenLimit) {}

    httplib::Server http;
    Database db;
    // Keyed by the client's address and charged before routing.
    RateLimiter byAddress;
    // Keyed by the bytes of the token's hash and charged in authorise.
    RateLimiter byToken;
    struct Board {
        BoardKind kind;
        // The row id in the boards table, 0 until the preparing thread has looked it up. Handlers
        // may use it only because requests are held back until ready_ is set.
        int id = 0;
    };
    std::map<std::string, Board> boards;  // written before the service is ready, read-only after
};

// impl_ is declared before config_ in the class, so Impl reads config before it is moved away.
// Swapping the two members would build Impl from a moved-from Config. The handlers keep this and a
// reference to *impl_, which stay valid because the class cannot be copied.
BoardsService::BoardsService(Config config) : impl_(std::make_unique<Impl>(config)), config_(std::move(config)) {
    SetQuiet(config_.quiet);
    for (const BoardConfig& b : config_.boards) impl_->boards[b.name] = {b.kind, 0};
    httplib::Server& http = impl_->http;
    Impl& I = *impl_;
    const int threads = config_.threads;
    // The server takes ownership of the pool. A kept-alive connection occupies one of its threads
    // until it closes, so the thread count also bounds how many clients are served at once.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(kMaxBody);
    http.set_tcp_nodelay(true);
    // So high that a busy client keeps its connection; the idle timeout below is what frees the
    // thread of a quiet one after 5 seconds.
    http.set_keep_alive_max_count(100000);
    http.set_keep_alive_timeout(5);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // An empty folder name means no static files. A name that is not a folder fails the
    // constructor, before any socket is opened.
    if (!config_.staticDir.empty() && !http.set_mount_point("/", config_.staticDir))
        throw std::runtime_error("the static folder '" + config_.staticDir + "' does not exist");

    const std::string origin = config_.allowOrigin;
    // Runs before routing, and the order inside matters. The CORS headers go on first so that a
    // browser page can also read the 429 and 503 answers. Preflight OPTIONS requests end here
    // without costing the address anything from its limit.
    http.set_pre_routing_handler([this, origin, &I](const httplib::Request& req, httplib::Response& res) {
        if (!origin.empty()) {
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Vary", "Origin");
            if (req.method == "OPTIONS") {
                res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
                res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
                res.set_header("Access-Control-Max-Age", "600");
                res.status = 204;
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // Everything outside the API, such as the static files, goes on without a limit and is
        // served even while the database is still being prepared.
        if (req.path.rfind("/v1/", 0) != 0 && req.path != "/health") return httplib::Server::HandlerResponse::Unhandled;
        int retry = 0;
        if (!I.byAddress.Take(req.remote_addr, &retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            SendError(res, 429, "too many requests from this address");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Besides telling clients to wait, this guards the board ids: the preparing thread writes
        // them without a lock and sets the atomic ready_ last, so a request that sees it true also
        // sees the ids.
        if (!ready_) {
            res.set_header("Retry-After", "1");
            SendError(res, 503, "the leaderboards are starting");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Gives a JSON body to errors the library raises itself, such as an unmatched route or an
    // oversized body. Answers from SendError already have one and are left as they are.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        switch (res.status) {
            case 404: SendError(res, 404, "no such resource"); break;
            case 413: SendError(res, 413, "the body is larger than 1 KiB"); break;
            case 400: SendError(res, 400, "malformed request"); break;
            default: break;
        }
    });

    // Runs a handler: database trouble becomes 503 (tried once more on a fresh connection when
    // the request may be repeated), other failures 500.
    using Body = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Pass repeatable only when running the handler twice leaves the same data as once. The first
    // attempt may have been committed before its connection broke, so a repeated insert of a
    // player could create two.
    auto guard = [](bool repeatable, Body body) {
        return [repeatable, body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
            for (int attempt = 0;; ++attempt) {
                try {
                    body(req, res);
                    return;
                } catch (const DatabaseUnavailable& e) {
                    if (repeatable && attempt == 0) continue;
                    // Once every few seconds of an outage is enough for the log.
                    static std::atomic<std::int64_t> lastLogged{0};
                    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count();
                    std::int64_t last = lastLogged.load();
                    // The static is shared by all guarded routes. When several threads find the
                    // last entry 5 seconds old, the exchange succeeds for one of them, so one line
                    // is logged: after an entry at second 100, failures at 103 are silent and the
                    // first at 105 is logged.
                    if (now - last >= 5 && lastLogged.compare_exchange_strong(last, now)) LogError(e.what());
                    res.set_header("Retry-After", "1");
                    SendError(res, 503, "the leaderboards are unavailable; try again shortly");
                    return;
                } catch (const DatabaseError& e) {
                    LogError(std::string("database: ") + e.what());
                    SendError(res, 500, "internal error");
                    return;
                } catch (const std::exception& e) {
                    LogError(e.what());
                    SendError(res, 500, "internal error");
                    return;
                }
            }
        };
    };

    // The token of an authorised request, hashed; nothing (and the answer written) when the
    // request has no well-formed token or its player is over the limit.
    auto authorise = [&I](const httplib::Request& req, httplib::Response& res) -> std::optional<TokenHash> {
        // The token's form is checked before it is hashed or charged, so malformed ones take no
        // bucket. A well-formed token is charged before the database is asked whether it exists,
        // so unknown tokens are limited too.
        const std::string token = BearerToken(req.get_header_value("Authorization"));
        if (token.empty() || !LooksLikeToken(token)) {
            res.set_header("WWW-Authenticate", "Bearer");
            SendError(res, 401, token.empty() ? "no token" : "not a valid token");
            return std::nullopt;
        }
        const TokenHash hash = HashToken(token);
        int retry = 0;
        if (!I.byToken.Take(std::string(reinterpret_cast<const char*>(hash.data()), hash.size()), &retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            SendError(res, 429, "too many requests from this player");
            return std::nullopt;
        }
        return hash;
    };
    auto hashParam = [](const TokenHash& h) { return Param::Bytes(h.data(), h.size()); };
    // For a token that is well formed but belongs to no player, which shows only once the query
    // has come back without a row.
    auto unknownToken = [](httplib::Response& res) {
        res.set_header("WWW-Authenticate", "Bearer");
        SendError(res, 401, "unknown token");
    };
    // The body as a JSON object, or nothing (with 400 written).
    auto object = [](const httplib::Request& req, httplib::Response& res, bool emptyOk) -> std::optional<json> {
        if (req.body.empty() && emptyOk) return json::object();
        // With the last argument false, a syntax error gives a discarded value instead of an
        // exception, which guard would answer with 500. Valid JSON that is not an object, such as
        // [1] or 5, is refused with the same 400.
        json j = json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            SendError(res, 400, "the body is not a JSON object");
            return std::nullopt;
        }
        return j;
    };
    // The name in a body, cleaned; nothing (with 400 written) when it is not a fit name.
    auto nameOf = [](const json& body, httplib::Response& res) -> std::optional<std::string> {
        const auto it = body.find("name");
        if (it == body.end() || !it->is_string()) {
            SendError(res, 400, "name must be a string");
            return std::nullopt;
        }
        // CleanDisplayName fills in why on a refusal, and that text goes to the client as it is.
        std::string why;
        auto name = CleanDisplayName(it->get<std::string>(), &why);
        if (!name) SendError(res, 400, why);
        return name;
    };
    // The pointer stays valid for the whole request: the map gets its entries in the constructor
    // and later only their ids are set.
    auto board = [&I](const std::string& name, httplib::Response& res) -> const Impl::Board* {
        const auto it = I.boards.find(name);
        if (it == I.boards.end()) {
            SendError(res, 404, "no such board");
            return nullptr;
        }
        return &it->second;
    };

    // Not repeatable, see guard. The body may be empty, and a missing name gets a default, but a
    // name that is present and unfit is refused rather than replaced. Only the token's hash is
    // stored, so this answer is the one place where the client can learn the token.
    http.Post("/v1/players", guard(false, [&, object, nameOf](const httplib::Request& req, httplib::Response& res) {
        auto body = object(req, res, true);
        if (!body) return;
        std::string name;
        if (body->contains("name")) {
            auto n = nameOf(*body, res);
            if (!n) return;
            name = *n;
        } else {
            name = DefaultName();
        }
        const std::string token = NewToken();
        const TokenHash hash = HashToken(token);
        // Taken after all checks, here and in the other handlers, so that a refused request does
        // not occupy a database connection.
        auto c = I.db.Acquire();
        Rows r = c->Run("create_player", {hashParam(hash), {name}});
        SendJson(res, 201, json{{"player", r.Int(0, 0)}, {"token", token}, {"name", name}});
    }));

    http.Get("/v1/players/me", guard(true, [&, authorise, unknownToken](const httplib::Request& req, httplib::Response& res) {
        auto hash = authorise(req, res);
        if (!hash) return;
        auto c = I.db.Acquire();
        Rows r = c->Run("player", {hashParam(*hash)});
        if (r.size() == 0) return unknownToken(res);
        SendJson(res, 200, json{{"player", r.Int(0, 0)}, {"name", r.Text(0, 1)}});
    }));

    // Repeatable because setting the same name again changes nothing. The name in the answer is
    // the one the database returned.
    http.Put("/v1/players/me", guard(true, [&, authorise, unknownToken, object, nameOf](const httplib::Request& req,
                                                                                      httplib::Response& res) {
        auto hash = authorise(req, res);
        if (!hash) return;
        auto body = object(req, res, false);
        if (!body) return;
        auto name = nameOf(*body, res);
        if (!name) return;
        auto c = I.db.Acquire();
        Rows r = c->Run("rename", {hashParam(*hash), {*name}});
        if (r.size() == 0) return unknownToken(res);
        SendJson(res, 200, json{{"player", r.Int(0, 0)}, {"name", r.Text(0, 1)}});
    }));

    // Needs no query: the configured boards are in memory, listed in name order. The "id" sent to
    // clients is the board's name; the numeric row id stays inside the service.
    http.Get("/v1/boards", guard(true, [&I](const httplib::Request&, httplib::Response& res) {
        json list = json::array();
        for (const auto& [name, b] : I.boards)
            list.push_back({{"id", name}, {"kind", b.kind == BoardKind::Best ? "best" : "total"}});
        SendJson(res, 200, json{{"boards", list}});
    }));

    // Repeatable because the statement writes only a higher score. If the first attempt was in
    // fact committed, the second finds its own score there and answers with it and "updated"
    // false. The board is looked up before the token, so a wrong board name costs the player
    // nothing from the limit.
    http.Post(R"(/v1/boards/([^/]+)/scores)",
              guard(true, [&, authorise, unknownToken, object, board](const httplib::Request& req, httplib::Response& res) {
                  const std::string boardName = req.matches[1];
                  const Impl::Board* b = board(boardName, res);
                  if (!b) return;
                  auto hash = authorise(req, res);
                  if (!hash) return;
                  auto body = object(req, res, false);
                  if (!body) return;
                  const auto it = body->find("score");
                  // JSON integers arrive as signed or unsigned, and each is compared in its own
                  // type: 18446744073709551615 read as signed would turn into -1. A number with a
                  // fraction or exponent, even 5.0, counts as floating point and is refused.
                  if (it == body->end() || !it->is_number_integer() ||
                      (it->is_number_unsigned() ? it->get<unsigned long long>() > kMaxScore
                                                : (it->get<long long>() < 0 || it->get<long long>() > kMaxScore))) {
                      SendError(res, 400, "score must be a whole number from 0 to 2147483647");
                      return;
                  }
                  const long long score = it->get<long long>();
                  auto c = I.db.Acquire();
                  Rows r = c->Run("submit", {hashParam(*hash), {std::to_string(b->id)}, {std::to_string(score)}});
                  if (r.IsNull(0, 0)) return unknownToken(res);
                  const auto before = r.MaybeInt(0, 1);
                  const auto written = r.MaybeInt(0, 2);
                  // Only a strictly lower total is a conflict. With 500 kept, sending 400 gives
                  // 409 and the 500 on a total board, but 200 with 500 on a best board; sending
                  // 500 again is a 200 on both.
                  if (!written && before && *before > score && b->kind == BoardKind::Total) {
                      SendJson(res, 409, json{{"error", "a total never goes down"}, {"board", boardName}, {"score", *before}});
                      return;
                  }
                  // The score that now stands. With 500 before, sending 700 writes and answers 700
                  // with "updated" true; sending 500 writes nothing and answers 500 with "updated"
                  // false.
                  const long long kept = written ? *written : std::max(score, before.value_or(score));
                  SendJson(res, 200, json{{"board", boardName}, {"score", kept}, {"updated", written.has_value()}});
              }));

    http.Get(R"(/v1/boards/([^/]+))", guard(true, [&, board](const httplib::Request& req, httplib::Response& res) {
        const std::string boardName = req.matches[1];
        const Impl::Board* b = board(boardName, res);
        if (!b) return;
        const auto limit = QueryInt(req, "limit", 10, 1, kMaxLimit);
        if (!limit) return SendError(res, 400, "limit must be a whole number from 1 to 100");
        auto c = I.db.Acquire();
        Rows r = c->Run("top", {{std::to_string(b->id)}, {std::to_string(*limit)}});
        json entries = json::array();
        // Columns of "top": rank, player id, name, score.
        for (int i = 0; i < r.size(); ++i) entries.push_back(Entry(r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Int(i, 3), -1));
        SendJson(res, 200, json{{"board", boardName}, {"entries", entries}});
    }));

    // Builds the player's own entry from "own", then merges it into the neighbours from "around",
    // which leaves the player's row out. All the queries run on the one connection taken here.
    http.Get(R"(/v1/boards/([^/]+)/me)",
             guard(true, [&, authorise, unknownToken, board](const httplib::Request& req, httplib::Response& res) {
                 const std::string boardName = req.matches[1];
                 const Impl::Board* b = board(boardName, res);
                 if (!b) return;
                 auto hash = authorise(req, res);
                 if (!hash) return;
                 const auto around = QueryInt(req, "around", 2, 0, kMaxAround);
                 if (!around) return SendError(res, 400, "around must be a whole number from 0 to 25");
                 auto c = I.db.Acquire();
                 Rows p = c->Run("player", {hashParam(*hash)});
                 if (p.size() == 0) return unknownToken(res);
                 const long long self = p.Int(0, 0);
                 const std::string name = p.Text(0, 1);
                 const std::string boardId = std::to_string(b->id);
                 Rows own = c->Run("own", {{boardId}, {std::to_string(self)}});
                 json out{{"board", boardName}, {"player", self}, {"name", name}, {"entry", nullptr},
                          {"entries", json::array()}};
                 // A known player without a score on this board still gets 200, with a null entry
                 // and an empty list.
                 if (own.size() > 0) {
                     const long long score = own.Int(0, 0);
                     const json me = Entry(own.Int(0, 2), self, name, score, self);
                     out["entry"] = me;
                     json entries = json::array();
                     if (*around > 0) {
                         // Up to K rows on each side, so at most twice K in all, and fewer near
                         // either end of the board. The tiebreak is handed over as the text the
                         // database gave.
                         Rows n = c->Run("around", {{boardId}, {std::to_string(score)}, {own.Text(0, 1)},
                                                    {std::to_string(*around)}});
                         const long long tiebreak = own.Int(0, 1);
                         bool placed = false;
                         for (int i = 0; i < n.size(); ++i) {
                             const long long s = n.Int(i, 3);
                             // Rows are best first; the player goes after the last one above.
                             const bool above = s > score || (s == score && n.Int(i, 4) > tiebreak);
                             // Take a player with score 80 and tiebreak -5, and neighbours 90, 80
                             // (-3), 80 (-9), 70. The first two are above, so the player is put in
                             // before the 80 with -9, third in the list yet sharing rank 2 with
                             // both other 80s.
                             if (!placed && !above) {
                                 entries.push_back(me);
                                 placed = true;
                             }
                             entries.push_back(Entry(n.Int(i, 0), n.Int(i, 1), n.Text(i, 2), s, self));
                         }
                         // Nobody below, or no neighbours at all: the player closes the list.
                         if (!placed) entries.push_back(me);
                     } else {
                         entries.push_back(me);
                     }
                     out["entries"] = entries;
                 }
                 SendJson(res, 200, out);
             }));

    // The result is not looked at. An exception from either call reaches guard, which turns a lost
    // database into 503 after a second try.
    http.Get("/health", guard(true, [&I](const httplib::Request&, httplib::Response& res) {
        auto c = I.db.Acquire();
        c->Run("health", {});
        SendJson(res, 200, json{{"status", "ok"}});
    }));
}

// The threads use the members, and destroying a std::thread that is still joinable ends the
// process, so both are joined first.
BoardsService::~BoardsService() { Stop(); }

// Port 0 lets the system choose, and port_ then holds the real number. Both ways of binding give
// -1 on failure, which is reported with the configured port.
int BoardsService::Bind() {
    port_ = config_.port == 0 ? impl_->http.bind_to_any_port(config_.host)
                              : (impl_->http.bind_to_port(config_.host, config_.port) ? config_.port : -1);
    if (port_ <= 0)
        throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port) +
                                 " (in use, or not an address of this machine)");
    // The library already listens once it is bound, so the socket can be found here, and clients
    // that connect before Run wait in the queue.
    WidenBacklog(port_);
    preparer_ = std::thread([this] {
        // Keeps an outage to one log line instead of one every second.
        bool told = false;
        while (!stopping_) {
            try {
                // A connection of this thread's own, so that preparing does not take one from the
                // request handlers.
                auto c = impl_->db.Connect(false);
                const std::vector<int> applied = Migrate(*c);
                for (int v : applied) LogLine("schema migration " + std::to_string(v) + " applied");
                for (auto& [name, b] : impl_->boards) {
                    // Harmless to repeat, be it after a failed round or by another copy of the
                    // service. An insert that hits an existing name returns no row, hence the
                    // separate SELECT for the id.
                    c->Query("INSERT INTO boards (name) VALUES ($1) ON CONFLICT (name) DO NOTHING", {{name}});
                    b.id = static_cast<int>(c->Query("SELECT id FROM boards WHERE name = $1", {{name}}).Int(0, 0));
                }
                // Must stay after the loop that sets the ids: from here on requests read the map
                // without a lock.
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
            std::unique_lock lock(mutex_);
            // Waits a second before the next try, but Stop ends the wait at once.
            changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
        }
        // From here on this thread counts the rank marks now and then.
        while (!stopping_ && config_.rankMarksSeconds > 0) {
            // The wait comes before the count, so the first marks are made one full period after
            // the boards are ready. A true result means Stop was called, false that the period has
            // passed. With a period of 0 this loop does not run and the thread ends.
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::seconds(config_.rankMarksSeconds), [this] { return stopping_.load(); }))
                break;
            // Stop needs this mutex to set its flag, and a count on a large board can take long.
            // Stop still waits for a running count when it joins the thread.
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

// Rebuilds the marks board by board. The advisory lock belongs to the database session, so
// everything up to the unlock has to run on this one connection, and the key must be the same in
// each call.
void BoardsService::CountRankMarks() {
    auto c = impl_->db.Connect(false);
    // One copy counts at a time; the others find the lock taken and leave it to that one.
    if (c->Query("SELECT pg_try_advisory_lock(727100022)", {}).Text(0, 0) != "t") return;
    try {
        for (const auto& [name, b] : impl_->boards) {
            const std::string id = std::to_string(b.id);
            const long long n = c->Query("SELECT count(*) FROM scores WHERE board_id = $1::smallint", {{id}}).Int(0, 0);
            // The delete and the insert commit together, so readers see the old marks until the
            // new ones are complete. A board small enough for exact ranks just loses any marks it
            // had.
            c->Exec("BEGIN");
            c->Query("DELETE FROM rank_marks WHERE board_id = $1::smallint", {{id}});
            if (n > config_.exactRanksUpTo) {
                // Spaces the marks out as a board grows, so that their number levels off near
                // 1000: with 5000000 scores and a rankMarkEvery of 1000, a mark falls on every
                // 5000th row.
                const long long every = std::max<long long>(config_.rankMarkEvery, n / 1000);
                // Numbers the rows from the best down and keeps a score when one of its rows has a
                // multiple of the spacing; max(rn) is then the count of scores at or above it.
                // With a spacing of 3 and the scores 90, 80, 80, 80, 70, 60, rows 3 and 6 hit,
                // which gives the marks 80 with 4 and 60 with 6.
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

// Polls every 10 ms. Call it after Bind, which starts the thread that sets ready_. With 0 seconds
// it just reports the present state.
bool BoardsService::WaitReady(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ready_;
}

// Blocks the calling thread until Stop. The log shows port_, so a port the system chose can be
// read there.
void BoardsService::Run() {
    LogLine("listening on http://" + config_.host + ":" + std::to_string(port_));
    impl_->http.listen_after_bind();
}

// Returns only once the server is running, because a stop() that came before that would have no
// effect and Stop would then wait on the thread without end.
int BoardsService::Start() {
    const int port = Bind();
    server_ = std::thread([this] { impl_->http.listen_after_bind(); });
    while (!impl_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

// May be called more than once, as the destructor does after an explicit Stop: threads already
// joined are skipped. stopping_ is not reset, so a stopped service cannot be started again.
void BoardsService::Stop() {
    {
        // Setting the flag under the mutex keeps the preparing thread from missing the wake-up
        // between its check of the flag and its sleep, which would cost a whole waiting period.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    impl_->http.stop();
    // Joinable only after Start; with Run it is the caller's own thread that returns.
    if (server_.joinable()) server_.join();
    if (preparer_.joinable()) preparer_.join();
}

}  // namespace boards
