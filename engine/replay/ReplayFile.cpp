/*
 * Turns a recorded play into bytes and back, refusing malformed input with a reason. Encode writes
 * the header, start state, stored values, checkpoints and frames; Decode reads them in the same
 * order and checks values as it goes. Frames are stored as differences: FrameWriter and
 * FrameReader each remember the last frame, so both must begin from the same Start and go through
 * the frames in order. Out and In fix the byte order, and In remembers a failed read so that
 * callers can check once after several fields. The Base64 functions and ReadFile carry the same
 * bytes as text and from disk, under the same size limit.
 */
#include "engine/replay/ReplayFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace engine::replay {
namespace {

constexpr char kMagic[4] = {'T', 'B', 'R', 'P'};

// Frame flags: what follows the flag byte.
constexpr std::uint8_t kDt = 1, kKeys = 2, kPointer = 4, kGyro = 8, kScreen = 16, kFocus = 32, kGyroPresent = 64;
// The sum of the seven flags above. A new flag must be added here too, or FrameReader refuses
// frames that use it; only bit 128 is still free.
constexpr std::uint8_t kKnownFlags = 127;

// This bounds what a file may hold, not what counts as playing time: a frame of 5 s is accepted,
// but UsedFrameTime counts it as 1/3 s.
constexpr float kMaxDt = 10.0f;          // a stalled clock's frame; the engine uses at most 1/3 s
constexpr float kMaxGyro = 1000.0f;      // rad/s
constexpr float kMaxPointer = 1.0e6f;    // pixels
constexpr double kMaxClock = 1.0e9;      // seconds
constexpr std::int64_t kMaxFrameCount = std::int64_t{1} << 53;

// Writing, little-endian.
class Out {
public:
    explicit Out(std::vector<std::uint8_t>& b) : b_(b) {}
    void U8(std::uint8_t v) { b_.push_back(v); }
    void U16(std::uint16_t v) { Raw(v, 2); }
    void U32(std::uint32_t v) { Raw(v, 4); }
    void U64(std::uint64_t v) { Raw(v, 8); }
    void I32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
    void I64(std::int64_t v) { Raw(static_cast<std::uint64_t>(v), 8); }
    // The bits are copied, not converted, so the value read back is identical, down to the sign of
    // zero.
    void F32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void F64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        U64(u);
    }
    void Bytes(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }

private:
    // Shifting puts the low byte first whatever the machine's own order: 0x1234 with n = 2 gives
    // 0x34, then 0x12.
    void Raw(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t>& b_;
};

// Reading: every read checks the bytes are there; the first failure sticks.
class In {
public:
    explicit In(std::span<const std::uint8_t> b, std::size_t pos = 0) : b_(b), pos_(pos) {}
    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    // Cannot wrap below zero as long as the starting position lies within the bytes, since pos_
    // moves only after Need has agreed.
    std::size_t left() const { return b_.size() - pos_; }
    bool Need(std::size_t n) {
        if (!ok_ || left() < n) ok_ = false;
        return ok_;
    }
    // A failed read gives 0 and leaves the position alone. That 0 may look like a proper value, so
    // ok() has to be asked before the result is trusted.
    std::uint64_t Raw(int n) {
        if (!Need(static_cast<std::size_t>(n))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b_[pos_ + i]) << (8 * i);
        pos_ += static_cast<std::size_t>(n);
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Raw(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Raw(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Raw(4)); }
    std::uint64_t U64() { return Raw(8); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    float F32() {
        const std::uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double F64() {
        const std::uint64_t u = U64();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::string Bytes(std::size_t n) {
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_;
    bool ok_ = true;
};

// The bounds are included; NaN and infinities are refused.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool InRange(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void WriteScreen(Out& o, const ScreenState& s) {
    o.I32(s.width);
    o.I32(s.height);
    for (float v : s.insets) o.F32(v);
}

// Returns false both for missing bytes and for bad values; Decode tells the two apart by asking
// in.ok() afterwards. The other Read functions below work the same way.
bool ReadScreen(In& in, ScreenState& s) {
    s.width = in.I32();
    s.height = in.I32();
    for (float& v : s.insets) v = in.F32();
    // Asked before the range checks, because a cut-off read leaves zeros that would be judged as
    // values.
    if (!in.ok()) return false;
    if (s.width < 1 || s.width > kMaxScreenSide || s.height < 1 || s.height > kMaxScreenSide) return false;
    for (float v : s.insets)
        if (!InRange(v, 0.0f, static_cast<float>(kMaxScreenSide))) return false;
    return true;
}

// Held is 1, down is 2 and up is 4, so a press that begins this frame and is still held gives 3.
// ReadPointer undoes this and refuses anything above 7.
std::uint8_t PointerBits(const InputState& s) {
    return static_cast<std::uint8_t>((s.pointerHeld ? 1 : 0) | (s.pointerDown ? 2 : 0) | (s.pointerUp ? 4 : 0));
}

void WritePointer(Out& o, const InputState& s) {
    o.U8(PointerBits(s));
    o.F32(s.pointer.x);
    o.F32(s.pointer.y);
}

// The fields of s are written before they are checked, so after a false return s must not be used.
bool ReadPointer(In& in, InputState& s) {
    const std::uint8_t bits = in.U8();
    s.pointer.x = in.F32();
    s.pointer.y = in.F32();
    if (!in.ok() || bits > 7) return false;
    s.pointerHeld = bits & 1;
    s.pointerDown = bits & 2;
    s.pointerUp = bits & 4;
    return InRange(s.pointer.x, -kMaxPointer, kMaxPointer) && InRange(s.pointer.y, -kMaxPointer, kMaxPointer);
}

void WriteGyro(Out& o, const InputState& s) {
    o.F32(s.gyroRate.x);
    o.F32(s.gyroRate.y);
    o.F32(s.gyroRate.z);
}

bool ReadGyro(In& in, InputState& s) {
    s.gyroRate.x = in.F32();
    s.gyroRate.y = in.F32();
    s.gyroRate.z = in.F32();
    return in.ok() && InRange(s.gyroRate.x, -kMaxGyro, kMaxGyro) && InRange(s.gyroRate.y, -kMaxGyro, kMaxGyro) &&
           InRange(s.gyroRate.z, -kMaxGyro, kMaxGyro);
}

// One bit for each key: a Count of 5 would give 31. Count may not pass 16, the width of the saved
// key fields.
constexpr std::uint16_t kKeyMask = (1u << static_cast<int>(KeyCode::Count)) - 1;

// Requiring keysDown to lie within keysHeld also limits it to known keys. Held 1 with down 2 is
// refused, because the second key went down without being held.
bool ReadKeys(In& in, InputState& s) {
    s.keysHeld = in.U16();
    s.keysDown = in.U16();
    // A key that went down this frame is held; no key beyond the ones the game knows.
    return in.ok() && (s.keysHeld & ~kKeyMask) == 0 && (s.keysDown & ~s.keysHeld) == 0;
}

// Compares bits rather than values: 0.0 and -0.0 count as different, and a NaN equals its own
// copy. The differences between frames therefore lose nothing.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(glm::vec2 a, glm::vec2 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }
bool SameBits(glm::vec3 a, glm::vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameScreen(const ScreenState& a, const ScreenState& b) {
    return a.width == b.width && a.height == b.height && std::memcmp(a.insets, b.insets, sizeof a.insets) == 0;
}

Decoded Fail(std::string why) { return Decoded{std::nullopt, std::move(why)}; }

}  // namespace

// Rounds down to whole milliseconds: 1.2345 s gives 1234.
std::uint32_t DurationMs(double seconds) {
    const double ms = std::floor(seconds * 1000.0);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(ms > 0.0)) return 0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

// The time a frame counts for: 0.5 s becomes 1/3 s, and negative or non-finite values become 0.
// Decode adds these up and compares the total with durationMs, so whoever fills that field must
// add up the same values in the same way.
float UsedFrameTime(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) return 0.0f;
    return dt > 1.0f / 3.0f ? 1.0f / 3.0f : dt;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The padding sign '=' gives -1 like other foreign characters, so FromBase64 refuses it wherever
// it is not proper padding.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Three bytes become four characters, with '=' in place of those that have no byte behind them.
// The single byte 0x4D gives sextets 19 and 16, hence "TQ==".
std::string ToBase64(std::span<const std::uint8_t> b) {
    std::string out;
    out.reserve((b.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < b.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{b[i]} << 16) | (i + 1 < b.size() ? std::uint32_t{b[i + 1]} << 8 : 0u) |
                                (i + 2 < b.size() ? std::uint32_t{b[i + 2]} : 0u);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < b.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// Accepts only whole groups of four, without line breaks or spaces. On failure out may hold the
// part decoded so far.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    // Padding can make this estimate up to 2 bytes larger than the real result, hence the
    // allowance; the exact size is checked at the end.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > kMaxFileBytes + 2) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded. In earlier groups pad stays 0 and a '=' reaches
        // Sextet, which refuses it.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // Catches a last group such as "AB=C", where the one '=' is not at the end.
        if (pad == 1 && text[i + 2] == '=') return false;
        int s[4];
        for (int k = 0; k < 4; ++k) {
            s[k] = k >= 4 - pad ? 0 : Sextet(text[i + k]);
            if (s[k] < 0) return false;
        }
        const std::uint32_t v = (std::uint32_t(s[0]) << 18) | (std::uint32_t(s[1]) << 12) | (std::uint32_t(s[2]) << 6) |
                                std::uint32_t(s[3]);
        // A group without padding gives three bytes, with one '=' two, and with two only this one.
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out.size() <= kMaxFileBytes;
}

// Lets through 1 to 64 characters, so the length fits the single byte Encode gives it. Capital
// letters are refused.
bool IsBuildId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Frames.

void FrameWriter::Reset(const Start& start) {
    bytes_.clear();
    count_ = 0;
    // The first frame is compared with the start state, so input and screen values that did not
    // change since then are not written again.
    last_ = Frame{};
    last_.input = start.input;
    last_.screen = start.screen;
}

// Appends a flag byte and then only the parts that differ from the frame before. A frame like the
// last one takes 1 byte, one with just a new frame time 5, and one with just a pointer move 10.
void FrameWriter::Add(const Frame& f) {
    std::uint8_t flags = 0;
    // Start has no frame time to compare with, so the first frame always carries its own;
    // FrameReader insists on it.
    if (count_ == 0 || !SameBits(f.dt, last_.dt)) flags |= kDt;
    if (f.input.keysHeld != last_.input.keysHeld || f.input.keysDown != last_.input.keysDown) flags |= kKeys;
    if (PointerBits(f.input) != PointerBits(last_.input) || !SameBits(f.input.pointer, last_.input.pointer))
        flags |= kPointer;
    if (!SameBits(f.input.gyroRate, last_.input.gyroRate)) flags |= kGyro;
    if (!SameScreen(f.screen, last_.screen)) flags |= kScreen;
    // A focus change is an event, not a lasting state: it is written whenever it is not 0 and does
    // not carry over to the next frame.
    if (f.focus != 0) flags |= kFocus;
    if (f.input.gyroPresent != last_.input.gyroPresent) flags |= kGyroPresent;
    Out o(bytes_);
    o.U8(flags);
    // Only the flags say which parts follow, so this order must stay the same as in
    // FrameReader::Next.
    if (flags & kDt) o.F32(f.dt);
    if (flags & kKeys) {
        o.U16(f.input.keysHeld);
        o.U16(f.input.keysDown);
    }
    if (flags & kPointer) WritePointer(o, f.input);
    if (flags & kGyro) WriteGyro(o, f.input);
    if (flags & kScreen) WriteScreen(o, f.screen);
    if (flags & kFocus) o.U8(f.focus);
    if (flags & kGyroPresent) o.U8(f.input.gyroPresent ? 1 : 0);
    last_ = f;
    last_.focus = 0;
    ++count_;
}

// The start must be the one the writer was reset with, or the parts left out of the first frames
// come back with other values.
FrameReader::FrameReader(std::span<const std::uint8_t> bytes, const Start& start) : bytes_(bytes) {
    last_.input = start.input;
    last_.screen = start.screen;
}

// Moves on only when a whole frame was read well. After a false return the position and last frame
// are as before, error_ says why, and f may be half filled.
bool FrameReader::Next(Frame& f) {
    if (pos_ >= bytes_.size()) {
        error_ = "no frame left";
        return false;
    }
    In in(bytes_, pos_);
    const std::uint8_t flags = in.U8();
    // Parts without a flag keep the value of the frame before.
    f = last_;
    f.focus = 0;
    const char* bad = nullptr;
    if (flags & ~kKnownFlags) bad = "unknown frame flags";
    else if (first_ && !(flags & kDt)) bad = "the first frame has no frame time";
    if (!bad && (flags & kDt)) {
        f.dt = in.F32();
        if (in.ok() && !InRange(f.dt, 0.0f, kMaxDt)) bad = "a frame time out of range";
    }
    if (!bad && (flags & kKeys) && !ReadKeys(in, f.input)) bad = "bad keys";
    if (!bad && (flags & kPointer) && !ReadPointer(in, f.input)) bad = "bad pointer";
    if (!bad && (flags & kGyro) && !ReadGyro(in, f.input)) bad = "bad gyroscope rate";
    if (!bad && (flags & kScreen) && !ReadScreen(in, f.screen)) bad = "bad screen size";
    if (!bad && (flags & kFocus)) {
        const std::uint8_t v = in.U8();
        // 0 is refused, as a frame without a focus change has no flag at all.
        if (v < 1 || v > 4) bad = "bad focus change";
        f.focus = v;
    }
    if (!bad && (flags & kGyroPresent)) {
        const std::uint8_t v = in.U8();
        if (v > 1) bad = "bad gyroscope change";
        f.input.gyroPresent = v == 1;
    }
    // Reached when the frame time or the gyroPresent byte was cut off; the other parts report
    // missing bytes with their own messages.
    if (!bad && !in.ok()) bad = "the file ends inside a frame";
    if (bad) {
        error_ = bad;
        return false;
    }
    pos_ = in.pos();
    last_ = f;
    first_ = false;
    return true;
}

// The file.

std::vector<std::uint8_t> Encode(const Replay& r) {
    std::vector<std::uint8_t> b;
    // Each checkpoint takes 12 bytes, 4 for the frame and 8 for the hash; the 256 is only a first
    // guess for the rest.
    b.reserve(256 + r.frames.size() + r.checkpoints.size() * 12);
    Out o(b);
    for (char c : kMagic) o.U8(static_cast<std::uint8_t>(c));
    o.U16(kVersion);
    // Lengths are narrowed to the width of their field without a check, so the caller must keep
    // ids, keys, texts and counts within the limits that Decode applies.
    o.U8(static_cast<std::uint8_t>(r.buildId.size()));
    o.Bytes(r.buildId);
    o.U32(r.frameCount);
    o.U32(r.durationMs);
    o.I64(r.claimed.score);
    o.I64(r.claimed.best);
    o.I64(r.claimed.total);
    o.U32(r.claimed.falls);

    const Start& s = r.start;
    o.U64(s.seed);
    WriteScreen(o, s.screen);
    o.F64(s.time);
    o.F64(s.unscaledTime);
    o.F64(s.fixedTime);
    o.F64(s.remainder);
    o.I64(s.frameCount);
    o.F32(s.timeScale);
    // Focused is bit 1 and gyroPresent bit 2, so Decode refuses anything above 3.
    o.U8(static_cast<std::uint8_t>((s.focused ? 1 : 0) | (s.input.gyroPresent ? 2 : 0)));
    o.U16(s.input.keysHeld);
    o.U16(s.input.keysDown);
    WritePointer(o, s.input);
    WriteGyro(o, s.input);
    o.U16(static_cast<std::uint16_t>(s.stored.size()));
    for (const StoredValue& v : s.stored) {
        o.U8(static_cast<std::uint8_t>(v.key.size()));
        o.Bytes(v.key);
        // The enumerator's number goes into the file, and Decode takes 0 to 3 as Absent, Int,
        // Float and String. Reordering the enum would change what existing files mean.
        o.U8(static_cast<std::uint8_t>(v.type));
        switch (v.type) {
            case StoredValue::Type::Absent: break;
            case StoredValue::Type::Int: o.I32(v.intValue); break;
            case StoredValue::Type::Float: o.F32(v.floatValue); break;
            case StoredValue::Type::String:
                o.U16(static_cast<std::uint16_t>(v.stringValue.size()));
                o.Bytes(v.stringValue);
                break;
        }
    }
    o.U32(static_cast<std::uint32_t>(r.checkpoints.size()));
    for (const Checkpoint& c : r.checkpoints) {
        o.U32(c.frame);
        o.U64(c.hash);
    }
    // The frames come last and have no length of their own; Decode takes everything after the
    // checkpoints as frames.
    b.insert(b.end(), r.frames.begin(), r.frames.end());
    return b;
}

// Stops at the first thing wrong and returns its reason without a replay. An empty buildId accepts
// a replay from whichever build; otherwise the ids must be equal.
Decoded Decode(std::span<const std::uint8_t> bytes, const std::string& buildId) {
    if (bytes.size() > kMaxFileBytes)
        return Fail("too large (" + std::to_string(bytes.size()) + " bytes; at most " + std::to_string(kMaxFileBytes) + ")");
    In in(bytes);
    const std::string magic = in.Bytes(4);
    // ok() comes first because a short file leaves magic empty, and memcmp would read past its
    // end.
    if (!in.ok() || std::memcmp(magic.data(), kMagic, 4) != 0) return Fail("not a replay file");
    const std::uint16_t version = in.U16();
    if (!in.ok()) return Fail("truncated header");
    // Checked before anything else is read, since the layout after this point depends on the
    // version.
    if (version != kVersion)
        return Fail("replay format version " + std::to_string(version) + " is not supported (this build reads " +
                    std::to_string(kVersion) + ")");
    Replay r;
    const std::uint8_t idLength = in.U8();
    r.buildId = in.Bytes(idLength);
    if (!in.ok()) return Fail("truncated header");
    if (!IsBuildId(r.buildId)) return Fail("bad build id");
    if (!buildId.empty() && r.buildId != buildId)
        return Fail("made by another build (" + r.buildId + "; this is " + buildId + ")");
    r.frameCount = in.U32();
    r.durationMs = in.U32();
    r.claimed.score = in.I64();
    r.claimed.best = in.I64();
    r.claimed.total = in.I64();
    r.claimed.falls = in.U32();
    if (!in.ok()) return Fail("truncated header");
    // Also keeps frameCount - 1, used for the last checkpoint below, from wrapping around.
    if (r.frameCount == 0) return Fail("no frames");
    if (r.frameCount > kMaxFrames)
        return Fail("too many frames (" + std::to_string(r.frameCount) + "; at most " + std::to_string(kMaxFrames) + ")");

    Start& s = r.start;
    s.seed = in.U64();
    if (!ReadScreen(in, s.screen)) return Fail(in.ok() ? "bad screen size" : "truncated start");
    s.time = in.F64();
    s.unscaledTime = in.F64();
    s.fixedTime = in.F64();
    s.remainder = in.F64();
    s.frameCount = in.I64();
    s.timeScale = in.F32();
    const std::uint8_t flags = in.U8();
    if (!in.ok()) return Fail("truncated start");
    if (!InRange(s.time, 0.0, kMaxClock) || !InRange(s.unscaledTime, 0.0, kMaxClock) ||
        !InRange(s.fixedTime, 0.0, kMaxClock) || !InRange(s.remainder, 0.0, 1.0) || s.frameCount < 0 ||
        s.frameCount > kMaxFrameCount || !InRange(s.timeScale, 0.0f, 100.0f) || flags > 3)
        return Fail("bad start values");
    s.focused = flags & 1;
    s.input.gyroPresent = flags & 2;
    if (!ReadKeys(in, s.input)) return Fail(in.ok() ? "bad keys" : "truncated start");
    if (!ReadPointer(in, s.input)) return Fail(in.ok() ? "bad pointer" : "truncated start");
    if (!ReadGyro(in, s.input)) return Fail(in.ok() ? "bad gyroscope rate" : "truncated start");

    const std::uint16_t storedCount = in.U16();
    if (!in.ok()) return Fail("truncated stored values");
    if (storedCount > kMaxStoredValues) return Fail("too many stored values");
    std::set<std::string, std::less<>> keys;
    for (std::uint16_t i = 0; i < storedCount; ++i) {
        StoredValue v;
        const std::uint8_t keyLength = in.U8();
        v.key = in.Bytes(keyLength);
        const std::uint8_t type = in.U8();
        if (!in.ok()) return Fail("truncated stored values");
        if (v.key.empty()) return Fail("a stored value without a key");
        // Bytes above 0x7f are refused whether char is signed or not: they are either negative or
        // above 0x7e.
        for (char c : v.key)
            if (c < 0x20 || c > 0x7e) return Fail("a stored key with unprintable characters");
        // insert reports false in second when the key is already in the set.
        if (!keys.insert(v.key).second) return Fail("a stored key given twice");
        switch (type) {
            case 0: v.type = StoredValue::Type::Absent; break;
            case 1:
                v.type = StoredValue::Type::Int;
                v.intValue = in.I32();
                break;
            case 2:
                v.type = StoredValue::Type::Float;
                v.floatValue = in.F32();
                if (in.ok() && !std::isfinite(v.floatValue)) return Fail("a stored number that is not finite");
                break;
            case 3: {
                v.type = StoredValue::Type::String;
                const std::uint16_t n = in.U16();
                // The length is judged before the text is read, so an overlong one is named as
                // such even when the file also ends early.
                if (in.ok() && n > kMaxTextBytes) return Fail("a stored text too long");
                v.stringValue = in.Bytes(n);
                break;
            }
            default: return Fail("a stored value of unknown type");
        }
        if (!in.ok()) return Fail("truncated stored values");
        s.stored.push_back(std::move(v));
    }

    const std::uint32_t checkpointCount = in.U32();
    if (!in.ok()) return Fail("truncated checkpoints");
    // Checkpoints have rising frame numbers below frameCount, so there cannot be more of them than
    // frames.
    if (checkpointCount == 0 || checkpointCount > r.frameCount) return Fail("bad checkpoint count");
    // Compared with the bytes left before reserve, so a huge count in a short file allocates
    // nothing. Dividing avoids an overflow: 30 bytes left make 2 whole checkpoints, and a count of
    // 3 fails.
    if (in.left() / 12 < checkpointCount) return Fail("truncated checkpoints");
    r.checkpoints.reserve(checkpointCount);
    for (std::uint32_t i = 0; i < checkpointCount; ++i) {
        Checkpoint c;
        c.frame = in.U32();
        c.hash = in.U64();
        if (!r.checkpoints.empty() && c.frame <= r.checkpoints.back().frame) return Fail("checkpoints out of order");
        if (c.frame >= r.frameCount) return Fail("a checkpoint after the last frame");
        r.checkpoints.push_back(c);
    }
    // With 100 frames the last checkpoint must be at frame 99, because frames are numbered from 0.
    if (r.checkpoints.back().frame != r.frameCount - 1) return Fail("no checkpoint at the last frame");

    // The frames: read through once, so a malformed one is refused before anything plays.
    r.frames.assign(bytes.begin() + static_cast<std::ptrdiff_t>(in.pos()), bytes.end());
    FrameReader reader(r.frames, s);
    Frame f;
    double seconds = 0.0;
    for (std::uint32_t i = 0; i < r.frameCount; ++i) {
        // Asked before Next so that missing frames are reported with how many were found.
        if (reader.AtEnd()) return Fail("truncated frames (" + std::to_string(i) + " of " + std::to_string(r.frameCount) + ")");
        if (!reader.Next(f)) return Fail(reader.error() + " (frame " + std::to_string(i) + ")");
        seconds += static_cast<double>(UsedFrameTime(f.dt));
    }
    if (!reader.AtEnd()) return Fail("bytes after the last frame");
    // An exact match of whole milliseconds, with no tolerance.
    if (DurationMs(seconds) != r.durationMs) return Fail("the duration does not match the frames");
    return Decoded{std::move(r), {}};
}

// On failure error is set and out may hold part of the file; on success error is left untouched.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    out.clear();
    char chunk[65536];
    while (f) {
        f.read(chunk, sizeof chunk);
        // The last read usually comes up short and puts the stream in a failed state, yet gcount
        // still tells how many bytes arrived. They are kept before the loop ends.
        const std::streamsize n = f.gcount();
        if (n <= 0) break;
        // Checked before the chunk is added, so out never grows past the limit.
        if (out.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            error = "too large (more than " + std::to_string(kMaxFileBytes) + " bytes)";
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // Reaching the end also sets the fail bit, so only bad() marks a real read error.
    if (f.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace engine::replay
