// Games recorded with --record play back headless (tiltball --replay and tiltball-verify) to the
// same end: every checkpoint matches, and the score, best, total and falls are the game's own.
// A changed input diverges and says where; a file that is not a replay of this build is refused.
#include <gtest/gtest.h>

#include <regex>

#include "ReplayRun.h"
#include "engine/replay/ReplayFile.h"

namespace {

// Drives the built game with scripted input, records it, and feeds the recording to two players:
// the game itself with --replay and the separate verifier. The scripts below are the shared input;
// their lines start with the frame they act on. One test expects recording and playback to agree,
// the other two edit bytes of a good recording in memory, write it back and run both players on
// it. Exit status tells the outcomes apart: 3 for a replay that diverged, 2 for a file that was
// refused.
const char* kKeysWithPauseAndContinue =
    "5 button TapToPlayButton\n"
    "10 key LEFT\n12 key LEFT\n14 key RIGHT\n"
    "60 key ESCAPE\n"   // pause
    "150 key ESCAPE\n"  // and go on
    "160 key LEFT\n162 key LEFT\n164 key LEFT\n166 key LEFT\n168 key LEFT\n170 key LEFT\n172 key LEFT\n"
    "174 key LEFT\n176 key LEFT\n178 key LEFT\n"
    "500 button ContinueButton\n"
    "510 key LEFT\n512 key LEFT\n514 key LEFT\n516 key LEFT\n518 key LEFT\n520 key LEFT\n522 key LEFT\n"
    "524 key LEFT\n526 key LEFT\n528 key LEFT\n530 key LEFT\n"
    "900 button FinishButton\n"
    "1000 quit\n";

// The divergence test depends on the line for frame 130: it must change the gyroscope to a nonzero
// z rate, since that test edits this very frame. Moving it means changing the loop bound there
// too.
const char* kGyroAndTaps =
    "5 button TapToPlayButton\n"
    "20 gyro 0 0 0.5\n40 gyro 0 0 -0.3\n80 gyro 0 0 0\n"
    "100 press 0.5 0.7\n104 release\n"
    "130 gyro 0 0 1.5\n"
    "500 button ContinueButton\n"
    "520 gyro 0 0 -2\n"
    "900 button FinishButton\n"
    "1000 quit\n";

}  // namespace

TEST(ReplayPlayback, ScriptedGamesPlayBackToTheSameEnd) {
    struct Case {
        const char* name;
        const char* script;
    };
    for (const Case& c : {Case{"keys, taps, a pause and a continue", kKeysWithPauseAndContinue},
                          Case{"gyroscope and taps", kGyroAndTaps}}) {
        SCOPED_TRACE(c.name);
        auto dir = TempDir("replay-script");
        const std::string script = WriteFile(dir / "s.txt", c.script);
        RecordAndPlayBack(dir, "--headless --no-render --seed 4 --input-script " + script, 2);
    }
}

TEST(ReplayPlayback, AChangedInputDivergesAndSaysWhere) {
    auto dir = TempDir("replay-diverge");
    const std::string script = WriteFile(dir / "s.txt", kGyroAndTaps);
    const auto file = RecordAndPlayBack(dir, "--headless --no-render --seed 4 --input-script " + script, 2);
    const std::vector<std::uint8_t> good = Bytes(file);
    engine::replay::Decoded d = engine::replay::Decode(good, "");
    ASSERT_TRUE(d.replay) << d.error;
    const engine::replay::Replay& r = *d.replay;
    // The frame stream is the last part of the file, so its start is found by subtracting its
    // length from the whole. Offsets within r.frames become file offsets by adding this.
    const std::size_t framesAt = good.size() - r.frames.size();

    // The frame that turns the board at frame 130 (the script's third gyro change): the sign of
    // its rate, one byte, is flipped.
    engine::replay::FrameReader reader(r.frames, r.start);
    engine::replay::Frame f;
    std::size_t at = 0;
    double seconds = 0;
    // Frames have varying lengths, so frame 130 can only be reached by reading those before it.
    // The offset is taken before Next, which leaves it at the start of frame 130, while the sum of
    // seconds includes that frame's own time.
    for (int i = 0; i <= 130; ++i) {
        at = reader.Offset();
        ASSERT_TRUE(reader.Next(f));
        seconds += engine::replay::UsedFrameTime(f.dt);
    }
    const std::uint8_t flags = r.frames[at];
    ASSERT_TRUE(flags & 8) << "no gyroscope change in that frame";
    // After the flags byte come the optional fields whose bits are set: 4, 4 and 9 bytes, then the
    // gyroscope's three 4-byte floats. With flags 8 alone the rates start at at + 1; with flags
    // 15, at at + 18.
    std::size_t gyro = at + 1 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 9 : 0);
    std::vector<std::uint8_t> changed = good;
    changed[framesAt + gyro + 8 + 3] ^= 0x80;  // the z rate's sign
    Write(dir / "changed.tbrp", changed);

    const std::regex line(R"(\[replay\] diverged at second (\d+) \(checkpoint (\d+)\))");
    // Both runs finish before the loop body checks either. The match results point into
    // run.output, which stays alive for the whole iteration.
    for (const GameRun& run : {RunGame("--headless --no-render --replay " + (dir / "changed.tbrp").string()),
                               RunVerify((dir / "changed.tbrp").string())}) {
        EXPECT_EQ(run.status, 3) << run.output.substr(0, 2000);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(run.output, m, line)) << run.output.substr(0, 2000);
        // Not before the change, and soon after it.
        EXPECT_GE(std::stoi(m[1]), static_cast<int>(seconds));
        // If the summed time were 2.18, reported seconds 2 to 4 would pass.
        EXPECT_LE(std::stoi(m[1]), static_cast<int>(seconds) + 2);
        EXPECT_FALSE(run.Has("[verify]"));
    }

    // A claim in the header that the game did not make: the last checkpoint says so.
    std::vector<std::uint8_t> claims = good;
    // The build id starts at byte 7 and the score follows 8 bytes after its end. The frames stay
    // untouched, so play itself matches and the false score shows up at the end.
    claims[7 + r.buildId.size() + 8] ^= 1;  // the score's lowest byte
    Write(dir / "claims.tbrp", claims);
    GameRun run = RunVerify((dir / "claims.tbrp").string());
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.Has("(checkpoint " + std::to_string(r.checkpoints.size()) + ")")) << run.output;
}

TEST(ReplayPlayback, FilesThatAreNotReplaysOfThisBuildExitWith2) {
    auto dir = TempDir("replay-bad");
    const std::string script = WriteFile(dir / "s.txt", kKeysWithPauseAndContinue);
    GameRun rec = RunGame("--headless --no-render --seed 4 --input-script " + script + " --record " +
                          (dir / "good.tbrp").string() + " --data-dir " + (dir / "data").string());
    ASSERT_EQ(rec.status, 0);
    const std::vector<std::uint8_t> good = Bytes(dir / "good.tbrp");
    ASSERT_GT(good.size(), 100u);
    const std::uint8_t idLength = good[6];

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a replay"});
    cases.push_back({"garbage", std::vector<std::uint8_t>(5000, 0xA7), "not a replay"});
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated"});
    auto version = good;
    version[4] = 9;
    cases.push_back({"another version", version, "version 9"});
    auto build = good;
    // Swaps the id's last character for one that is sure to differ, keeping the length so that the
    // fields after it stay in place.
    build[7 + idLength - 1] = build[7 + idLength - 1] == 'a' ? 'b' : 'a';
    cases.push_back({"another build", build, "another build"});
    auto big = good;
    // One byte over the limit, with a valid beginning, so size is the reason for the refusal.
    big.resize(engine::replay::kMaxFileBytes + 1);
    cases.push_back({"oversized", big, "too large"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "bad.tbrp";
        Write(file, c.bytes);
        for (const GameRun& run : {RunGame("--headless --no-render --replay " + file.string()), RunVerify(file.string())}) {
            EXPECT_EQ(run.status, 2) << run.output.substr(0, 500);
            EXPECT_TRUE(run.Has("[replay] error: ")) << run.output.substr(0, 500);
            EXPECT_TRUE(run.Has(c.reason)) << run.output.substr(0, 500);
            // No frame summary may appear: the file has to be refused before a game is played from
            // it.
            EXPECT_FALSE(run.Has("[replay] frames="));
        }
    }
    GameRun missing = RunVerify((dir / "no-such-file").string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.Has("[replay] error: cannot open"));
}
