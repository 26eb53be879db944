#pragma once
// One PostgreSQL cluster for a test program, and services of tiltball-boards started in the
// test's own process on a free loopback port.
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BoardsService.h"
#include "PgCluster.h"

namespace boards_test {
using nlohmann::json;

inline PgCluster& Cluster() {
    static PgCluster* cluster = nullptr;
    if (!cluster) {
        cluster = new PgCluster();
        // Stopped and removed after the last test, when gtest's results are known.
        struct Cleanup : ::testing::Environment {
            void TearDown() override { delete cluster; }
        };
        ::testing::AddGlobalTestEnvironment(new Cleanup);
    }
    return *cluster;
}

inline boards::Config TestConfig() {
    boards::Config c;
    c.port = 0;
    c.database = Cluster().conninfo();
    c.threads = 8;
    c.connections = 4;
    c.addressLimit = 0;
    c.tokenLimit = 0;
    c.signUpLimit = 0;
    c.quiet = true;
    return c;
}

struct Running {
    explicit Running(boards::Config c) : service(std::make_unique<boards::BoardsService>(std::move(c))) {
        port = service->Start();
        EXPECT_TRUE(service->WaitReady(30)) << "the service did not get its database ready";
    }
    std::unique_ptr<boards::BoardsService> service;
    int port = 0;
};

// One request; status -1 when no answer came. The body is parsed when it is JSON.
struct Answer {
    int status = -1;
    json body;
    std::string raw;
    std::string retryAfter;
};

inline Answer Call(int port, const std::string& method, const std::string& path, const std::string& token = "",
                   const std::string& body = "", const std::string& authorization = "") {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5);
    cli.set_read_timeout(10);
    httplib::Headers h;
    if (!authorization.empty()) {
        h.emplace("Authorization", authorization);
    } else if (!token.empty()) {
        h.emplace("Authorization", "Bearer " + token);
    }
    httplib::Result r = method == "GET"    ? cli.Get(path, h)
                        : method == "PUT"  ? cli.Put(path, h, body, "application/json")
                                           : cli.Post(path, h, body, "application/json");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.retryAfter = r->get_header_value("Retry-After");
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

// A new player: its token (the test fails when sign-up does).
inline std::string SignUp(int port, const std::string& name = "") {
    const Answer a = Call(port, "POST", "/v1/players", "", name.empty() ? "{}" : json{{"name", name}}.dump());
    EXPECT_EQ(a.status, 201) << a.raw;
    return a.status == 201 ? a.body.value("token", "") : "";
}

inline std::string ScoreBody(long long score) { return json{{"score", score}}.dump(); }

// Puts a player's score on a board as a verified game would (the higher score stays), straight
// in the database: for the tests of how boards are read and ranked.
inline void SeedScore(const std::string& board, const std::string& token, long long score) {
    const std::string out = Cluster().Psql(
        "INSERT INTO scores (board_id, player_id, score, tiebreak) SELECT b.id, p.id, " + std::to_string(score) +
        ", -nextval('score_order') FROM boards b, players p WHERE b.name = '" + board +
        "' AND p.token_hash = sha256(convert_to('" + token + "', 'UTF8')) ON CONFLICT (board_id, player_id) DO UPDATE "
        "SET score = EXCLUDED.score, tiebreak = EXCLUDED.tiebreak WHERE scores.score < EXCLUDED.score RETURNING 1");
    EXPECT_EQ(out, "1") << "no such board or player, or a higher score is there: " << board;
}

}  // namespace boards_test
