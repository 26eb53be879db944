// The service's HTTP layer without a database: route patterns, query parameters, and the
// server itself (framing, limits, deadlines, connection caps) answering with an echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Http.h"
#include "HttpServer.h"
#include "RawHttp.h"

namespace {
using boards_test::RawConnection;
using Clock = std::chrono::steady_clock;

// An HttpServer on a free loopback port whose one route echoes what it was sent.
struct Echo {
    explicit Echo(boards::HttpLimits limits = {}) {
        server = std::make_unique<boards::HttpServer>(
            limits, boards::HttpServer::Handlers{
                        [](const std::string&, const std::string& path) -> std::size_t {
                            return path == "/big" ? 64 * 1024 : 1024;
                        },
                        [](boards::HttpRequest& req, boards::HttpResponse& res) {
                            res.Json(200, nlohmann::json{{"method", req.method}, {"path", req.path},
                                                         {"bytes", req.body.size()}, {"from", req.remoteAddr}});
                        }});
        port = server->Bind("127.0.0.1", 0);
        thread = std::thread([this] { server->Run(); });
        while (!server->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Echo() {
        server->Stop();
        thread.join();
    }
    std::unique_ptr<boards::HttpServer> server;
    std::thread thread;
    int port = 0;
};

nlohmann::json BodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? nlohmann::json() : nlohmann::json::parse(answer.substr(end + 4), nullptr, false);
}

// One GET from `from`, answered 200 (false when it was not, or not within the read's bound).
bool Probe(int port, const char* from, double* ms) {
    const auto t0 = Clock::now();
    RawConnection c(port, from);
    if (!c.ok() || !c.Send("GET /probe HTTP/1.1\r\nHost: x\r\n\r\n")) return false;
    const bool answered = RawConnection::Status(c.ReadAnswer(5000)) == 200;
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return answered;
}

TEST(BoardsHttp, RoutePatterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        std::vector<std::string> params;
    };
    const std::vector<Case> cases{
        {"/v1/boards", "/v1/boards", true, {}},
        {"/v1/boards", "/v1/boards/", false, {}},
        {"/v1/boards", "/v1/board", false, {}},
        {"/v1/boards/{board}", "/v1/boards/a.b", true, {"a.b"}},
        {"/v1/boards/{board}", "/v1/boards/", false, {}},
        {"/v1/boards/{board}", "/v1/boards/a/me", false, {}},
        {"/v1/boards/{board}/me", "/v1/boards/x/me", true, {"x"}},
        {"/v1/boards/{board}/me", "/v1/boards//me", false, {}},
        {"/v1/boards/{board}/scores", "/v1/boards/x/scores/", false, {}},
        {"/v1/{a}/{b}", "/v1/p/q", true, {"p", "q"}},
        {"/health", "/health", true, {}},
        {"/health", "/healthz", false, {}},
        {"/health", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        std::vector<std::string> params;
        EXPECT_EQ(boards::MatchPath(c.pattern, c.path, &params), c.matches);
        if (c.matches) {
            EXPECT_EQ(params, c.params);
        }
    }
}

TEST(BoardsHttp, QueryParameters) {
    boards::HttpRequest req;
    req.query = "limit=5&name=a+b%21&empty=&flag&limit=7&bad=%zz%4";
    EXPECT_EQ(req.Query("limit"), "5");  // the first of two
    EXPECT_EQ(req.Query("name"), "a b!");
    EXPECT_EQ(req.Query("empty"), "");
    EXPECT_EQ(req.Query("flag"), "");
    EXPECT_EQ(req.Query("bad"), "%zz%4");
    EXPECT_EQ(req.Query("none"), std::nullopt);
}

TEST(BoardsHttp, FramingOfRequests) {
    Echo echo;
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        bool closed;       // the server closes the connection after its answer
        long bytesRead = -1;  // the body's size as the route got it
    };
    const std::string h = "Host: x\r\n";
    const std::string post = "POST /echo HTTP/1.1\r\n" + h;
    const std::vector<Case> cases{
        {"a plain GET", "GET /echo HTTP/1.1\r\n" + h + "\r\n", 200, false, 0},
        {"a POST with neither length nor coding has an empty body", post + "\r\n", 200, false, 0},
        {"a POST with a length", post + "Content-Length: 5\r\n\r\nhello", 200, false, 5},
        {"a chunked POST", post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;x=y\r\nabc\r\n0\r\n\r\n", 200,
         false, 8},
        {"the coding's name in capitals", post + "Transfer-Encoding: Chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", 200, false, 1},
        {"two equal lengths", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 400, true},
        {"two different lengths", post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400, true},
        {"a list of lengths", post + "Content-Length: 5, 5\r\n\r\nhello", 400, true},
        {"a length and chunked", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, true},
        {"chunked and a length", post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400, true},
        {"a coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\n", 400, true},
        {"chunked after another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400, true},
        {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         true},
        {"chunked in HTTP/1.0", "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, true},
        {"a length that is not a number", post + "Content-Length: 5x\r\n\r\nhello", 400, true},
        {"a negative length", post + "Content-Length: -1\r\n\r\n", 400, true},
        {"a chunk size that is not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 400,
         true},
        {"a length past the limit, refused before its body", post + "Content-Length: 1025\r\n\r\n", 413, true},
        {"a length at the limit", post + "Content-Length: 1024\r\n\r\n" + std::string(1024, 'a'), 200, false, 1024},
        {"a route with a larger limit", "POST /big HTTP/1.1\r\n" + h + "Content-Length: 2000\r\n\r\n" +
                                            std::string(2000, 'a'),
         200, false, 2000},
        {"one chunk past the limit", post + "Transfer-Encoding: chunked\r\n\r\n401\r\n" + std::string(1025, 'a') +
                                         "\r\n0\r\n\r\n",
         413, true},
        {"small chunks adding up past the limit", [&] {
             std::string b = post + "Transfer-Encoding: chunked\r\n\r\n";
             for (int i = 0; i < 40; ++i) b += "20\r\n" + std::string(32, 'a') + "\r\n";
             return b + "0\r\n\r\n";
         }(),
         413, true},
        {"a chunk extension longer than any header", post + "Transfer-Encoding: chunked\r\n\r\n1;" +
                                                         std::string(40000, 'e') + "\r\na\r\n0\r\n\r\n",
         400, true},
        {"HTTP/1.1 without a Host", "GET /echo HTTP/1.1\r\n\r\n", 400, true},
        {"two Hosts", "GET /echo HTTP/1.1\r\n" + h + h + "\r\n", 400, true},
        {"HTTP/1.0 without a Host, closed after", "GET /echo HTTP/1.0\r\n\r\n", 200, true, 0},
        {"a space before a header's colon", "GET /echo HTTP/1.1\r\n" + h + "X-A : b\r\n\r\n", 400, true},
        {"a request line that is not one", "HELLO\r\n\r\n", 400, true},
        {"headers past 8 KiB", "GET /echo HTTP/1.1\r\n" + h + "X-A: " + std::string(9000, 'a') + "\r\n\r\n", 431, true},
        {"more than 64 headers", [&] {
             std::string b = "GET /echo HTTP/1.1\r\n" + h;
             for (int i = 0; i < 70; ++i) b += "X-" + std::to_string(i) + ": a\r\n";
             return b + "\r\n";
         }(),
         431, true},
        {"Connection: close is honoured", "GET /echo HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n", 200, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection conn(echo.port);
        ASSERT_TRUE(conn.ok());
        conn.Send(c.bytes);
        const std::string answer = conn.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), c.status) << answer;
        const nlohmann::json body = BodyOf(answer);
        EXPECT_TRUE(body.is_object()) << answer;
        if (c.bytesRead >= 0) {
            EXPECT_EQ(body.value("bytes", -1L), c.bytesRead) << answer;
        }
        if (c.status >= 400) {
            EXPECT_TRUE(body.contains("error")) << answer;
        }
        if (c.closed) {
            EXPECT_TRUE(conn.ClosedWithin(3000));
        } else {
            // Still open: a second request on it is answered.
            conn.Send("GET /again HTTP/1.1\r\n" + h + "\r\n");
            EXPECT_EQ(RawConnection::Status(conn.ReadAnswer()), 200);
        }
        // The same bytes read at once give the same verdict.
        const boards::ParsedRequest parsed =
            boards::ParseRequest(c.bytes, boards::HttpLimits{}, [](const std::string&, const std::string& path) {
                return path == "/big" ? std::size_t{64 * 1024} : std::size_t{1024};
            });
        EXPECT_EQ(parsed.status, c.status) << parsed.message;
    }
}

TEST(BoardsHttp, PipelinedRequestsAndHead) {
    Echo echo;
    RawConnection conn(echo.port);
    conn.Send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"
              "HEAD /c HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(BodyOf(conn.ReadAnswer())["path"], "/a");
    EXPECT_EQ(BodyOf(conn.ReadAnswer())["bytes"], 2);
    // HEAD: the length of what a GET would get, and no body (the connection stays usable).
    const std::string head = conn.ReadAnswer(300);
    EXPECT_EQ(RawConnection::Status(head), 200) << head;
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");
    conn.Send("GET /d HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(BodyOf(conn.ReadAnswer())["path"], "/d");
}

TEST(BoardsHttp, DeadlinesForIdleSlowHeadersAndSlowBodies) {
    boards::HttpLimits limits;
    limits.idleTime = std::chrono::milliseconds(100);
    limits.headerTime = std::chrono::milliseconds(150);
    limits.bodyTime = std::chrono::milliseconds(150);
    Echo echo(limits);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"a connection that sends nothing", ""},
        {"headers that never end", "GET /echo HTTP/1.1\r\nHost: x\r\n"},
        {"a body shorter than its length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc"},
        {"a chunked body without its last chunk", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection conn(echo.port);
        conn.Send(c.bytes);
        // Closed at the deadline, with nothing more to say.
        EXPECT_EQ(conn.ReadAnswer(3000), "");
        EXPECT_TRUE(conn.ClosedWithin(3000));
    }
    // Kept alive after an answer, then idle past the limit: closed.
    RawConnection kept(echo.port);
    kept.Send("GET /echo HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::Status(kept.ReadAnswer()), 200);
    EXPECT_TRUE(kept.ClosedWithin(3000));
}

// Many connections of one address, held open in the ways that used to take every request
// thread: another address is answered all along. The caps are set past the connections here,
// so what keeps the other address served is that waiting connections cost no thread.
TEST(BoardsHttp, OneAddressHoldingAThousandConnectionsDoesNotStarveAnother) {
    boards_test::RaiseDescriptorLimit();
    boards::HttpLimits limits;
    limits.perAddress = 4000;
    limits.threads = 4;
    Echo echo(limits);
    constexpr int kHeld = 1000;
    struct Way {
        const char* what;
        std::string first, later;  // sent on opening, and again to each connection later
        bool answered;             // the first bytes make a whole request
    };
    const std::vector<Way> ways{
        {"slow headers", "GET /slow HTTP/1.1\r\n", "X-Line: 1\r\n", false},
        {"idle kept-alive connections", "GET /idle HTTP/1.1\r\nHost: x\r\n\r\n", "", true},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        std::vector<RawConnection> held;
        held.reserve(kHeld);
        double worst = 0;
        int probes = 0, answered = 0;
        for (int i = 0; i < kHeld; ++i) {
            held.emplace_back(echo.port, "127.0.0.1");
            ASSERT_TRUE(held.back().ok()) << i;
            held.back().Send(w.first);
            if (i % 100 == 99) {
                double ms = 0;
                ++probes;
                answered += Probe(echo.port, "127.0.0.2", &ms);
                worst = std::max(worst, ms);
            }
        }
        if (w.answered) {
            for (auto& c : held) EXPECT_EQ(RawConnection::Status(c.ReadAnswer()), 200);
        }
        for (auto& c : held) c.Send(w.later);
        for (int i = 0; i < 10; ++i) {
            double ms = 0;
            ++probes;
            answered += Probe(echo.port, "127.0.0.2", &ms);
            worst = std::max(worst, ms);
        }
        EXPECT_EQ(answered, probes);
        EXPECT_GE(echo.server->Connections(), kHeld);  // all of them still held
        std::printf("%s: %d of %d probes from 127.0.0.2 answered, the slowest in %.1f ms\n", w.what, answered, probes,
                    worst);
        RecordProperty(w.answered ? "idle_worst_probe_ms" : "slow_worst_probe_ms", std::to_string(worst));
    }
}

TEST(BoardsHttp, PastTheCapsTheOldestIdleConnectionMakesRoom) {
    boards::HttpLimits limits;
    limits.perAddress = 3;
    limits.total = 5;
    Echo echo(limits);
    // Which connection is the oldest idle one depends on when the server took it back to waiting,
    // so each step waits for the server's own count of idle connections first.
    auto idleCount = [&](int n) {
        for (int i = 0; i < 2000 && echo.server->IdleConnections() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return echo.server->IdleConnections();
    };
    auto ask = [&](RawConnection& c, const char* path, int idleAfter) {
        c.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(RawConnection::Status(c.ReadAnswer()), 200) << path;
        EXPECT_EQ(idleCount(idleAfter), idleAfter);
    };
    std::vector<RawConnection> a;
    for (int i = 0; i < 3; ++i) {
        a.emplace_back(echo.port, "127.0.0.1");
        ask(a.back(), "/x", i + 1);
    }
    // A fourth from the same address: the oldest idle one of that address is closed for it.
    a.emplace_back(echo.port, "127.0.0.1");
    ask(a.back(), "/x", 3);
    EXPECT_TRUE(a[0].ClosedWithin(2000));
    for (int i = 1; i < 4; ++i) ask(a[i], "/y", 3);  // a[1] is now the oldest idle one
    // Two busy ones (headers begun, so not idle) from another address, then a third: past the
    // total, the oldest idle connection of any address goes.
    std::vector<RawConnection> b;
    for (int i = 0; i < 2; ++i) {
        b.emplace_back(echo.port, "127.0.0.3");
        b.back().Send("GET /z HTTP/1.1\r\n");
    }
    EXPECT_EQ(idleCount(3), 3);  // their bytes reached the server
    b.emplace_back(echo.port, "127.0.0.3");
    b.back().Send("GET /z HTTP/1.1\r\n");
    EXPECT_TRUE(a[1].ClosedWithin(2000));
    EXPECT_EQ(idleCount(2), 2);
    // Nothing idle left of 127.0.0.3 and the address full: a fourth from there is refused.
    RawConnection refused(echo.port, "127.0.0.3");
    EXPECT_EQ(RawConnection::Status(refused.ReadAnswer()), 503);
    EXPECT_TRUE(refused.ClosedWithin(2000));
}

}  // namespace
