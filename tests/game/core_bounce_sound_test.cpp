// The ball's bounce is heard through the loopback device, and not with the sound switched off.
#include "GameSceneFixture.h"
#include "Required.h"

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"

using namespace engine;

namespace {

// Runs the game scene against a loopback device, which mixes sound only when samples are asked
// for. The tests take one block after each game frame, so playback advances in step with the game
// and not with the wall clock.
class BounceSoundTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        if (!AudioDevice::OpenLoopback(44100)) SKIP_OR_FAIL_UNDER_CI("no OpenAL loopback device");
    }
    void TearDown() override {
        // The scene and its audio sources go before the device they play on.
        SceneManager::Unload();
        AudioDevice::Close();
        GameSceneTest::TearDown();
    }
    // Loudest 1/60 s block heard while the menu ball falls and bounces for two seconds.
    float LoudestBlock() {
        float loudest = 0.0f;
        for (int i = 0; i < 120; ++i) {
            Frames(1);
            // 735 samples are one 60th of a second at 44100 Hz, matching the frame just run.
            std::vector<float> samples = AudioDevice::RenderLoopback(735);
            double sum = 0;
            for (float s : samples) sum += double(s) * s;
            // Root mean square of the block; the divisor is at least 1, so an empty block gives 0
            // and not a division by zero.
            loudest = std::max(loudest, float(std::sqrt(sum / std::max<size_t>(samples.size(), 1))));
        }
        return loudest;
    }
};

TEST_F(BounceSoundTest, BounceIsHeardWithSoundOn) {
    Load();
    EXPECT_GT(LoudestBlock(), 0.01f);
}

TEST_F(BounceSoundTest, TheBounceIsAsLoudAsTheHitIsHardAndATinyOneIsSilent) {
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {0.3f, 0.0f}, {game::BallController::BOUNCE_QUIET_SPEED, 0.075f}, {4.0f, 0.5f},
        {8.0f, 1.0f},  {30.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const auto& [speed, volume] : cases)
        EXPECT_NEAR(game::BallController::BounceVolume(speed), volume, 1e-3f) << speed;
    // The menu ball's drops are loud, bounce after bounce; in play, where the board takes most of
    // the bounce, the landing of the ball's rebound is softer than its landing.
    Load();
    auto* source = scene->Find("Ball")->GetComponent<AudioSource>();
    std::vector<float> volumes;
    bool was = false;
    auto listen = [&](int frames) {
        volumes.clear();
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            AudioDevice::RenderLoopback(735);
            if (source->isPlaying() && !was) volumes.push_back(source->volume());
            was = source->isPlaying();
        }
    };
    listen(240);
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_GT(volumes[0], 0.9f);
    EXPECT_GT(volumes[1], 0.9f);
    source->Stop();
    was = false;
    Tap("TapToPlayButton");
    listen(120);
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_LT(volumes[1], 0.6f * volumes[0]);
}

TEST_F(BounceSoundTest, BounceIsSilentWithSoundOff) {
    // Stored before Load so that the scene starts with the sound already off.
    PlayerPrefs::SetInt(game::GameConstants::IS_SOUND_ON, 0);
    Load();
    EXPECT_LT(LoudestBlock(), 1e-4f);
}

}  // namespace

namespace {
TEST(AudioSourceTest, PlayStartsWhereTheTimeWasSet) {
    ASSERT_TRUE(engine::AudioDevice::OpenLoopback(44100));
    engine::SceneManager::Register("A", [](engine::Scene& s) { s.CreateGameObject("speaker"); });
    engine::Scene& scene = engine::SceneManager::LoadNow("A");
    auto* src = scene.Find("speaker")->AddComponent<engine::AudioSource>();
    // One second of silence, then a tone.
    std::vector<std::int16_t> samples(88200, 0);
    // The tone starts at sample 44100, exactly one second in. Playing from the beginning would
    // make the 0.1 s rendered below pure silence with a mean square of 0; from the set time it is
    // about 0.03, far over the limit.
    for (size_t i = 44100; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
    src->clip = engine::AudioClip::FromSamples("test", std::move(samples), 1, 44100);
    src->SetTime(1.0f);
    src->Play();
    auto block = engine::AudioDevice::RenderLoopback(4410);
    double sum = 0;
    for (float v : block) sum += double(v) * v;
    EXPECT_GT(sum / block.size(), 1e-4);  // the tone, at once
    engine::SceneManager::Unload();
    engine::SceneManager::ClearRegistry();
    engine::AudioDevice::Close();
}
}  // namespace
