#pragma once
// How the online provider reaches the leaderboard service: requests go out without waiting,
// answers come back on the caller's thread when it polls (once a frame). The desktop sends
// them from a worker thread; a browser build plugs in its fetch here.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine {

struct BoardsRequest {
    std::string method;  // "GET", "POST", "PUT"
    std::string path;    // "/v1/..." with its query
    std::string body;    // JSON, a game's replay, or empty
    std::string token;   // sent as "Authorization: Bearer", when not empty
    std::string contentType = "application/json";
};

struct BoardsResponse {
    int status = 0;     // the HTTP status; 0: no answer (unreachable, timed out, too long)
    std::string body;
    std::string error;  // why there was no answer
    // The body read as JSON where the transport reads answers (not on the frame); null when
    // it is not JSON.
    std::shared_ptr<const nlohmann::json> json;
};

// Fills `json` from `body`.
void ParseAnswer(BoardsResponse& r);

struct TransportLimits {
    std::size_t maxAnswer = 64 * 1024;          // a longer answer counts as none
    std::chrono::milliseconds deadline{10000};  // a request with its answer, from start to end
};

class BoardsTransport {
public:
    using Done = std::function<void(const BoardsResponse&)>;
    virtual ~BoardsTransport() = default;
    // Queues the request; `done` runs inside a later Poll.
    virtual void Send(BoardsRequest request, Done done) = 0;
    // Runs the callbacks of the answers that have come in.
    virtual void Poll() = 0;
};

// "http://host[:port][/prefix]" (or https) split up; false when `url` is not of that form.
struct BoardsUrl {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    std::string prefix;  // without a trailing '/'
    static bool Parse(const std::string& url, BoardsUrl& out, std::string* why = nullptr);
};

// The platform's transport: on the desktop a worker thread with short timeouts
// (ThreadedHttpTransport.cpp), in the browser its fetch (FetchTransport.cpp).
std::unique_ptr<BoardsTransport> MakeDefaultTransport(const BoardsUrl& url, TransportLimits limits = {});

}  // namespace engine
