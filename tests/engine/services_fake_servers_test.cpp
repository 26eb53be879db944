// The online provider with the desktop transport against servers that are not the leaderboard
// service, or not all there: what its queue holds afterwards, how often it asks, and that the
// frame never waits on them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/OnlineGameServices.h"
#include "ReplayBytes.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

// Runs the real client and its default transport against a small HTTP server on the loopback
// address, once for each kind of server behaviour. FakeServer accepts connections on its own
// thread, notes each request's path and lets the case's Reply choose the bytes to send, while the
// test thread plays the game's frame loop by calling DeliverCompletions for one second. Afterwards
// the test compares the client's queue, its stored copy and the number of sign-ups with what the
// case allows. The two threads share the list of paths, under a mutex, and an atomic stop flag.
std::string Answer(int status, const std::string& reason, const std::string& body, const std::string& extra = "") {
    // extra is placed among the headers as it stands, so each header in it must bring its own
    // "\r\n". The length is taken from the body, and the server closes the connection after each
    // answer, as the header says.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
           "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A loopback server that answers each request by `reply` (method and path in; the bytes to
// write out, or nothing to hold the connection open without a word).
class FakeServer {
public:
    using Reply = std::function<std::string(const std::string& method, const std::string& path)>;
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns and will wait in the backlog until Serve accepts it.
    explicit FakeServer(Reply reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 64);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before any descriptor is closed, because Serve uses fd_ and adds to
    // held_ without a lock. Connections held without an answer stay open until here.
    ~FakeServer() {
        stop_ = true;
        thread_.join();
        for (int c : held_) close(c);
        close(fd_);
    }
    int port() const { return port_; }
    // Counts exact matches of the path, whatever the method. It may be called while the server is
    // running, hence the lock.
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& p : paths_) n += p == path;
        return n;
    }

private:
    // Handles one connection at a time and one request on each, so a slow request delays those
    // behind it.
    void Serve() {
        while (!stop_) {
            // Waits in steps of 20 ms and not in accept, which could block forever and keep the
            // destructor's join from returning.
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string got;
            char buf[4096];
            // Reads up to the blank line that ends the headers. The body is not waited for, since
            // replies depend only on method and path. A client silent for a second ends the wait,
            // and what has come is used.
            while (got.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            const std::string method = got.substr(0, got.find(' '));
            // For "POST /v1/players HTTP/1.1" the first space is at 4, so the path starts at 5 and
            // runs 11 characters to the next space. Without any space, npos + 1 wraps to 0 and
            // both strings become the whole text.
            const std::size_t at = got.find(' ') + 1;
            const std::string path = got.substr(at, got.find(' ', at) - at);
            {
                // Noted before replying, so requests that never get an answer are counted too. The
                // lock is released before the reply and the sending, which can take long.
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
            }
            const std::string out = reply_(method, path);
            if (out.empty()) {
                // Closing here would tell the client at once that the request failed. Left open,
                // it gets neither bytes nor an end and has to give up by itself.
                held_.push_back(c);  // never answered
                continue;
            }
            for (std::size_t sent = 0; sent < out.size() && !stop_;) {
                // send may take only part of a large answer, so the loop goes on from what was
                // sent. A client may hang up midway; MSG_NOSIGNAL turns that into an error return
                // where SIGPIPE would end the test process.
                const ssize_t n = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            close(c);
        }
    }

    Reply reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Used by Serve, and by the destructor only after the join, so it needs no lock.
    std::vector<int> held_;
    // Guards paths_ alone.
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

// A port nothing listens on.
int ClosedPort() {
    // The server exists just to be given a free port. The number is read before s is destroyed on
    // return, which closes the socket.
    FakeServer s([](const std::string&, const std::string&) { return std::string(); });
    return s.port();
}

const std::string kSignedUp = R"({"player":7,"token":"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde","name":"Player 7"})";

// A finished game's replay as the game writes it (a score of 500 in a minute).
std::vector<std::uint8_t> Replay() { return tilt_test::ReplayBytes(500); }

TEST(OnlineFakeServers, TheQueueKeepsEveryGameUntilTheServiceItselfAnswers) {
    Debug::SetStderrEnabled(false);
    // 10 << 20 is 10,485,760 bytes. One case's lambda refers to this string, so it must outlive
    // the servers made in the loop.
    const std::string tenMegabytes(10 << 20, 'x');
    struct Case {
        const char* what;
        FakeServer::Reply reply;  // null: the service is down
        bool kept;                // the game still waits afterwards
        // 1000 is in effect no limit. Where every token is refused, a sign-up every 50 ms would
        // make about 20 in the one-second run, so a limit of 8 demands longer waits between them.
        int maxSignUps;           // sign-ups it may ask for in the time given
    };
    // Seven of the eight must leave the game queued, including two where signing up works but the
    // upload gets no proper answer. Only the last accepts the game, and it keeps calling it
    // pending, so the game stays in the client's list of games being checked.
    const std::vector<Case> cases{
        {"down", nullptr, true, 1000},
        {"a redirect (a captive portal)",
         [](const std::string&, const std::string&) { return Answer(302, "Found", "", "Location: http://portal.example/\r\n"); },
         true, 1000},
        {"404 pages (a wrong URL)",
         [](const std::string&, const std::string&) { return Answer(404, "Not Found", "<html>no such page</html>"); }, true,
         1000},
        {"200 with junk",
         [](const std::string&, const std::string&) { return Answer(200, "OK", "<html>welcome to the hotel wifi</html>"); },
         true, 1000},
        {"a 10 MB answer",
         [&](const std::string& m, const std::string& p) {
             return m == "POST" && p == "/v1/players" ? Answer(201, "Created", kSignedUp) : Answer(200, "OK", tenMegabytes);
         },
         true, 1000},
        {"every token refused (401 after each sign-up)",
         [](const std::string& m, const std::string& p) {
             return m == "POST" && p == "/v1/players" ? Answer(201, "Created", kSignedUp)
                                                       : Answer(401, "Unauthorized", R"({"error":"unknown token"})");
         },
         true, 8},
        {"never answering", [](const std::string&, const std::string&) { return std::string(); }, true, 1000},
        {"the service",
         [&](const std::string& m, const std::string& p) {
             if (m == "POST" && p == "/v1/players") return Answer(201, "Created", kSignedUp);
             if (m == "POST" && p == "/v1/games") return Answer(202, "Accepted", R"({"game":3,"state":"pending"})");
             return Answer(200, "OK", R"({"game":3,"state":"pending"})");
         },
         false, 1},
    };
    std::printf("%-46s %-8s %-9s %s\n", "server", "queue", "sign-ups", "longest frame step");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Close();  // values in memory only
        // Declared before the client, so if an assertion leaves the test early the client is still
        // destroyed first.
        std::unique_ptr<FakeServer> server;
        int port = ClosedPort();
        if (c.reply) {
            server = std::make_unique<FakeServer>(c.reply);
            port = server->port();
        }
        OnlineGameServicesOptions o;
        o.boardsUrl = "http://127.0.0.1:" + std::to_string(port);
        // Short waits let several retries fit into the one second each case runs.
        o.firstRetry = std::chrono::milliseconds(50);
        o.maxRetry = std::chrono::milliseconds(400);
        o.transport = [](const BoardsUrl& url) { return MakeDefaultTransport(url, {64 * 1024, std::chrono::milliseconds(300)}); };
        auto client = std::make_unique<OnlineGameServices>(o);
        client->Initialize({});
        // Made before the first sign-in: it waits in the store and goes up once signed in.
        client->SubmitGame(Replay(), nullptr);
        client->Authenticate(nullptr);
        double longest = 0;
        const auto until = Clock::now() + std::chrono::milliseconds(1000);
        while (Clock::now() < until) {
            const auto t0 = Clock::now();
            client->DeliverCompletions();
            // Times only the client's own work in a step, not the sleep below. The longest is
            // printed and not asserted.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        EXPECT_EQ(client->queuedGames(), c.kept ? 1u : 0u);
        // The stored copy must agree with the queue in memory: text under the key while the game
        // waits, empty once it is accepted.
        EXPECT_EQ(PlayerPrefs::GetString(OnlineGameServices::kGamesKey).empty(), !c.kept);
        if (!c.kept) {
            // Stops the test on a wrong size, since the next line reads entry 0. The 500 there is
            // the score Replay() was made with.
            ASSERT_EQ(client->checking().size(), 1u);
            EXPECT_EQ(client->checking()[0].score, 500);
        }
        const int signUps = server ? server->requests("/v1/players") : 0;
        EXPECT_LE(signUps, c.maxSignUps);
        std::printf("%-46s %-8s %-9d %.2f ms\n", c.what, client->queuedGames() ? "kept" : "sent", signUps, longest);
        client.reset();
    }
    PlayerPrefs::Close();
    Debug::SetStderrEnabled(true);
}

}  // namespace
