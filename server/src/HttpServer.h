#pragma once
// The service's HTTP/1.1 server, made for the open internet: event-driven (Boost.Beast on
// Asio), so a connection waiting for bytes costs no thread; each thread serves its share of
// the connections, one request at a time, and a thread of its own accepts them. Every connection is bounded in time (an
// idle limit while it waits for a request, deadlines for a request's headers and its body, one
// for writing the answer) and in size (header bytes and count, the body on every framing), and
// framing is strict: a request whose length is ambiguous is refused and its connection closed.
// One address holds at most so many connections, and all addresses together so many; when a
// new one comes past a cap, the oldest idle connection (of that address, or of any) makes room,
// and when none is idle the new one is refused.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Http.h"

namespace boards {

struct HttpLimits {
    std::size_t headerBytes = 8 * 1024;  // the request line and the headers
    std::size_t headerCount = 64;
    std::chrono::milliseconds idleTime{5000};     // waiting for a request's first byte
    std::chrono::milliseconds headerTime{10000};  // from a request's first byte to its last header
    std::chrono::milliseconds bodyTime{10000};    // from the headers to the body's last byte
    std::chrono::milliseconds writeTime{10000};   // writing one answer
    int perAddress = 64;  // connections one address may hold
    int total = 8192;     // connections of all addresses together
    // Threads that serve connections, each its share of them; a thread answers one request at a
    // time (answers may block on the database), and waits for the others' bytes without cost.
    int threads = 64;
};

class HttpServer {
public:
    struct Handlers {
        // The most bytes a request's body may carry, once its method and path are known.
        std::function<std::size_t(const std::string& method, const std::string& path)> bodyLimit;
        // Answers a whole request, on a worker thread.
        std::function<void(HttpRequest&, HttpResponse&)> handle;
    };

    HttpServer(HttpLimits limits, Handlers handlers);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens (port 0: any free one) and returns the port; throws std::runtime_error when the
    // address cannot be bound.
    int Bind(const std::string& host, int port);
    // Serves until Stop: accepts on this thread, serves on `threads` more.
    void Run();
    bool Running() const;
    // Stops accepting, closes every connection and waits for the requests being answered.
    void Stop();

    // Connections open now, and those of them waiting for a next request (tests).
    int Connections() const;
    int IdleConnections() const;

    struct State;  // the listening socket, the connections and the threads

private:
    std::shared_ptr<State> state_;
};

// "1 KiB", "64 MiB", "100 bytes": a limit as the refusals write it.
std::string SizeText(std::size_t bytes);

// A request's bytes read at once by the same rules as the server's (for the fuzzer and the
// tests): status 0 while more bytes are needed, 200 with the request when it is whole, else
// the status of the refusal (400, 413, 431), after which the server closes the connection.
struct ParsedRequest {
    int status = 0;
    std::string message;
    HttpRequest request;
    std::size_t used = 0;  // bytes of `bytes` the request took
};
using BodyLimit = std::function<std::size_t(const std::string& method, const std::string& path)>;
ParsedRequest ParseRequest(std::string_view bytes, const HttpLimits& limits, const BodyLimit& bodyLimit);

}  // namespace boards
