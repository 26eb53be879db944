// Loading WAV and Ogg Vorbis files: good files give their samples; broken ones give null and one
// log line (a cut Ogg Vorbis file may instead give the part of the sound it still holds).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace {

using engine::AudioClip;
using Bytes = std::string;

// Appends the low 16 bits, low byte first as RIFF files store numbers. The shifts make the result
// the same whatever the byte order of the machine: 8000 is 0x1F40 and gives the bytes 40 1F.
void U16(Bytes& b, unsigned v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); }
void U32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); }

// Builds a whole 24-byte chunk: 8 bytes of id and size, then 16 of fields. `align` is the bytes in
// one frame over all channels; it is taken from the caller, not worked out, so a case can pass one
// that contradicts the rest, such as 2 for 16-bit stereo, where 4 is right.
Bytes Fmt(unsigned format, unsigned channels, uint32_t rate, unsigned bits, unsigned align) {
    Bytes b = "fmt ";
    U32(b, 16);
    U16(b, format);
    U16(b, channels);
    U32(b, rate);
    U32(b, rate * align);
    U16(b, align);
    U16(b, bits);
    return b;
}

// `claimed` goes into the size field whatever the body holds, which is how the cases make chunks
// that lie about their length. No padding is added: after a body of odd size the caller must
// append the zero byte itself.
Bytes Chunk(const char* id, const Bytes& body, uint32_t claimed) {
    Bytes b = id;
    U32(b, claimed);
    return b + body;
}
Bytes Chunk(const char* id, const Bytes& body) { return Chunk(id, body, uint32_t(body.size())); }

Bytes Riff(const Bytes& chunks) {
    Bytes b = "RIFF";
    // The size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself. It
    // tells the true length even when a chunk inside claims more.
    U32(b, uint32_t(4 + chunks.size()));
    return b + "WAVE" + chunks;
}

Bytes Pcm16(const std::vector<int16_t>& s) {
    Bytes b;
    // The cast keeps the two's complement bits of a negative sample: -1000 becomes 0xFC18, written
    // as 18 FC.
    for (int16_t v : s) U16(b, uint16_t(v));
    return b;
}

class ClipFiles : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::path(TILT_BINARY_DIR) / "audio_clip_test";
    void SetUp() override {
        // Each test starts with an empty folder, so files left by an earlier test or run cannot
        // stand in for one it failed to write.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = (dir / name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to a loader.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ClipFiles, ReadsSixteenBitMonoAndStereoAndEightBit) {
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 5};
    auto mono = AudioClip::LoadWav(Write("mono.wav", Riff(Fmt(1, 1, 8000, 16, 2) + Chunk("data", Pcm16(samples)))));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->name, "mono");
    EXPECT_EQ(mono->channels(), 1);
    EXPECT_EQ(mono->frequency(), 8000);
    EXPECT_EQ(mono->samples(), samples);
    EXPECT_FLOAT_EQ(mono->length(), 6.0f / 8000.0f);

    // An unknown chunk with an odd size (padded) before the data is skipped.
    auto stereo = AudioClip::LoadWav(Write("stereo.wav", Riff(Fmt(1, 2, 22050, 16, 4) + Chunk("LIST", "abc") + Bytes(1, '\0') +
                                                             Chunk("data", Pcm16(samples)))));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->channels(), 2);
    // Six interleaved samples over two channels make three frames; lengths and read positions
    // count frames, not samples.
    EXPECT_EQ(stereo->frames(), 3);
    EXPECT_FLOAT_EQ(stereo->length(), 3.0f / 22050.0f);

    // The samples after a chunk longer than the part of the file read to check it.
    auto late = AudioClip::LoadWav(Write("late.wav", Riff(Fmt(1, 1, 8000, 16, 2) + Chunk("LIST", Bytes(70000, 'x')) +
                                                          Chunk("data", Pcm16(samples)))));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->samples(), samples);
    std::vector<int16_t> part;
    ASSERT_TRUE(late->ReadFrames(2, 3, part));
    EXPECT_EQ(part, (std::vector<int16_t>{-1000, 32767, -32768}));
    ASSERT_TRUE(late->ReadFrames(4, 10, part));  // fewer at the end
    EXPECT_EQ(part, (std::vector<int16_t>{-32768, 5}));
    // The frames are numbered 0 to 5, so 6 is just past the end: a read with nothing to give
    // fails, while the one above that still had two frames succeeds.
    EXPECT_FALSE(late->ReadFrames(6, 1, part));

    // The explicit length 3 is needed because the last byte is zero, which would otherwise end the
    // string early.
    auto eight = AudioClip::LoadWav(Write("eight.wav", Riff(Fmt(1, 1, 11025, 8, 1) + Chunk("data", Bytes("\x80\xff\x00", 3)))));
    ASSERT_TRUE(eight);
    // Eight-bit samples are unsigned with silence at 128, so each becomes (value - 128) * 256:
    // 0x80 gives 0, 0xFF gives 32512 and 0 gives -32768.
    EXPECT_EQ(eight->samples(), (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
}

TEST_F(ClipFiles, BrokenFilesGiveNullAndOneLogLine) {
    const Bytes pcm = Pcm16({1, 2, 3, 4});
    const Bytes fmt = Fmt(1, 1, 44100, 16, 2);
    // The chunk's size is honest, 8 bytes claimed and 8 there, but too small for the 16 bytes of
    // fields.
    Bytes shortFmt = "fmt ";
    U32(shortFmt, 8);
    shortFmt += Bytes(8, '\0');
    Bytes notRiff = Riff(fmt + Chunk("data", pcm));
    notRiff[0] = 'X';
    Bytes notWave = Riff(fmt + Chunk("data", pcm));
    // Byte 8 is the W of "WAVE", after the 4-byte id and the 4-byte size.
    notWave[8] = 'A';
    // 52 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 8 of samples. A cut at
    // 30 therefore falls inside the format fields, and losing 3 bytes leaves 5 of the 8 sample
    // bytes.
    Bytes full = Riff(fmt + Chunk("data", pcm));

    struct Case { const char* what; Bytes bytes; };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"text", "this is not a sound"},
        {"not_riff", notRiff},
        {"not_wave", notWave},
        {"header_only", Riff("")},
        {"no_fmt", Riff(Chunk("data", pcm))},
        {"no_data", Riff(fmt)},
        {"short_fmt", Riff(shortFmt + Chunk("data", pcm))},
        {"float_format", Riff(Fmt(3, 1, 44100, 32, 4) + Chunk("data", pcm))},
        {"24_bit", Riff(Fmt(1, 1, 44100, 24, 3) + Chunk("data", Bytes(6, '\0')))},
        {"six_channels", Riff(Fmt(1, 6, 44100, 16, 12) + Chunk("data", Bytes(12, '\0')))},
        {"zero_rate", Riff(Fmt(1, 1, 0, 16, 2) + Chunk("data", pcm))},
        {"wrong_block_align", Riff(Fmt(1, 2, 44100, 16, 2) + Chunk("data", pcm))},
        {"empty_data", Riff(fmt + Chunk("data", ""))},
        {"data_claims_more", Riff(fmt + Chunk("data", pcm, 1000000))},
        {"data_claims_4gb", Riff(fmt + Chunk("data", pcm, 0xFFFFFFFFu))},
        {"fmt_claims_more", Riff(Chunk("fmt ", fmt.substr(8), 0xFFFFFFF0u))},
        {"cut_mid_header", full.substr(0, 30)},
        {"cut_mid_data", full.substr(0, full.size() - 3)},
        {"cut_after_a_long_chunk", Riff(fmt + Chunk("LIST", Bytes(70000, 'x')) + Chunk("data", pcm, 1000000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the count below covers this load alone.
        engine::LogCapture log;
        const std::string path = Write(std::string(c.what) + ".wav", c.bytes);
        EXPECT_EQ(AudioClip::LoadWav(path), nullptr);
        // Must be an ASSERT: the next statement prints Lines()[0], which needs a line to exist.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.StartingWith("AudioClip: '" + path + "' is not a playable WAV file: ").size(), 1u) << log.Lines()[0];
    }
}

TEST_F(ClipFiles, MissingFileOrFolderGivesNullAndOneLogLine) {
    // The second path exists but is a folder; it must be reported just like a missing file.
    for (const std::string& path : {(dir / "nope.wav").string(), dir.string()}) {
        engine::LogCapture log;
        EXPECT_EQ(AudioClip::LoadWav(path), nullptr);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"AudioClip: cannot open '" + path + "'"});
    }
}

// Ogg Vorbis: the game's own thunder, then broken copies of it.
TEST_F(ClipFiles, OggVorbisLoadsAndBrokenCopiesFailCleanly) {
    const std::string thunder = std::string(TILT_ASSET_DIR) + "/sounds/thunder.ogg";
    std::ifstream in(thunder, std::ios::binary);
    const Bytes good{std::istreambuf_iterator<char>(in), {}};
    // Guards the edits below: flipping touches bytes 200 to 1199, and `size() - 100` would wrap
    // round on a tiny file.
    ASSERT_GT(good.size(), 4096u);
    auto clip = AudioClip::Load(thunder);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "thunder");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_GT(clip->length(), 5.0f);

    Bytes flipped = good;
    // XOR with a nonzero value changes every byte in the range, while the file's length and its
    // first 200 bytes stay as they were.
    for (size_t i = 200; i < 1200; ++i) flipped[i] = char(flipped[i] ^ 0x5A);  // the setup header
    // `mayLoad` permits a clip but does not demand one: where it is false the result must be null,
    // where it is true either outcome passes.
    struct Case { const char* what; Bytes bytes; bool mayLoad; };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"text", "this is not a sound", false},
        {"a_wav", Riff(Fmt(1, 1, 44100, 16, 2) + Chunk("data", Pcm16({1, 2, 3, 4}))), false},
        {"cut_in_headers", good.substr(0, 100), false},
        {"setup_garbled", flipped, false},
        {"cut_in_half", good.substr(0, good.size() / 2), true},
        {"cut_near_end", good.substr(0, good.size() - 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        // Every case gets the .ogg ending, the WAV bytes too, and all must fail with the Ogg
        // Vorbis message: the content does not switch the loader to WAV.
        const std::string path = Write(std::string(c.what) + ".ogg", c.bytes);
        auto broken = AudioClip::Load(path);
        if (!broken) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.StartingWith("AudioClip: '" + path + "' is not a playable Ogg Vorbis file").size(), 1u)
                << log.Lines()[0];
            continue;
        }
        // What is left of a cut file plays as far as it goes, or says once that it cannot.
        EXPECT_TRUE(c.mayLoad);
        EXPECT_LE(broken->frames(), clip->frames());
        // Asked for before the log is counted, so a line written while decoding is included. One
        // value per frame holds because thunder is mono; zero values means the decoding gave
        // nothing.
        const size_t values = broken->samples().size();
        EXPECT_TRUE(values == size_t(broken->frames()) || values == 0u);
        EXPECT_LE(log.Lines().size(), 1u);
    }
    engine::LogCapture log;
    EXPECT_EQ(AudioClip::LoadOgg((dir / "nope.ogg").string()), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"AudioClip: cannot open '" + (dir / "nope.ogg").string() + "'"});
}

}  // namespace
