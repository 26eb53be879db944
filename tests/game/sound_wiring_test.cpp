// The sounds of the real "Game" scene as the state report lists them: music in the menu and in
// play, the power-up chimes, the level fanfare, the fall, the rain loop, the wind following its
// size, and nothing at all with the sound switched off. Then a busy moment mixed by OpenAL
// Soft's loopback device, which must stay below full scale.
#include "GameSceneFixture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/ScriptPlayer.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/powerups/PowerupFeedbackController.h"
#include "game/screens/GameSoundsController.h"
#include "game/weather/Phenomenon.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

class SoundWiringTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // Sources play, and one-shots end, only as the loopback device renders.
        if (!AudioDevice::OpenLoopback(44100)) GTEST_SKIP() << "no OpenAL loopback device";
    }
    void TearDown() override {
        SceneManager::Unload();
        AudioDevice::Close();
        GameSceneTest::TearDown();
    }
    std::string Sounds() {
        for (const std::string& line : ScriptPlayer::StateLines(scene))
            if (line.rfind("[state] sounds=", 0) == 0) return line.substr(15);
        return "<missing>";
    }
    static bool Has(const std::string& list, const std::string& clip) {
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            if (list.compare(start, end - start, clip) == 0) return true;
            start = end + 1;
        }
        return false;
    }
    // Lets the one-shots that are playing run out (loops go on).
    void Drain() { AudioDevice::RenderLoopback(44100); }
    // Frames of play with the ball held on the board, the spawners quiet.
    void Hold(int frames, bool press = false) {
        GameObject* ball = scene->Find("Ball");
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
            ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
            Input::SetPointer(press && i == 0, {270.0f, 620.0f});
            Engine::RunFrame(1.0f / 60);
        }
    }
    void StartPlay() {
        Tap("TapToPlayButton");
        Get<GameHelperCreator>("GameHelperCreator")->isCreatorActive = false;
        Get<PhenomenonCreator>("PhenomenonCreator")->isCreativeActive = false;
        Hold(2);
    }
    template <typename List>
    GameObject* Make(const List& templates, const std::string& name) {
        for (const Template& t : templates) {
            Scene scratch("scratch");
            if (GameObject* o = t(scratch); o && o->name == name) return scene->Instantiate(t);
        }
        ADD_FAILURE() << "no template " << name;
        return nullptr;
    }
    // A phenomenon as its spawner starts it, handed the in-game panel.
    Phenomenon* Weather(const std::string& name) {
        GameObject* o = Make(Get<PhenomenonCreator>("PhenomenonCreator")->phenomenonTemplates, name);
        auto* p = o ? o->GetComponent<Phenomenon>() : nullptr;
        if (p) p->SetGamePanel(scene->Find("GamePanel")->ref());
        return p;
    }
    void Collect(const std::string& name) {
        Make(Get<GameHelperCreator>("GameHelperCreator")->gameHelperTemplates, name);
        Hold(1);
        Hold(1, true);
    }
};

TEST_F(SoundWiringTest, EachMomentOfAGameIsHeard) {
    PlayerPrefs::SetString("backgrounds", "space_background");  // no season rain
    Load();
    Frames(3);
    EXPECT_TRUE(Has(Sounds(), "music_menu")) << Sounds();
    EXPECT_FALSE(Has(Sounds(), "music_play"));

    StartPlay();
    Drain();
    std::string s = Sounds();
    EXPECT_TRUE(Has(s, "music_play")) << s;
    EXPECT_FALSE(Has(s, "music_menu")) << s;
    EXPECT_FALSE(Has(s, "rain")) << s;
    for (const char* clip : {"powerup", "powerup_bad", "powerdown", "levelup", "fall"}) EXPECT_FALSE(Has(s, clip)) << clip;

    // A helping power-up: its chime, a burst of sparks, a row with the time it has left.
    Collect("DoubleScorerHelper");
    EXPECT_TRUE(Has(Sounds(), "powerup")) << Sounds();
    Hold(2);
    EXPECT_GT(Get<ParticleSystem>("PowerupBurst")->particleCount(), 10);
    auto* feedback = Get<PowerupFeedbackController>("PowerupFeedback");
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->shownRows(), 1);
    const float first = std::stof(Label("ActiveEffectTimeText0"));
    EXPECT_GT(first, 4.0f);
    Hold(60);
    EXPECT_NEAR(std::stof(Label("ActiveEffectTimeText0")), first - 1.0f, 0.05f);
    Drain();

    // One that works against the player sounds otherwise; both rows show.
    Collect("HalfScorerHelper");
    s = Sounds();
    EXPECT_TRUE(Has(s, "powerup_bad")) << s;
    EXPECT_FALSE(Has(s, "powerup")) << s;
    Hold(1);
    EXPECT_EQ(feedback->shownRows(), 2);
    Drain();

    // The first one's effect runs out: the falling tone, and its row goes.
    Hold(250);
    EXPECT_TRUE(Has(Sounds(), "powerdown")) << Sounds();
    EXPECT_EQ(feedback->shownRows(), 1);
    Drain();

    // A new level.
    Get<ScoringSystem>("ScoringSystem")->add = 1000;
    Hold(2);
    EXPECT_TRUE(Has(Sounds(), "levelup")) << Sounds();
    Drain();

    // Rain comes: its loop plays while it rains, and stops once it is over.
    Phenomenon* rain = Weather("RainPhenomenon");
    Hold(40);
    EXPECT_TRUE(Has(Sounds(), "rain")) << Sounds();
    rain->Deactivate();
    Hold(45);
    EXPECT_FALSE(Has(Sounds(), "rain")) << Sounds();

    // The ball falls: the whoosh, and the play music held down on the continue panel.
    Drain();
    scene->Find("Ball")->transform().SetPosition({0.0f, -13.0f, 0.0f});
    Frames(2);
    ASSERT_TRUE(Active("ContinueGamePanel"));
    s = Sounds();
    EXPECT_TRUE(Has(s, "fall")) << s;
    EXPECT_TRUE(Has(s, "music_play")) << s;
    EXPECT_EQ(feedback->shownRows(), 0);  // the fall ended the acting power-up
}

TEST_F(SoundWiringTest, TheWindIsHeardInPlayAsLoudAsItBlows) {
    EXPECT_EQ(GameSoundsController::WindVolume(0.0f), 0.0f);
    EXPECT_LT(GameSoundsController::WindVolume(2.0f), GameSoundsController::WindVolume(8.0f));
    EXPECT_EQ(GameSoundsController::WindVolume(30.0f), GameSoundsController::WindVolume(60.0f));
    PlayerPrefs::SetString("backgrounds", "space_background");
    Load();
    Frames(3);
    EXPECT_FALSE(Has(Sounds(), "wind"));
    StartPlay();
    auto* wind = Get<WindController>("Ball");
    auto* loop = Get<AudioSource>("WindSound");
    wind->currentWindSize = {3.0f, 0.0f, 0.0f};
    Hold(60);
    EXPECT_TRUE(Has(Sounds(), "wind")) << Sounds();
    const float light = loop->volume();
    wind->currentWindSize = {15.0f, 0.0f, 0.0f};
    Hold(60);
    EXPECT_GT(loop->volume(), light * 1.5f);
    wind->currentWindSize = {0.0f, 0.0f, 0.0f};
    Hold(60);
    EXPECT_FALSE(Has(Sounds(), "wind")) << Sounds();
}

TEST_F(SoundWiringTest, WithTheSoundSwitchedOffNothingIsEverHeard) {
    PlayerPrefs::SetInt("isSoundOn", 0);
    PlayerPrefs::SetString("backgrounds", "earth_background");  // the season rain may fall too
    Load();
    Frames(60);
    EXPECT_EQ(Sounds(), "none");
    StartPlay();
    Get<WindController>("Ball")->currentWindSize = {10.0f, 0.0f, 0.0f};
    Collect("DoubleScorerHelper");
    Collect("HalfScorerHelper");
    Get<ScoringSystem>("ScoringSystem")->add = 1000;
    Weather("RainPhenomenon");
    Hold(40);
    EXPECT_EQ(Sounds(), "none");
    scene->Find("Ball")->transform().SetPosition({0.0f, -13.0f, 0.0f});
    Frames(2);
    EXPECT_EQ(Sounds(), "none");
}

TEST_F(SoundWiringTest, SwitchingTheSoundOffInTheMenuSilencesTheMusicAtOnce) {
    Load();
    Frames(3);
    EXPECT_TRUE(Has(Sounds(), "music_menu"));
    Tap("SoundButton");
    Frames(1);
    EXPECT_EQ(Sounds(), "none");
    Tap("SoundButton");
    Frames(1);
    EXPECT_TRUE(Has(Sounds(), "music_menu"));
}

// Everything that can sound together at once, as the game plays it: the play music, rain, the
// strongest wind, a thunder, a bounce, a power-up's chime, the level fanfare.
TEST_F(SoundWiringTest, ABusyMomentNeverMixesAboveFullScale) {
    PlayerPrefs::SetString("backgrounds", "space_background");
    Load();
    Frames(3);
    StartPlay();
    Get<WindController>("Ball")->currentWindSize = {20.0f, 0.0f, 0.0f};
    Weather("RainPhenomenon");
    Hold(40);  // the loops have faded in
    Weather("LightningPhenomenon");
    Hold(2);
    Collect("DoubleScorerHelper");
    Get<ScoringSystem>("ScoringSystem")->add = 1000;
    Hold(2);
    Get<AudioSource>("Ball")->Play();  // a bounce on top
    const std::string s = Sounds();
    for (const char* clip : {"music_play", "rain", "wind", "thunder", "bounce", "powerup", "levelup"})
        EXPECT_TRUE(Has(s, clip)) << clip << " in " << s;

    float peak = 0.0f;
    double sum = 0.0;
    size_t count = 0;
    for (int chunk = 0; chunk < 60; ++chunk) {  // one second, a frame's worth at a time
        for (float v : AudioDevice::RenderLoopback(735)) {
            peak = std::max(peak, std::fabs(v));
            sum += double(v) * v;
            ++count;
        }
        Hold(1);
    }
    const double rms = std::sqrt(sum / double(count));
    EXPECT_GT(rms, 0.05);  // it is really loud and busy
    EXPECT_LT(peak, 1.0f) << "rms " << rms;
    std::printf("busy mix: peak %.3f rms %.3f\n", peak, rms);
}

}  // namespace
