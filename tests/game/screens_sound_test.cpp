// The sound switch and its button, the click sounds of the screens' buttons, and the audio fade.
#include "GameSceneFixture.h"
#include "Required.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "game/core/GameConstants.h"
#include "game/screens/AudioFadeOut.h"
#include "game/screens/SoundController.h"

using namespace engine;
using namespace game;

namespace {

// Checks that the stored switch decides whether button clicks are heard, and that a fade lowers a
// source's volume and then stops it. SoundTest opens a loopback device so that playback can be
// tested without speakers; its TearDown unloads the scene before closing the device, so the
// sources go while the device is still open. FadeTest builds a scene of one object and runs
// AudioFadeOut on it as a coroutine. The first step runs inside StartCoroutine, so several checks
// follow with no frame in between.
class SoundTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        loopback = AudioDevice::OpenLoopback(44100);
    }
    void TearDown() override {
        SceneManager::Unload();
        AudioDevice::Close();
        GameSceneTest::TearDown();
    }
    // False where no loopback device could be opened; the test that listens for clicks cannot run
    // then.
    bool loopback = false;
    SoundController* Sound() { return Get<SoundController>("SoundController"); }
    // Compared by address: the button must show the very texture held as the sound-on or sound-off
    // sprite.
    Texture* ButtonPicture() { return Sound()->soundButton->targetGraphic->sprite.get(); }
};

TEST_F(SoundTest, TheStoredSwitchDecidesTheStateAndEachPressFlipsAndStoresIt) {
    struct Case {
        std::optional<int> stored;
        bool on;
        int afterPress;
    };
    // Missing and 1 mean on, 0 and 7 mean off. A press writes only 0 or 1: from 7 the first stores
    // 1 and the second 0.
    for (const Case& c : {Case{std::nullopt, true, 0}, Case{1, true, 0}, Case{0, false, 1}, Case{7, false, 1}}) {
        SCOPED_TRACE(c.stored.value_or(-1));
        PlayerPrefs::Close();
        if (c.stored) PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, *c.stored);
        Load();
        Frames(1);
        EXPECT_EQ(Sound()->isSoundOn, c.on);
        EXPECT_EQ(ButtonPicture(), (c.on ? Sound()->soundOnSprite : Sound()->soundOffSprite).get());
        Tap("SoundButton");
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, -1), c.afterPress);
        EXPECT_EQ(ButtonPicture(), (c.on ? Sound()->soundOffSprite : Sound()->soundOnSprite).get());
        Tap("SoundButton");
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, -1), 1 - c.afterPress);
        EXPECT_EQ(ButtonPicture(), (c.on ? Sound()->soundOnSprite : Sound()->soundOffSprite).get());
    }
}

TEST_F(SoundTest, TheScreensButtonsClickOnlyWithTheSoundOn) {
    if (!loopback) SKIP_OR_FAIL_UNDER_CI("no OpenAL loopback device");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, on ? 1 : 0);
        Load();
        Frames(1);
        auto* click = Sound()->gameObject()->GetComponent<AudioSource>();
        // The order matters: the close button is there only once the settings are open, and pause
        // only in play.
        for (const char* button : {"SettingsButton", "SettingsCloseButton", "TapToPlayButton", "PauseButton"}) {
            SCOPED_TRACE(button);
            // Silences the previous click, so isPlaying answers for this tap alone.
            click->Stop();
            Tap(button);
            EXPECT_EQ(click->isPlaying(), on);
        }
    }
}

TEST_F(SoundTest, AMissingButtonStillReadsTheSwitch) {
    SceneManager::Register("Bare", [](Scene& s) { s.CreateGameObject("SoundController")->AddComponent<SoundController>(); });
    PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, 0);
    scene = &SceneManager::LoadNow("Bare");
    Frames(1);
    SoundController* sound = Sound();
    EXPECT_FALSE(sound->isSoundOn);
    // Without a source either click sound has nothing to play, and the switch stays as it is.
    sound->PlaySoundButtonClickSound();
    EXPECT_FALSE(sound->isSoundOn);
    // Without a button a press still flips and stores the switch.
    sound->ClickSoundButton();
    EXPECT_TRUE(sound->isSoundOn);
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, -1), 1);
    // The switch is on now, so a click is wanted, and the call must cope without a source and
    // without creating one.
    sound->PlayButtonClickSound();
    EXPECT_TRUE(sound->isSoundOn);
    EXPECT_EQ(sound->gameObject()->GetComponent<AudioSource>(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, -1), 1);
}

// A component that runs a fade on a source of its own object.
struct Fader : Component {};

// The scene builder fills source and fader while LoadNow runs. Both belong to the scene, so
// neither may be used once their object is destroyed.
class FadeTest : public GameSceneTest {
protected:
    AudioSource* source = nullptr;
    Fader* fader = nullptr;
    void SetUp() override {
        GameSceneTest::SetUp();
        SceneManager::Register("Fade", [this](Scene& s) {
            GameObject* o = s.CreateGameObject("Quake");
            source = o->AddComponent<AudioSource>();
            fader = o->AddComponent<Fader>();
        });
        scene = &SceneManager::LoadNow("Fade");
        Frames(1);
    }
};

TEST_F(FadeTest, TheVolumeFallsByTheSameShareEachFrameThenTheSourceStopsWithItsVolumeBack) {
    source->SetVolume(0.8f);
    Frames(1, 0.1f);  // the fade's first frame uses this frame's time
    fader->StartCoroutine(AudioFadeOut::FadeOut(source, 1.0f));
    // The step is a share of the starting volume, not of the current one: 0.8 x 0.1 / 1.0 = 0.08.
    // After nine steps 0.08 is left, and the tenth ends at 0.
    EXPECT_NEAR(source->volume(), 0.8f - 0.08f, 1e-6f);
    for (int i = 2; i <= 9; ++i) {
        Frames(1, 0.1f);
        EXPECT_NEAR(source->volume(), 0.8f - 0.08f * i, 1e-5f);
    }
    Frames(1, 0.1f);  // reaches 0
    Frames(1, 0.1f);  // no longer above 0: stopped and restored
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 0.8f);
    EXPECT_EQ(scene->RoutineCount(), 0u);
}

TEST_F(FadeTest, APausedGameHoldsTheVolume) {
    source->SetVolume(1.0f);
    Frames(1, 0.1f);
    fader->StartCoroutine(AudioFadeOut::FadeOut(source, 2.0f));
    // Already 0.95, since the first step of 1.0 x 0.1 / 2.0 ran at the start.
    float held = source->volume();
    Time::timeScale = 0.0f;
    Frames(30, 0.1f);
    EXPECT_FLOAT_EQ(source->volume(), held);
    Time::timeScale = 1.0f;
    Frames(1, 0.1f);
    EXPECT_NEAR(source->volume(), held - 0.05f, 1e-6f);
}

TEST_F(FadeTest, ASilentSourceOrNoTimeStopsInTheFirstFrame) {
    struct Case {
        float volume, duration, after;
    };
    // A silent source has nothing to lower. Worked out as a step, a duration of 0 would divide by
    // zero and -3 would raise the volume, so both stop at once and keep 0.6.
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f}, Case{0.6f, 0.0f, 0.6f}, Case{0.6f, -3.0f, 0.6f}}) {
        source->SetVolume(c.volume);
        source->Play();
        fader->StartCoroutine(AudioFadeOut::FadeOut(source, c.duration));
        EXPECT_FALSE(source->isPlaying());
        EXPECT_FLOAT_EQ(source->volume(), c.after);
    }
}

TEST_F(FadeTest, TheFadeEndsQuietlyWhenItsObjectIsDestroyed) {
    source->SetVolume(1.0f);
    fader->StartCoroutine(AudioFadeOut::FadeOut(source, 5.0f));
    scene->Destroy(source->gameObject());
    Frames(3);
    EXPECT_EQ(scene->RoutineCount(), 0u);
    // A source that is gone before the fade starts is no fault either.
    GameObject* other = scene->CreateGameObject("Other");
    Fader* f = other->AddComponent<Fader>();
    // Here the fader's object lives on, so the routine has to end by itself instead of going with
    // its owner.
    f->StartCoroutine(AudioFadeOut::FadeOut(static_cast<AudioSource*>(nullptr), 1.0f));
    Frames(2);
    EXPECT_EQ(scene->RoutineCount(), 0u);
    EXPECT_FALSE(other->IsDestroyed());
}

}  // namespace
