// The ball's bounce is heard through the loopback device, and not with the sound switched off.
#include "GameSceneFixture.h"

#include <cmath>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "game/core/GameConstants.h"

using namespace engine;

namespace {

class BounceSoundTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        if (!AudioDevice::OpenLoopback(44100)) GTEST_SKIP() << "no OpenAL loopback device";
    }
    void TearDown() override {
        SceneManager::Unload();
        AudioDevice::Close();
        GameSceneTest::TearDown();
    }
    // Loudest 1/60 s block heard while the menu ball falls and bounces for two seconds.
    float LoudestBlock() {
        float loudest = 0.0f;
        for (int i = 0; i < 120; ++i) {
            Frames(1);
            std::vector<float> samples = AudioDevice::RenderLoopback(735);
            double sum = 0;
            for (float s : samples) sum += double(s) * s;
            loudest = std::max(loudest, float(std::sqrt(sum / std::max<size_t>(samples.size(), 1))));
        }
        return loudest;
    }
};

TEST_F(BounceSoundTest, BounceIsHeardWithSoundOn) {
    Load();
    EXPECT_GT(LoudestBlock(), 0.01f);
}

TEST_F(BounceSoundTest, BounceIsSilentWithSoundOff) {
    PlayerPrefs::SetInt(game::GameConstants::IS_SOUND_ON, 0);
    Load();
    EXPECT_LT(LoudestBlock(), 1e-4f);
}

}  // namespace
