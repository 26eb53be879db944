// Voices heard through the loopback device: what plays is audible, what doesn't is silent.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Log.h"
#include "TempFolder.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioVoice;

constexpr int RATE = 44100;
constexpr float AUDIBLE = 0.05f;  // the test tone has an RMS of ~0.35
constexpr float SILENT = 0.001f;

// One second: `silentHalf` makes the first half silence and the second a 440 Hz tone.
std::shared_ptr<AudioClip> Tone(bool silentHalf = false, float seconds = 1.0f) {
    const int n = static_cast<int>(seconds * RATE);
    std::vector<int16_t> s(n, 0);
    for (int i = silentHalf ? n / 2 : 0; i < n; ++i)
        s[i] = static_cast<int16_t>(16000 * std::sin(2 * 3.14159265 * 440 * i / RATE));
    return AudioClip::FromSamples("tone", std::move(s), 1, RATE);
}

float Rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return v.empty() ? 0.0f : float(std::sqrt(sum / v.size()));
}

float Listen(float seconds) { return Rms(AudioDevice::RenderLoopback(static_cast<int>(seconds * RATE))); }

// Gain changes are smoothed by the mixer; what follows the ramp is the steady level.
float ListenSettled() {
    Listen(0.1f);
    return Listen(0.1f);
}

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        AudioDevice::SetListenerGain(1.0f);
        ASSERT_TRUE(AudioDevice::OpenLoopback(RATE));
        ASSERT_TRUE(AudioDevice::IsLoopback());
    }
    void TearDown() override { AudioDevice::Close(); }
};

TEST_F(Loopback, PlayedClipIsHeardUntilStopped) {
    AudioVoice voice;
    voice.SetClip(Tone());
    EXPECT_LT(Listen(0.1f), SILENT);
    voice.Play();
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_GT(Listen(0.1f), AUDIBLE);
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_LT(Listen(0.1f), SILENT);
}

TEST_F(Loopback, RenderedOutputIsInterleavedStereo) {
    AudioVoice voice;
    voice.SetClip(Tone());
    voice.Play();
    const auto out = AudioDevice::RenderLoopback(1000);
    ASSERT_EQ(out.size(), 2000u);
    std::vector<float> left, right;
    for (size_t i = 0; i < out.size(); i += 2) {
        left.push_back(out[i]);
        right.push_back(out[i + 1]);
    }
    EXPECT_GT(Rms(left), AUDIBLE);
    EXPECT_NEAR(Rms(left), Rms(right), 0.01f);  // a centred voice
}

TEST_F(Loopback, SeekingIntoTheToneIsHeardAtOnce) {
    // Seeking before Play picks where Play starts; seeking while playing jumps there.
    for (bool whilePlaying : {false, true}) {
        SCOPED_TRACE(whilePlaying ? "while playing" : "before play");
        AudioVoice voice;
        voice.SetClip(Tone(true));
        if (whilePlaying) {
            voice.Play();
            EXPECT_LT(Listen(0.05f), SILENT);
            voice.SetTime(0.5f);
        } else {
            voice.SetTime(0.5f);
            EXPECT_FLOAT_EQ(voice.GetTime(), 0.5f);
            voice.Play();
        }
        EXPECT_GT(Listen(0.05f), AUDIBLE);
        EXPECT_NEAR(voice.GetTime(), 0.55f, 0.01f);
    }
}

TEST_F(Loopback, PlayStartsOverFromTheBeginning) {
    AudioVoice voice;
    voice.SetClip(Tone(true));
    voice.SetTime(0.6f);
    voice.Play();
    EXPECT_GT(Listen(0.1f), AUDIBLE);
    voice.Play();  // cuts the tone off and starts again in the silent half
    EXPECT_LT(voice.GetTime(), 0.01f);
    EXPECT_LT(Listen(0.1f), SILENT);
    EXPECT_NEAR(voice.GetTime(), 0.1f, 0.01f);
    voice.Stop();
    EXPECT_EQ(voice.GetTime(), 0.0f);
}

TEST_F(Loopback, VolumeAndListenerGainScaleWhatIsHeard) {
    AudioVoice muted;  // volume set before the voice ever had a source
    muted.SetVolume(0.0f);
    muted.SetClip(Tone());
    muted.Play();
    EXPECT_LT(Listen(0.1f), SILENT);
    muted.Stop();

    AudioVoice voice;
    voice.SetClip(Tone());
    voice.SetLoop(true);
    voice.Play();
    const float full = ListenSettled();
    voice.SetVolume(0.5f);
    EXPECT_NEAR(ListenSettled() / full, 0.5f, 0.05f);
    voice.SetVolume(0.0f);
    EXPECT_LT(ListenSettled(), SILENT);
    voice.SetVolume(7.0f);
    EXPECT_EQ(voice.GetVolume(), 1.0f);
    AudioDevice::SetListenerGain(0.0f);
    EXPECT_LT(ListenSettled(), SILENT);
    AudioDevice::SetListenerGain(1.0f);
    EXPECT_NEAR(ListenSettled() / full, 1.0f, 0.05f);
}

TEST_F(Loopback, ClipEndsUnlessLooping) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        AudioVoice voice;
        voice.SetClip(Tone(false, 0.2f));
        voice.SetLoop(loop);
        voice.Play();
        Listen(0.3f);
        EXPECT_EQ(voice.IsPlaying(), loop);
        EXPECT_EQ(Listen(0.1f) > AUDIBLE, loop);
    }
}

TEST_F(Loopback, PauseHoldsEveryVoiceAndResumeGoesOn) {
    AudioVoice voice;
    voice.SetClip(Tone());
    voice.Play();
    Listen(0.2f);
    AudioDevice::Pause();
    EXPECT_TRUE(AudioDevice::IsPaused());
    EXPECT_LT(Listen(0.2f), SILENT);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetTime(), 0.2f, 0.01f);
    AudioDevice::Resume();
    EXPECT_GT(Listen(0.1f), AUDIBLE);
    EXPECT_NEAR(voice.GetTime(), 0.3f, 0.01f);
}

// A long sound in a WAV file, silent but for a tone from `toneFrom` to `toneTo` seconds: a clip
// long enough to be streamed from the file.
std::shared_ptr<AudioClip> LongFile(const std::filesystem::path& dir, float seconds, float toneFrom, float toneTo) {
    const int n = static_cast<int>(seconds * RATE);
    std::string data;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        const auto v = static_cast<int16_t>(t >= toneFrom && t < toneTo ? 16000 * std::sin(2 * 3.14159265 * 440 * i / RATE) : 0);
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>((v >> 8) & 0xFF);
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
    const std::string fmt = "fmt " + u32(16) + u16(1) + u16(1) + u32(RATE) + u32(RATE * 2) + u16(2) + u16(16);
    const std::string body = "WAVE" + fmt + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    const auto path = dir / "long.wav";
    std::ofstream(path, std::ios::binary) << "RIFF" << u32(static_cast<uint32_t>(body.size())) << body;
    return AudioClip::LoadWav(path.string());
}

// Listens for `seconds` in frame-sized steps, the frames' refill between them as the game's loop
// does.
float ListenPlaying(float seconds) {
    std::vector<float> all;
    for (float done = 0; done < seconds - 1e-4f; done += 1.0f / 60) {
        const auto part = AudioDevice::RenderLoopback(RATE / 60);
        all.insert(all.end(), part.begin(), part.end());
        AudioDevice::Update();
    }
    return Rms(all);
}

// A long sound whose file is still on its way (the browser fetches the weather's sounds after the
// first screen) is silent and not playing when played, and starts once its file is there.
TEST_F(Loopback, AnExpectedClipStartsWhenItsFileArrives) {
    auto dir = FreshTempFolder("tiltball-audio-expected-");
    const std::string shipped = TILT_ASSET_DIR "/sounds/thunder.ogg";
    auto real = AudioClip::LoadOgg(shipped);
    ASSERT_TRUE(real);
    const auto path = dir / "thunder.ogg";
    auto clip = AudioClip::Expected(path.string(), real->frames(), real->channels(), real->frequency());
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->Arrived());
    AudioVoice voice;
    voice.SetClip(clip);
    voice.Play();
    EXPECT_LT(ListenPlaying(0.3f), SILENT);
    EXPECT_FALSE(voice.IsPlaying());
    std::filesystem::copy_file(shipped, path);
    EXPECT_GT(ListenPlaying(0.5f), AUDIBLE);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_TRUE(clip->Arrived());

    // Stopped while it waits: it does not start when the file comes.
    auto later = AudioClip::Expected((dir / "later.ogg").string(), real->frames(), 1, real->frequency());
    voice.SetClip(later);
    voice.Play();
    voice.Stop();
    std::filesystem::copy_file(shipped, dir / "later.ogg");
    EXPECT_LT(ListenPlaying(0.3f), SILENT);
    EXPECT_FALSE(voice.IsPlaying());
}

// The music and the long weather sounds play from their files in pieces: what is heard is the
// file's sound at the right place, across pieces, seeks, loops, and a long frame that lets the
// queue run dry.
TEST_F(Loopback, ALongClipIsStreamedFromItsFile) {
    auto dir = FreshTempFolder("tiltball-audio-stream-");
    auto clip = LongFile(dir, 6.0f, 3.0f, 4.0f);  // a tone from 3 s to 4 s
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->streamed());
    EXPECT_FALSE(Tone()->streamed());

    AudioVoice voice;
    voice.SetClip(clip);
    voice.Play();
    EXPECT_LT(ListenPlaying(2.9f), SILENT);  // longer than what is queued at the start
    EXPECT_GT(ListenPlaying(0.5f), AUDIBLE);
    EXPECT_NEAR(voice.GetTime(), 3.4f, 0.02f);
    EXPECT_GT(ListenPlaying(0.5f), AUDIBLE);
    ListenPlaying(0.2f);
    EXPECT_LT(ListenPlaying(0.8f), SILENT);
    ListenPlaying(1.2f);
    EXPECT_FALSE(voice.IsPlaying()) << "it ends with its file";

    // Seeks, before playing and while playing.
    voice.SetTime(3.2f);
    voice.Play();
    EXPECT_GT(ListenPlaying(0.2f), AUDIBLE);
    EXPECT_NEAR(voice.GetTime(), 3.4f, 0.02f);
    voice.SetTime(1.0f);
    EXPECT_LT(ListenPlaying(0.5f), SILENT);
    EXPECT_NEAR(voice.GetTime(), 1.5f, 0.02f);

    // Looping: from the end back to the start and on.
    voice.Stop();
    voice.SetLoop(true);
    voice.SetTime(5.5f);
    voice.Play();
    ListenPlaying(1.0f);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetTime(), 0.5f, 0.02f);

    // A frame much longer than the queue: it goes on from where it fell silent.
    voice.SetTime(1.0f);
    Listen(3.0f);  // no refill meanwhile
    EXPECT_TRUE(voice.IsPlaying());
    AudioDevice::Update();
    EXPECT_GT(ListenPlaying(0.5f), AUDIBLE) << "3 s to 3.5 s, after the gap";

    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_LT(ListenPlaying(0.2f), SILENT);
}

TEST(NoDevice, VoiceIsASilentNoOpThatRemembersItsSettings) {
    AudioDevice::Close();
    auto clip = Tone(true);
    AudioVoice voice;
    voice.SetClip(clip);
    voice.SetVolume(0.25f);
    voice.SetLoop(true);
    voice.SetTime(0.5f);
    voice.Play();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetVolume(), 0.25f);
    voice.SetTime(99.0f);
    EXPECT_LE(voice.GetTime(), clip->length());
    EXPECT_TRUE(AudioDevice::RenderLoopback(100).empty());
    EXPECT_EQ(clip->Buffer(), 0u);

    // The clip and voice made before the device work once it is there, and again after reopening.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(AudioDevice::OpenLoopback(RATE));
        voice.SetVolume(1.0f);
        voice.SetTime(0.5f);
        voice.Play();
        EXPECT_TRUE(voice.IsPlaying());
        EXPECT_GT(Listen(0.05f), AUDIBLE);
        AudioDevice::Close();
        EXPECT_FALSE(voice.IsPlaying());
    }
}

TEST(NoDevice, DefaultOutputOpensOrFailsWithOneLine) {
    engine::LogCapture log;
    const bool opened = AudioDevice::Open();
    EXPECT_EQ(AudioDevice::IsOpen(), opened);
    EXPECT_EQ(log.StartingWith("Audio: ").size(), 1u);
    AudioVoice voice;
    voice.SetClip(Tone());
    voice.Play();
    EXPECT_EQ(voice.IsPlaying(), opened);
    AudioDevice::Pause();
    AudioDevice::Resume();
    AudioDevice::Close();
    EXPECT_FALSE(AudioDevice::IsOpen());
}

}  // namespace
