// The replay file: what the recorder writes reads back the same, and every kind of damaged or
// foreign file is refused with a reason instead of being played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>

#include "engine/replay/ReplayFile.h"

using namespace engine;
using namespace engine::replay;

namespace {

// Builds one known replay in memory, encodes it and checks what Decode makes of it, whole or
// damaged. Sample() is the common source: the round trip compares it with what comes back, one
// test edits the encoded bytes, and another edits the Replay before encoding, so both a broken
// layout and well-formed but unacceptable values reach Decode. Decode gives either a replay or an
// error text, and the refusal tests match part of that text. Frames are stored as differences, so
// reading them needs the same start they were written against, and each builds on the one before.
const std::string kBuild = "desktop-0123456789abcdef";

// A small replay: three frames with a tap, a key, a gyro turn, a focus loss and a resize.
Replay Sample() {
    Replay r;
    r.buildId = kBuild;
    r.claimed = {1234, 2000, 98765, 2};
    Start& s = r.start;
    s.seed = 0x1122334455667788ull;
    s.screen = {540, 960, {0, 47, 0, 34}};
    s.time = 12.5;
    s.unscaledTime = 13.25;
    s.fixedTime = 12.48;
    s.remainder = 0.01;
    s.frameCount = 777;
    s.timeScale = 1.0f;
    s.input.gyroPresent = true;
    // One entry each of Int, Float, String and Absent. The order matters: the round trip checks
    // entries 1 to 3 by index, and the bounds test edits entries 0 to 2 by index.
    s.stored = {{"BestScore", StoredValue::Type::Int, 2000, 0, ""},
                {"LevelRemaining", StoredValue::Type::Float, 0, 0.25f, ""},
                {"ballMaterial", StoredValue::Type::String, 0, 0, "Ball_Materials/blue_material"},
                {"TotalScore", StoredValue::Type::Absent, 0, 0, ""}};
    // The writer gets the start because the first frame is written as a difference from it. Fill
    // in the start before this line.
    FrameWriter w(s);
    Frame f;
    f.dt = 0.0166f;
    f.input = s.input;
    f.screen = s.screen;
    f.input.pointerHeld = f.input.pointerDown = true;
    f.input.pointer = {270, 480};
    w.Add(f);
    f.dt = 0.0171f;
    f.input.pointerDown = false;
    f.input.pointerHeld = false;
    f.input.pointerUp = true;
    // The key's bit goes into both masks, since a key that is down must also be held. The next
    // frame clears only keysDown, which makes it a key still held but no longer newly pressed.
    f.input.keysHeld = f.input.keysDown = 1u << static_cast<int>(KeyCode::Escape);
    f.input.gyroRate = {0.5f, -0.25f, 0.0f};
    f.focus = 3;
    w.Add(f);
    // The same Frame is reused, so what is not set here carries over from the second frame: dt
    // stays 0.0171, the gyro rate stays, and Escape remains held.
    f.input.pointerUp = false;
    f.input.keysDown = 0;
    f.screen = {600, 1000, {0, 0, 0, 0}};
    f.input.gyroPresent = false;
    f.focus = 0;
    w.Add(f);
    r.frameCount = w.count();
    // Must agree with the frames or Decode refuses the file. The third frame keeps the second
    // one's time, hence the factor 2: 0.0166 + 2 * 0.0171 = 0.0508 s, which becomes 50 ms.
    r.durationMs = DurationMs(static_cast<double>(UsedFrameTime(0.0166f)) + 2.0 * UsedFrameTime(0.0171f));
    r.frames = w.TakeBytes();
    // Checkpoints name frames by index from 0, in rising order, and the last one must sit on the
    // last frame: index 2 of three frames.
    r.checkpoints = {{0, 0xAAAAull}, {2, 0xBBBBull}};
    return r;
}

// Stops at the end of the bytes or at the first frame that cannot be read, so a failure shows up
// as a list shorter than frameCount. Callers should check the size before indexing.
std::vector<Frame> Frames(const Replay& r) {
    std::vector<Frame> out;
    FrameReader reader(r.frames, r.start);
    Frame f;
    while (!reader.AtEnd() && reader.Next(f)) out.push_back(f);
    return out;
}

// Where the body starts (after the fixed header).
std::size_t HeaderEnd(const std::string& id) { return 7 + id.size() + 36; }

// Writes the low byte first, as the file stores its numbers: 999 is 0x3E7 and becomes E7 03 00 00.
// It overwrites four existing bytes and does not grow the vector.
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const Replay r = Sample();
    const std::vector<std::uint8_t> bytes = Encode(r);
    Decoded d = Decode(bytes, kBuild);
    ASSERT_TRUE(d.replay) << d.error;
    // Refers into d, so d has to outlive it. The assertion above must come first, as there is
    // nothing to refer to when decoding failed.
    const Replay& back = *d.replay;
    EXPECT_EQ(back.buildId, kBuild);
    EXPECT_EQ(back.claimed, r.claimed);
    EXPECT_EQ(back.frameCount, 3u);
    EXPECT_EQ(back.durationMs, r.durationMs);
    EXPECT_EQ(back.start.seed, r.start.seed);
    EXPECT_EQ(back.start.screen, r.start.screen);
    EXPECT_EQ(back.start.frameCount, 777);
    EXPECT_DOUBLE_EQ(back.start.remainder, 0.01);
    ASSERT_EQ(back.start.stored.size(), 4u);
    EXPECT_EQ(back.start.stored[2].stringValue, "Ball_Materials/blue_material");
    EXPECT_EQ(back.start.stored[1].floatValue, 0.25f);
    EXPECT_EQ(back.start.stored[3].type, StoredValue::Type::Absent);
    ASSERT_EQ(back.checkpoints.size(), 2u);
    EXPECT_EQ(back.checkpoints[1].hash, 0xBBBBull);

    const std::vector<Frame> frames = Frames(back);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].dt, 0.0166f);
    EXPECT_TRUE(frames[0].input.pointerDown);
    EXPECT_EQ(frames[0].input.pointer, glm::vec2(270, 480));
    EXPECT_EQ(frames[1].dt, 0.0171f);
    EXPECT_TRUE(frames[1].input.pointerUp);
    EXPECT_EQ(frames[1].input.keysDown, 1u << static_cast<int>(KeyCode::Escape));
    EXPECT_EQ(frames[1].input.gyroRate, glm::vec3(0.5f, -0.25f, 0.0f));
    EXPECT_EQ(frames[1].focus, 3);
    EXPECT_EQ(frames[2].dt, 0.0171f);  // unchanged, so not written again
    EXPECT_EQ(frames[2].input.keysDown, 0);
    EXPECT_EQ(frames[2].input.keysHeld, 1u << static_cast<int>(KeyCode::Escape));
    EXPECT_EQ(frames[2].focus, 0);
    EXPECT_FALSE(frames[2].input.gyroPresent);
    EXPECT_EQ(frames[2].screen.width, 600);
    // Any build may read the header when no build is named.
    EXPECT_TRUE(Decode(bytes, "").replay);
}

TEST(ReplayFile, AFrameSaysOnlyWhatChanged) {
    Start s;
    s.screen = {540, 960, {}};
    FrameWriter w(s);
    Frame f;
    f.dt = 1.0f / 60.0f;
    // Matching the start's screen keeps the screen out of the first frame. That leaves one byte of
    // flags and a four-byte float, 5 bytes in all.
    f.screen = s.screen;
    w.Add(f);
    EXPECT_EQ(w.bytes().size(), 5u);  // the flags and the first frame time
    w.Add(f);
    EXPECT_EQ(w.bytes().size(), 6u);  // nothing changed: the flags alone
}

TEST(ReplayFile, DamagedOrForeignFilesAreRefused) {
    const std::vector<std::uint8_t> good = Encode(Sample());
    // With the 24-character build id this is 7 + 24 + 36 = 67. The edits below count from here to
    // reach fields of the start.
    const std::size_t body = HeaderEnd(kBuild);
    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* reason;  // part of the error
    };
    // If the undamaged file were already refused, the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(Decode(good, kBuild).replay);
    // The frames are the last part of the file, so their length counted back from the end gives
    // the first frame's flags byte. Its frame time follows at framesAt + 1.
    const std::size_t framesAt = good.size() - Sample().frames.size();
    // The edits rely on fixed offsets: version at 4, id length at 6, id at 7, then the frame count
    // at 31 and the duration at 35 for this id. In the start, the screen width is at body + 8 and
    // a clock at body + 32. Filling a float or double with 0xff makes it a NaN. The build edit
    // changes the first digit after "desktop-", so the id stays well formed and fails only the
    // comparison. A count of 4 is caught by the checkpoints, whose last index is 2 and not 3.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a replay"},
        {"garbage", [](auto& b) { b.assign(300, 0x5a); }, "not a replay"},
        {"cut inside the magic", [](auto& b) { b.resize(3); }, "not a replay"},
        {"cut inside the header", [&](auto& b) { b.resize(body - 5); }, "truncated header"},
        {"cut inside the start", [&](auto& b) { b.resize(body + 20); }, "truncated start"},
        {"cut inside the frames", [&](auto& b) { b.resize(b.size() - 3); }, "frame"},
        {"cut before the frames", [&](auto& b) { b.resize(framesAt); }, "truncated frames"},
        {"bytes after the last frame", [](auto& b) { b.push_back(0); }, "after the last frame"},
        {"another version", [](auto& b) { b[4] = 2; }, "version 2"},
        {"another build", [](auto& b) { b[7 + 8] = 'f'; }, "another build"},
        {"a build id with a capital", [](auto& b) { b[7] = 'D'; }, "bad build id"},
        {"a build id of length 0", [](auto& b) { b[6] = 0; }, "bad build id"},
        {"no frames", [&](auto& b) { PutU32(b, 7 + kBuild.size(), 0); }, "no frames"},
        {"a frame count beyond the limit", [&](auto& b) { PutU32(b, 7 + kBuild.size(), kMaxFrames + 1); }, "too many frames"},
        {"a frame count beyond the frames", [&](auto& b) { PutU32(b, 7 + kBuild.size(), 4); }, "checkpoint"},
        {"a wrong duration", [&](auto& b) { PutU32(b, 7 + kBuild.size() + 4, 999); }, "duration"},
        {"a zero screen", [&](auto& b) { PutU32(b, body + 8, 0); }, "screen"},
        {"a clock that is not a number", [&](auto& b) { std::memset(&b[body + 32], 0xff, 8); }, "start values"},
        {"an unknown frame flag", [&](auto& b) { b[framesAt] |= 0x80; }, "unknown frame flags"},
        {"a frame time that is not a number", [&](auto& b) { std::memset(&b[framesAt + 1], 0xff, 4); }, "frame time"},
        {"oversized", [](auto& b) { b.resize(kMaxFileBytes + 1); }, "too large"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage does not add up.
        std::vector<std::uint8_t> b = good;
        c.edit(b);
        Decoded d = Decode(b, kBuild);
        EXPECT_FALSE(d.replay) << c.name;
        // Matching the reason keeps a case from passing because some other check refused the file
        // first.
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
    }
}

TEST(ReplayFile, ValuesOutOfBoundsAreRefused) {
    using Edit = std::function<void(Replay&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* reason;
    };
    // Each edit breaks one rule and leaves the rest intact where it can. The list that is out of
    // order still ends at frame 2, for example, so the rule about the last frame is not what
    // refuses it.
    const Case cases[] = {
        {"a stored key given twice", [](Replay& r) { r.start.stored.push_back(r.start.stored[0]); }, "twice"},
        {"a stored key with a control character", [](Replay& r) { r.start.stored[0].key = "Best\nScore"; }, "unprintable"},
        {"a stored number that is not finite",
         [](Replay& r) { r.start.stored[1].floatValue = std::numeric_limits<float>::infinity(); }, "not finite"},
        {"a stored text too long", [](Replay& r) { r.start.stored[2].stringValue.assign(kMaxTextBytes + 1, 'x'); }, "too long"},
        {"a stored value of no known type", [](Replay& r) { r.start.stored[0].type = static_cast<StoredValue::Type>(9); }, "unknown type"},
        {"checkpoints out of order", [](Replay& r) { r.checkpoints = {{1, 1}, {0, 2}, {2, 3}}; }, "out of order"},
        {"no checkpoint at the last frame", [](Replay& r) { r.checkpoints = {{0, 1}, {1, 2}}; }, "last frame"},
        {"no checkpoints", [](Replay& r) { r.checkpoints.clear(); }, "checkpoint count"},
        {"a time scale beyond bounds", [](Replay& r) { r.start.timeScale = 1e9f; }, "start values"},
        {"a pointer far off the screen", [](Replay& r) { r.start.input.pointer.x = 1e30f; }, "pointer"},
        {"a key that went down without being held",
         [](Replay& r) { r.start.input.keysDown = 1; }, "keys"},
    };
    for (const Case& c : cases) {
        // The frames are already encoded when the edit runs, so changing the start's input here
        // does not alter their bytes.
        Replay r = Sample();
        c.edit(r);
        Decoded d = Decode(Encode(r), kBuild);
        EXPECT_FALSE(d.replay) << c.name;
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
    }
}

TEST(ReplayFile, BuildIdsAreShortLowerCaseWords) {
    EXPECT_TRUE(IsBuildId("desktop-0123456789abcdef"));
    EXPECT_TRUE(IsBuildId("web-1.2_x"));
    EXPECT_FALSE(IsBuildId(""));
    EXPECT_FALSE(IsBuildId(std::string(65, 'a')));
    EXPECT_FALSE(IsBuildId("Desktop"));
    EXPECT_FALSE(IsBuildId("a b"));
    EXPECT_FALSE(IsBuildId("a/b"));
}

TEST(ReplayFile, FrameTimesCountAsTheEngineUsesThem) {
    EXPECT_EQ(UsedFrameTime(0.02f), 0.02f);
    // Long frames are cut to a third of a second; negative and NaN times count as zero.
    EXPECT_EQ(UsedFrameTime(5.0f), 1.0f / 3.0f);
    EXPECT_EQ(UsedFrameTime(-1.0f), 0.0f);
    EXPECT_EQ(UsedFrameTime(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Rounds down: 1999.9 ms gives 1999.
    EXPECT_EQ(DurationMs(1.9999), 1999u);
    EXPECT_EQ(DurationMs(0.0), 0u);
}
