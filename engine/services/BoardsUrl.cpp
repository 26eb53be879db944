/*
 * Splits the service's base address into scheme, host, port and path prefix, and turns the text of
 * an answer into JSON for whichever transport received it. Neither function throws on malformed
 * input: Parse returns false with a reason, ParseAnswer leaves a null pointer.
 */
#include <charconv>

#include "engine/services/BoardsTransport.h"

#include <nlohmann/json.hpp>

namespace engine {

// Works on a local copy, so `out` is untouched on refusal. After the scheme, "host:8080/api/"
// gives host "host", port 8080 and prefix "/api"; without a port the scheme's default stays.
bool BoardsUrl::Parse(const std::string& url, BoardsUrl& out, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    BoardsUrl u;
    std::string rest;
    if (url.rfind("http://", 0) == 0) {
        u.scheme = "http";
        u.port = 80;
        rest = url.substr(7);
    } else if (url.rfind("https://", 0) == 0) {
        u.scheme = "https";
        u.port = 443;
        rest = url.substr(8);
    } else {
        return refuse("it must start with http:// or https://");
    }
    const std::size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    u.prefix = slash == std::string::npos ? "" : rest.substr(slash);
    while (!u.prefix.empty() && u.prefix.back() == '/') u.prefix.pop_back();
    if (u.prefix.find_first_of("?# ") != std::string::npos) return refuse("it must not have a query or spaces");
    if (hostPort.find('@') != std::string::npos) return refuse("it must not hold a user name or password");
    const std::size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos && hostPort.find(']') == std::string::npos) {
        const std::string port = hostPort.substr(colon + 1);
        int p = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // from_chars stops at the first character that is no digit, so the test of `end` refuses
        // "80x"; `ec` catches an empty or overflowing number.
        if (ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
            return refuse("'" + port + "' is not a port");
        u.port = p;
        hostPort = hostPort.substr(0, colon);
    }
    if (hostPort.empty()) return refuse("it has no host");
    for (char c : hostPort) {
        const auto uc = static_cast<unsigned char>(c);
        if (uc <= 0x20 || uc >= 0x7f) return refuse("the host holds a character a host name cannot have");
    }
    u.host = hostPort;
    out = u;
    return true;
}

void ParseAnswer(BoardsResponse& r) {
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    // With exceptions off, bad text yields a discarded value. A body of just "null" is valid JSON
    // and gives a non-null pointer.
    r.json = j.is_discarded() ? nullptr : std::make_shared<const nlohmann::json>(std::move(j));
}

}  // namespace engine
