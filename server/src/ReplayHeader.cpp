/*
 * Reads a replay's header from raw bytes and weighs its claims by arithmetic alone, so an
 * impossible game can be turned away without a playback. ReadReplayHeader checks the form of the
 * bytes and fills a ReplayHeader; CheapCheck then takes that header and tests whether its numbers
 * can be true together, with MostPointsIn as the ceiling for the score.
 */
#include "ReplayHeader.h"

#include <cstring>

namespace boards {
namespace {

// 1000 / 3 rounded up, so a frame at the full clamp still fits.
constexpr std::uint32_t kMaxFrameMs = 334;              // the engine clamps a frame to 1/3 s
constexpr std::uint32_t kMaxDurationMs = 24u * 3600 * 1000;
constexpr std::int64_t kMaxClaim = 2147483647;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// 0x10 0x27 read as 16 bits gives 10000. The caller makes sure that sizeof(T) bytes are there.
template <typename T>
T Little(const unsigned char* p) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<T>(v);
}

bool BuildIdChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::optional<ReplayHeader> ReadReplayHeader(std::string_view bytes, std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<ReplayHeader> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.size() > kMaxReplayBytes) return fail("larger than 4 MiB");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 7 || std::memcmp(p, "TBRP", 4) != 0) return fail("not a replay (no TBRP mark)");
    ReplayHeader h;
    h.version = Little<std::uint16_t>(p + 4);
    if (h.version != 1) return fail("replay format version is not 1");
    const std::size_t n = p[6];
    if (n < 1 || n > 64) return fail("build id length is not 1 to 64");
    // With a 5-byte build id this is 7 + 5 + 36 = 48 bytes. Checking it once covers all the reads
    // below, which end at this same offset.
    const std::size_t fixed = 7 + n + 4 + 4 + 8 + 8 + 8 + 4;
    if (bytes.size() < fixed) return fail("truncated header");
    h.buildId.assign(bytes.substr(7, n));
    for (char c : h.buildId)
        if (!BuildIdChar(c)) return fail("build id has characters outside [0-9a-z._-]");
    std::size_t at = 7 + n;
    h.frames = Little<std::uint32_t>(p + at), at += 4;
    h.durationMs = Little<std::uint32_t>(p + at), at += 4;
    h.score = Little<std::int64_t>(p + at), at += 8;
    h.best = Little<std::int64_t>(p + at), at += 8;
    h.total = Little<std::int64_t>(p + at), at += 8;
    h.falls = Little<std::uint32_t>(p + at), at += 4;
    h.bodyOffset = at;
    return h;
}

// For 10000 ms: 2000 from the rate, 500 * (1 + 1) = 1000 from power-ups and 1 point on top, 3001
// in all.
std::int64_t MostPointsIn(std::uint32_t durationMs) {
    const std::int64_t ms = durationMs;
    // Integer maths rounded up: 200 points a second, 500 per power-up (one at once, then every 7 s).
    return (ms * 200 + 999) / 1000 + 500 * (1 + ms / 7000) + 1;
}

std::string CheapCheck(std::string_view bytes, const ReplayHeader& h) {
    if (bytes.size() > kMaxReplayBytes) return "the replay is larger than 4 MiB";
    if (h.frames == 0) return "the replay has no frames";
    if (h.durationMs > kMaxDurationMs) return "the game lasted more than 24 hours";
    // Multiplied in 64 bits because a large frame count times 334 would overflow 32. 100 frames
    // allow 33400 ms.
    if (static_cast<std::uint64_t>(h.durationMs) > static_cast<std::uint64_t>(h.frames) * kMaxFrameMs)
        return "frame times sum to " + std::to_string(h.durationMs) + " ms, more than " + std::to_string(h.frames) +
               " frames can last";
    for (auto [name, v] : {std::pair{"score", h.score}, {"best", h.best}, {"total", h.total}})
        if (v < 0 || v > kMaxClaim) return std::string("claimed ") + name + " is outside 0 to 2147483647";
    if (h.best < h.score) return "claimed best is below the claimed score";
    if (h.total < h.score) return "claimed total is below the claimed score";
    const std::int64_t most = MostPointsIn(h.durationMs);
    if (h.score > most)
        return "claimed " + std::to_string(h.score) + " in " + std::to_string(h.durationMs / 1000) +
               " s, more than the " + std::to_string(most) + " a game that long can earn";
    return "";
}

}  // namespace boards
