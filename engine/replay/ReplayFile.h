#pragma once
// A replay file: everything a visit of the game scene read from outside, so the same build can
// play it again exactly (docs/replay.md gives the byte layout). Encode and Decode are pure;
// Decode reads files that come from strangers: it checks every length, count and value against
// fixed bounds and the bytes actually there before using it, and never trusts the header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"

namespace engine::replay {

constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kMaxFileBytes = 4u << 20;   // a bigger file is refused unread
constexpr std::uint32_t kMaxFrames = 1u << 20;    // about 4.8 hours at 60 frames a second
constexpr std::size_t kMaxStoredValues = 512;
constexpr std::size_t kMaxKeyBytes = 255;
constexpr std::size_t kMaxTextBytes = 4096;
constexpr int kMaxScreenSide = 16384;

// What the file claims of the game's end (the header): checked against the playback.
struct Result {
    std::int64_t score = 0;  // of the game's finish
    std::int64_t best = 0;   // after the game
    std::int64_t total = 0;  // after the game
    std::uint32_t falls = 0;
    bool operator==(const Result&) const = default;
};

struct ScreenState {
    std::int32_t width = 0, height = 0;
    float insets[4] = {0, 0, 0, 0};  // left, top, right, bottom, in pixels
    bool operator==(const ScreenState& o) const {
        return width == o.width && height == o.height && insets[0] == o.insets[0] && insets[1] == o.insets[1] &&
               insets[2] == o.insets[2] && insets[3] == o.insets[3];
    }
};

// The world as the scene found it when it was built.
struct Start {
    std::uint64_t seed = 0;
    ScreenState screen;
    double time = 0, unscaledTime = 0, fixedTime = 0, remainder = 0;
    std::int64_t frameCount = 0;
    float timeScale = 1.0f;
    bool focused = true;
    InputState input;
    std::vector<StoredValue> stored;
};

// One frame: what it read from outside.
struct Frame {
    float dt = 0.0f;  // the frame time handed to the engine, as the exact float
    InputState input;
    ScreenState screen;
    // Focus changes of the app before the frame ran, in order: 0 none, 1 lost, 2 got back,
    // 3 lost and got back, 4 got back and lost.
    std::uint8_t focus = 0;
};

struct Checkpoint {
    std::uint32_t frame = 0;  // after this frame (0-based)
    std::uint64_t hash = 0;
};

// A replay's frames in their compact form (each frame says only what changed since the one
// before), written one at a time as the game records them.
class FrameWriter {
public:
    explicit FrameWriter(const Start& start) { Reset(start); }
    void Reset(const Start& start);
    void Add(const Frame& frame);
    std::uint32_t count() const { return count_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    Frame last_;
    std::uint32_t count_ = 0;
};

// Reads the compact frames back one at a time (of a replay Decode accepted: it has read them
// all once already, so Next fails only past the end).
class FrameReader {
public:
    FrameReader(std::span<const std::uint8_t> bytes, const Start& start);
    // The next frame into `frame`; false at the end or on a malformed frame (`error` says).
    bool Next(Frame& frame);
    bool AtEnd() const { return pos_ == bytes_.size(); }
    std::size_t Offset() const { return pos_; }  // where the next frame starts
    const std::string& error() const { return error_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    Frame last_;
    bool first_ = true;
    std::string error_;
};

struct Replay {
    std::string buildId;
    std::uint32_t frameCount = 0;
    std::uint32_t durationMs = 0;
    Result claimed;
    Start start;
    std::vector<Checkpoint> checkpoints;
    std::vector<std::uint8_t> frames;  // FrameWriter's bytes
};

// The whole file.
std::vector<std::uint8_t> Encode(const Replay& replay);

struct Decoded {
    std::optional<Replay> replay;
    std::string error;  // when there is no replay: why, in a few words
};
// `buildId`: the build that may play it; another build's replay is refused (empty: any build,
// for tools that only read the header).
Decoded Decode(std::span<const std::uint8_t> bytes, const std::string& buildId);

// The duration the header gives for frames whose times add up to `seconds`.
std::uint32_t DurationMs(double seconds);
// A frame time as the engine uses it (not finite or negative: 0; at most 1/3 s).
float UsedFrameTime(float dt);

// Base64 (RFC 4648, with padding), for keeping a replay as text (the store, a console line).
std::string ToBase64(std::span<const std::uint8_t> bytes);
// False for text that is not base64 or would decode to more than kMaxFileBytes.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& out);

// True for a build id fit for the header: 1..64 characters of [0-9a-z._-].
bool IsBuildId(const std::string& id);

// The file's bytes, at most kMaxFileBytes of them; false with `error` set otherwise.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace engine::replay
