// The sounds tilt_synth renders at build time, as the game ships them (the long ones encoded as
// Ogg Vorbis): present, playable, the right length, with rumble and wind where the game seeks
// into them, a thunder as long as the lightning, seamless loops that keep their level, as long
// and as loud as the synthesiser's WAVs, and the same on every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

using engine::AudioClip;

const std::string SOUNDS = std::string(TILT_ASSET_DIR) + "/sounds/";
const std::string WAVS = std::string(TILT_BINARY_DIR) + "/synth-wav/";

// The sound as the game loads it: its Ogg Vorbis file when it has one, else its WAV.
std::shared_ptr<AudioClip> Shipped(const std::string& name) {
    const std::string ogg = SOUNDS + name + ".ogg";
    return std::filesystem::exists(ogg) ? AudioClip::LoadOgg(ogg) : AudioClip::LoadWav(SOUNDS + name + ".wav");
}

float Rms(const AudioClip& clip, float from, float to) {
    const auto& s = clip.samples();  // the channels interleaved
    const size_t ch = static_cast<size_t>(clip.channels());
    const size_t a = static_cast<size_t>(from * clip.frequency()) * ch;
    const size_t b = std::min(s.size(), static_cast<size_t>(to * clip.frequency()) * ch);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? float(std::sqrt(sum / (b - a)) / 32768.0) : 0.0f;
}

struct Sound { const char* name; float minLength, maxLength; int channels = 1; };  // the music is stereo
const Sound SOUND_TABLE[] = {
    {"bounce", 0.1f, 0.25f},     {"click", 0.02f, 0.1f},    {"earthquake", 20.5f, 21.5f}, {"hurricane", 16.5f, 17.5f},
    {"thunder", 5.0f, 6.0f},     {"rain", 5.5f, 6.5f},      {"wind", 5.5f, 6.5f},         {"powerup", 0.2f, 0.4f},
    {"powerdown", 0.2f, 0.4f},   {"fall", 0.4f, 0.8f},      {"levelup", 0.4f, 0.8f},      {"powerup_bad", 0.2f, 0.5f},
    {"gameover", 1.0f, 2.5f},    {"newbest", 1.0f, 2.5f},
    {"music_menu", 60.0f, 90.0f, 2}, {"music_play", 60.0f, 90.0f, 2},
};

TEST(Sounds, EveryClipLoadsAt44kWithItsChannelsAndLengthAndIsAudible) {
    for (const Sound& s : SOUND_TABLE) {
        SCOPED_TRACE(s.name);
        auto clip = Shipped(s.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, s.name);
        EXPECT_EQ(clip->channels(), s.channels);
        EXPECT_EQ(clip->frequency(), 44100);
        EXPECT_GE(clip->length(), s.minLength);
        EXPECT_LE(clip->length(), s.maxLength);
        EXPECT_GT(Rms(*clip, 0.0f, clip->length()), 0.03f);
        const auto [lo, hi] = std::minmax_element(clip->samples().begin(), clip->samples().end());
        EXPECT_GT(*hi, 0.5 * 32767);   // normalised, and
        EXPECT_GT(*lo, -32767);        // never clipped
        EXPECT_LT(*hi, 32767);
    }
}

TEST(Sounds, LongWeatherKeepsGoingPastWhereTheGameSeeks) {
    struct Seek { const char* name; float at; };
    for (const Seek& s : {Seek{"earthquake", 13.0f}, Seek{"hurricane", 11.0f}}) {
        SCOPED_TRACE(s.name);
        auto clip = Shipped(s.name);
        ASSERT_TRUE(clip);
        const float body = Rms(*clip, 2.0f, s.at);
        const float tail = Rms(*clip, s.at, s.at + 2.0f);
        EXPECT_GT(tail, 0.5f * body);
        EXPECT_LT(tail, 2.0f * body);
    }
}

TEST(Sounds, ThunderLastsTheWholeLightning) {
    auto clip = Shipped("thunder");
    ASSERT_TRUE(clip);
    // Still rolling in the lightning's last second (it lasts 5 s), silent once it is over.
    EXPECT_GT(Rms(*clip, 4.0f, 4.6f), 0.1f * Rms(*clip, 0.0f, 1.0f));
    EXPECT_LT(Rms(*clip, clip->length() - 0.05f, clip->length()), 0.01f);
}

// Every clip the game plays round and round.
TEST(Sounds, LoopsWrapWithoutAClickAndHoldTheirLevel) {
    for (const char* name : {"rain", "wind", "music_menu", "music_play"}) {
        SCOPED_TRACE(name);
        auto clip = Shipped(name);
        ASSERT_TRUE(clip);
        const auto& s = clip->samples();
        const size_t ch = static_cast<size_t>(clip->channels());
        const float rms = Rms(*clip, 0.0f, clip->length());
        // In each channel the step from the last sample back to the first is smaller than the
        // clip's RMS and like the steps inside the clip.
        for (size_t c = 0; c < ch; ++c) {
            std::vector<int> steps;
            for (size_t i = c + ch; i < s.size(); i += ch) steps.push_back(std::abs(s[i] - s[i - ch]));
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
            const int seam = std::abs(s[c] - s[s.size() - ch + c]);
            EXPECT_LT(seam / 32768.0f, rms);
            EXPECT_LE(seam, steps[steps.size() * 999 / 1000]);
        }
        // No fade out or in anywhere, the ends included: every half second stays near the
        // clip's level (a falling tail would be heard as the sound dying at each wrap).
        for (float t = 0.0f; t + 0.5f <= clip->length(); t += 0.5f) {
            SCOPED_TRACE(t);
            EXPECT_GT(Rms(*clip, t, t + 0.5f), 0.6f * rms);
            EXPECT_LT(Rms(*clip, t, t + 0.5f), 1.6f * rms);
        }
    }
}

// Encoding keeps what the synthesiser made: the long sounds ship as Ogg Vorbis, the short ones
// as the WAV itself; each has the WAV's exact length, and its loudness (over the whole clip and
// over each half second of it) within 1 dB of the WAV's.
TEST(Sounds, ShippedSoundsKeepTheSynthesisersLengthAndLoudness) {
    for (const Sound& s : SOUND_TABLE) {
        SCOPED_TRACE(s.name);
        auto wav = AudioClip::LoadWav(WAVS + s.name + ".wav");
        auto shipped = Shipped(s.name);
        ASSERT_TRUE(wav);
        ASSERT_TRUE(shipped);
        const bool encoded = std::filesystem::exists(SOUNDS + s.name + ".ogg");
        EXPECT_EQ(encoded, wav->length() > 1.0f);
        EXPECT_NE(encoded, std::filesystem::exists(SOUNDS + s.name + ".wav"));  // one form only
        EXPECT_EQ(shipped->frames(), wav->frames());
        EXPECT_EQ(shipped->frequency(), wav->frequency());
        const auto db = [](float a, float b) { return 20.0f * std::log10(a / b); };
        EXPECT_NEAR(db(Rms(*shipped, 0.0f, wav->length()), Rms(*wav, 0.0f, wav->length())), 0.0f, 1.0f);
        for (float t = 0.0f; t + 0.5f <= wav->length(); t += 0.5f) {
            const float level = Rms(*wav, t, t + 0.5f);
            if (level < 0.01f) continue;  // a fade's quiet end: too little to measure in dB
            SCOPED_TRACE(t);
            EXPECT_NEAR(db(Rms(*shipped, t, t + 0.5f), level), 0.0f, 1.0f);
        }
    }
}

// A streamed Ogg Vorbis clip read in pieces, out of order and across its end, gives the same
// samples as the whole clip decoded at once.
TEST(Sounds, VorbisPiecesMatchTheWholeClip) {
    auto clip = Shipped("music_menu");
    ASSERT_TRUE(clip);
    ASSERT_TRUE(std::filesystem::exists(SOUNDS + "music_menu.ogg"));
    EXPECT_TRUE(clip->streamed());
    const std::vector<int16_t> whole = clip->samples();
    const size_t ch = static_cast<size_t>(clip->channels());  // the music is stereo: frames interleaved
    ASSERT_EQ(whole.size(), static_cast<size_t>(clip->frames()) * ch);
    auto reader = Shipped("music_menu");  // a fresh decoder, so the reads below seek
    struct Read { int first, count; };
    const int n = clip->frames();
    for (const Read& r : {Read{0, 22050}, Read{22050, 22050}, Read{n / 2, 1000}, Read{7, 3},
                          Read{n - 500, 22050}, Read{0, 10}}) {
        SCOPED_TRACE(r.first);
        std::vector<int16_t> got;
        ASSERT_TRUE(reader->ReadFrames(r.first, r.count, got));
        const int expect = std::min(r.count, n - r.first);
        ASSERT_EQ(got.size(), static_cast<size_t>(expect) * ch);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + static_cast<std::ptrdiff_t>(r.first * ch)));
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Sounds, RenderingAgainGivesTheSameBytes) {
    const auto dir = std::filesystem::path(TILT_BINARY_DIR) / "audio_sounds_test";
    std::filesystem::remove_all(dir);
    const std::filesystem::path tool = std::filesystem::path(TILT_BINARY_DIR) / "tools" / "synth" / "tilt_synth";
    const auto Run = [&](const char* args) {
        std::string cmd = tool.string();
        cmd.append(" ").append(dir.string()).append(" ").append(args);
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(Run("bounce thunder rain"), 0);
    for (const char* name : {"bounce", "thunder", "rain"}) {
        SCOPED_TRACE(name);
        const std::string again = Slurp((dir / (std::string(name) + ".wav")).string());
        EXPECT_FALSE(again.empty());
        EXPECT_TRUE(again == Slurp(WAVS + name + ".wav"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "click.wav"));  // only the sounds asked for
    EXPECT_NE(Run("no_such_sound 2>/dev/null"), 0);
}

}  // namespace
