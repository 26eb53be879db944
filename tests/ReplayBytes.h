#pragma once
// The bytes of a finished game's replay as the game writes them, for the client's tests: the
// fixed header with its claims (build "test", a minute of play, SCORE as its score, best and
// total, one fall), then BODY in place of the frames.
#include <cstdint>
#include <string>
#include <vector>

namespace tilt_test {

inline std::vector<std::uint8_t> ReplayBytes(std::int64_t score, const std::string& body = "frames") {
    std::string r = "TBRP";
    auto put = [&r](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto claim = static_cast<std::uint64_t>(score);
    put(1, 2);
    r.push_back(4);
    r += "test";
    put(3600, 4), put(60000, 4), put(claim, 8), put(claim, 8), put(claim, 8), put(1, 4);
    r += body;
    return {r.begin(), r.end()};
}

}  // namespace tilt_test
