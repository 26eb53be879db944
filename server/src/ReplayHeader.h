#pragma once
// The fixed header every replay file starts with (all integers little-endian), read without
// playing the game back, and the checks a submitted game must pass before any playback:
//
//   "TBRP", u16 version (1), u8 n (1..64), n bytes of build id ([0-9a-z._-]),
//   u32 frames, u32 duration in ms, i64 score, i64 best, i64 total, u32 falls, then the body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace boards {

constexpr std::size_t kMaxReplayBytes = 4u << 20;  // a bigger file is refused

struct ReplayHeader {
    std::uint16_t version = 0;
    std::string buildId;
    std::uint32_t frames = 0;
    std::uint32_t durationMs = 0;
    std::int64_t score = 0;
    std::int64_t best = 0;
    std::int64_t total = 0;
    std::uint32_t falls = 0;
    std::size_t bodyOffset = 0;  // where the body starts
};

// Reads the header of `bytes`; nothing, with the reason in `why`, when it is not one.
std::optional<ReplayHeader> ReadReplayHeader(std::string_view bytes, std::string* why);

// The most points a game of `durationMs` can earn: the rate doubled all along (200 a second)
// plus a +500 for every power-up that can have come (one at the start, then one every 7 s).
std::int64_t MostPointsIn(std::uint32_t durationMs);

// The checks before playback, in order: size, header, frame count and duration plausible
// (every frame time at most the engine's 1/3 s clamp, a game at most 24 hours), claims in range
// (score, best and total from 0 to 2^31-1, best >= score, total >= score), the claimed score
// within MostPointsIn. Empty when the replay passes, else the reason.
std::string CheapCheck(std::string_view bytes, const ReplayHeader& h);

}  // namespace boards
