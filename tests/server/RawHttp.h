#pragma once
// A loopback client that sends exactly the bytes it is given (from a chosen local address such
// as 127.0.0.2) and reads what comes back, for requests no ordinary client would send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace boards_test {

class RawConnection {
public:
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(RawConnection&& o) noexcept : fd_(o.fd_), got_(std::move(o.got_)) { o.fd_ = -1; }
    RawConnection(const RawConnection&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // False once the other side no longer takes bytes.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // One whole answer (headers and a Content-Length body), or what came before the
    // connection closed or `ms` passed. Bytes after it are kept for the next call.
    std::string ReadAnswer(int ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            const std::size_t end = got_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t cl = Lower(got_.substr(0, end)).find("\ncontent-length:");
                if (cl != std::string::npos) length = std::stoul(got_.substr(cl + 16));
                if (got_.size() >= end + 4 + length) {
                    std::string answer = got_.substr(0, end + 4 + length);
                    got_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (!Fill(until)) {
                std::string rest = std::move(got_);
                got_.clear();
                return rest;
            }
        }
    }

    // True when the other side closes within `ms` (what it sends meanwhile is dropped).
    bool ClosedWithin(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Fill(until)) got_.clear();
        return closed_;
    }

    static int Status(const std::string& answer) {
        return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : -1;
    }

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Reads what is there; false on close, error or the deadline.
    bool Fill(std::chrono::steady_clock::time_point until) {
        if (fd_ < 0 || closed_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[16384];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        got_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool closed_ = false;
    std::string got_;
};

// Enough descriptors for a test that holds thousands of connections.
inline void RaiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace boards_test
