// The built service against what one client can send it: bodies past the limit on every
// framing, headers past theirs, sign-ups from one address, and the names players get.
#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "BoardsFixture.h"
#include "BoardsProcess.h"
#include "RawHttp.h"

namespace boards_test {
namespace {

// The most memory the process has held (VmHWM), in bytes; 0 when unknown.
long PeakMemory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}

// Sends a chunked body of up to `total` bytes in chunks of `chunk`, reading as it goes; the
// status of the answer that came (-1: none) once the server stops taking bytes.
int StreamChunked(int port, std::size_t total, std::size_t chunk) {
    RawConnection c(port);
    if (!c.ok()) return -1;
    c.Send("POST /v1/boards/tiltball.best_score/scores HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
           std::string(43, 'A') + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk);
    const std::string piece = size + std::string(chunk, 'x') + "\r\n";
    std::size_t sent = 0, at = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent < total && std::chrono::steady_clock::now() < until) {
        pollfd p{c.fd(), POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & POLLIN) break;  // the answer is there
        if (p.revents & (POLLERR | POLLHUP)) break;
        const ssize_t n = send(c.fd(), piece.data() + at, piece.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) {
            at = (at + static_cast<std::size_t>(n)) % piece.size();
            sent += static_cast<std::size_t>(n);
        }
    }
    return RawConnection::Status(c.ReadAnswer(3000));
}

TEST(BoardsLimits, BodiesPastTheLimitOnEveryFramingAndHugeHeaders) {
    BoardsProcess service(Cluster().conninfo());
    // Eight bodies of 512 MB at once, in big chunks and in chunks just under the limit.
    constexpr std::size_t kHalfGig = std::size_t{512} << 20;
    std::vector<int> status(8, 0);
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&, i] { status[i] = StreamChunked(service.port(), kHalfGig, i % 2 ? 65536 : 1000); });
    for (auto& t : senders) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(status[i], 413) << "sender " << i;
    const long peak = PeakMemory(service.pid());
    std::printf("the service's peak memory: %.1f MB\n", peak / 1048576.0);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64L << 20);

    // 100 kB of headers, in one header and in many.
    RawConnection one(service.port());
    one.Send("GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n");
    EXPECT_EQ(RawConnection::Status(one.ReadAnswer()), 431);
    std::string many = "GET /health HTTP/1.1\r\nHost: x\r\n";
    while (many.size() < 100000) many += "X-" + std::to_string(many.size()) + ": aaaaaaaaaaaaaaaaaaaa\r\n";
    RawConnection lots(service.port());
    lots.Send(many + "\r\n");
    EXPECT_EQ(RawConnection::Status(lots.ReadAnswer()), 431);
    // And still serving.
    EXPECT_EQ(Call(service.port(), "GET", "/health").status, 200);
}

TEST(BoardsLimits, SignUpsPerAddressAndDefaultNamesThatDoNotRepeat) {
    auto config = TestConfig();
    config.signUpLimit = 5;
    Running s(config);
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const Answer a = Call(s.port, "POST", "/v1/players", "", "{}");
        ASSERT_EQ(a.status, 201) << a.raw;
        const std::string name = a.body["name"];
        EXPECT_EQ(name, "Player " + std::to_string(a.body["player"].get<long long>()));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    const Answer over = Call(s.port, "POST", "/v1/players", "", "{}");
    EXPECT_EQ(over.status, 429) << over.raw;
    EXPECT_GE(std::stoi(over.retryAfter.empty() ? "0" : over.retryAfter), 1);
    EXPECT_EQ(over.body["error"], "too many sign-ups from this address");
    // Other requests of that address go on.
    EXPECT_EQ(Call(s.port, "GET", "/v1/boards").status, 200);
}

}  // namespace
}  // namespace boards_test
