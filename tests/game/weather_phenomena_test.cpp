// The six phenomena on the real "Game" scene: their timers, what they change and undo, their log
// lines and sounds, and their end at a fall.
#include "GameSceneFixture.h"
#include "Required.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/common.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneComponents.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"
#include "game/environment/WindController.h"
#include "game/screens/SoundMix.h"
#include "game/weather/EarthQuake.h"
#include "game/weather/Fog.h"
#include "game/weather/Hurricane.h"
#include "game/weather/Lightning.h"
#include "game/weather/PhenomenonCreator.h"
#include "game/weather/Rain.h"
#include "game/weather/Snow.h"

using namespace engine;
using namespace game;

namespace {

// Template order in the scene.
enum Kind { RAIN, SNOW, FOG, EARTHQUAKE, LIGHTNING, HURRICANE };

// Fixture the tests below share: Play loads the scene and starts a game, Spawn makes one
// phenomenon and keeps it in made, Held and UntilGone advance time with the ball pinned, and Fall
// drops it. Most helpers read made, so Spawn must come before them.
class PhenomenaTest : public GameSceneTest {
protected:
    GameObjectRef made;

    // A loopback device so the sources really play (and their play position only moves when
    // the test renders audio, which it never does).
    void SetUp() override {
        // The base fixture is set up before the device is opened; TearDown keeps the same order,
        // closing the device after the base has cleaned up.
        GameSceneTest::SetUp();
        if (!AudioDevice::OpenLoopback(44100)) SKIP_OR_FAIL_UNDER_CI("no OpenAL loopback device");
    }
    void TearDown() override {
        GameSceneTest::TearDown();
        AudioDevice::Close();
    }

    PhenomenonCreator* Creator() { return Get<PhenomenonCreator>("PhenomenonCreator"); }
    BallController* Ball() { return Get<BallController>("Ball"); }
    float Friction() { return Ball()->bouncyMaterial->dynamicFriction; }
    GameObject* Board() { return scene->FindWithTag("Platform"); }
    // Neither lookup is checked for null, so the tag must belong to an object that FindWithTag can
    // find and that has an emitter.
    ParticleSystem* Emitter(const std::string& tag) { return scene->FindWithTag(tag)->GetComponent<ParticleSystem>(); }
    template <typename T>
    T* Running() {
        // Null when nothing has been spawned or when the spawned object lacks a T, which is why
        // tests assert on the result before using it.
        return made ? made->GetComponent<T>() : nullptr;
    }
    bool Alive() { return made && !made->IsDestroyed(); }

    // The sound preference is written before Load, so the scene starts with it already in force.
    // Two frames then pass before the button is tapped.
    void Play(int soundOn = 1) {
        PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, soundOn);
        Load();
        Frames(2);
        Tap("TapToPlayButton");
    }
    // The creator makes the chosen kind in the next frame, exactly as it would by chance.
    void Spawn(Kind kind) {
        PhenomenonCreator* c = Creator();
        // A copy, because the next line replaces the list this template sits in. With one entry
        // left, whatever the creator draws is the chosen kind. Spawn therefore works once per
        // loaded scene: a second call would throw in at() for any kind but RAIN.
        const Template chosen = c->phenomenonTemplates.at(kind);
        c->phenomenonTemplates = {chosen};
        // A due time of zero makes the creator act in the single frame that follows.
        c->nextPhenomenonGeneratedAfter = 0.0;
        Held(1);
        // A failed assertion here leaves Spawn but not the test that called it, so callers that
        // need the object check it again.
        ASSERT_TRUE(c->activePhenomenon);
        made = c->activePhenomenon;
        c->nextPhenomenonGeneratedAfter = 1e9;  // no second one during the test
    }
    // Frames with the ball held on the board, so it cannot fall by accident.
    void Held(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            if (GameObject* b = scene->Find("Ball")) {
                // Position and velocity are reset before each frame, so whatever one frame does to
                // the ball cannot build up into a fall.
                b->transform().SetPosition({0.0f, 1.2f, 0.0f});
                if (auto* rb = b->GetComponent<Rigidbody>()) rb->SetVelocity(glm::vec3(0.0f));
            }
            Frames(1, dt);
        }
    }
    // Frames until the phenomenon's object is gone; returns how many it lived through.
    int UntilGone(float dt, int limit = 2000) {
        int n = 0;
        // The limit keeps a phenomenon that does not end from hanging the test. The count then
        // comes back as the limit and the expectations that follow fail.
        while (Alive() && n < limit) {
            Held(1, dt);
            ++n;
        }
        return n;
    }
    void Fall() {
        // Far below the board. The callers check the results right after this one frame, and a
        // Held in between would lift the ball back up.
        scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
        Frames(1);
    }
    // The running phenomenon's own clock, in seconds.
    float Timer(Kind kind) {
        // Each case dereferences Running without a check, so made must be alive and of exactly
        // this kind. The hurricane keeps its clock under another field name.
        switch (kind) {
            case RAIN: return Running<Rain>()->time;
            case SNOW: return Running<Snow>()->time;
            case FOG: return Running<Fog>()->time;
            case EARTHQUAKE: return Running<EarthQuake>()->time;
            case LIGHTNING: return Running<Lightning>()->time;
            case HURRICANE: return Running<Hurricane>()->timeCounter;
        }
        return -1.0f;
    }
    // Whether any source in the scene plays, and how loud one 1/60 s block of what is heard is.
    bool AnySourcePlays() {
        for (auto& o : scene->objects())
            if (auto* a = o->GetComponent<AudioSource>(); a && a->isPlaying()) return true;
        return false;
    }
    static float HeardLevel() {
        float loudest = 0.0f;
        // 735 is 44100 / 60, one game frame of sound at the rate the device was opened with.
        // Rendering also moves the play position of the sources on.
        for (float v : AudioDevice::RenderLoopback(735)) loudest = std::max(loudest, std::abs(v));
        return loudest;
    }
};

TEST_F(PhenomenaTest, EveryTimerStandsStillWhileTheGameIsPaused) {
    for (Kind kind : {RAIN, SNOW, FOG, EARTHQUAKE, LIGHTNING, HURRICANE}) {
        SCOPED_TRACE(kind);
        Play();
        Spawn(kind);
        Held(10);
        const float before = Timer(kind);
        EXPECT_GT(before, 0.0f);
        Time::timeScale = 0.0f;
        Held(600);  // ten seconds paused: longer than any of them lasts
        ASSERT_TRUE(Alive());
        // Compared without tolerance: a paused frame must add nothing at all, not merely very
        // little.
        EXPECT_EQ(Timer(kind), before);
        Time::timeScale = 1.0f;
        Held(1);
        EXPECT_GT(Timer(kind), before);  // and runs on after the pause
        // The next pass needs a freshly loaded scene, because Spawn has cut this one's template
        // list down to a single kind.
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, TheLoudOnesStaySilentWithTheSoundOff) {
    for (Kind kind : {EARTHQUAKE, LIGHTNING, HURRICANE}) {
        SCOPED_TRACE(kind);
        Play(0);
        Spawn(kind);
        ASSERT_TRUE(Alive());
        int playing = 0;
        float loudest = 0.0f;
        // 90 frames are 1.5 s. Rendering one block per frame keeps the sound in step with game
        // time, so a source that started late in that span would still be heard.
        for (int i = 0; i < 90; ++i) {
            Held(1);
            // The bool counts as 0 or 1, so the total is the number of frames with something
            // playing.
            playing += AnySourcePlays();
            loudest = std::max(loudest, HeardLevel());
        }
        EXPECT_EQ(playing, 0) << "frames with a source playing";
        EXPECT_EQ(loudest, 0.0f);
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, EachEndsInTheFrameItsAccumulatedTimeReachesItsLength) {
    struct Case {
        Kind kind;
        int frames;  // at 0.25 s a frame, counting its first frame
    };
    // 0.25 is exact in binary, so sums of it carry no rounding error and the frame count can be
    // compared exactly: 12 frames make 3 s, 16 make 4 s and 4 make 1 s.
    for (Case c : {Case{RAIN, 12}, Case{SNOW, 16}, Case{FOG, 4}}) {
        SCOPED_TRACE(c.kind);
        Play();
        Spawn(c.kind);
        EXPECT_EQ(UntilGone(0.25f), c.frames);
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, RainAndSnowMakeTheBallSlipperyWhileTheirEmitterRunsAndLeaveItNotSlippery) {
    struct Case {
        Kind kind;
        const char* tag;
        // Friction expected while the phenomenon runs, lower than the 0.6 expected after it.
        float during;
        // Both kinds end with emission switched off, but the snow's emitter must also stop playing
        // while the rain's plays on.
        bool stopsEmitter;
    };
    for (Case c : {Case{RAIN, "Rain", 0.4f, false}, Case{SNOW, "Snow", 0.2f, true}}) {
        SCOPED_TRACE(c.tag);
        Play();
        Ball()->MakeBallSnowSlippery();  // whatever surface it had before
        Spawn(c.kind);
        Held(1);
        ParticleSystem* emitter = Emitter(c.tag);
        EXPECT_TRUE(emitter->isEmitting());
        EXPECT_TRUE(emitter->prewarm);
        EXPECT_FLOAT_EQ(Friction(), c.during);
        Held(60);
        EXPECT_GT(emitter->particleCount(), 50);  // it falls over the board
        Ball()->MakeBallNotSlippery();            // something else changes it: put back next frame
        Held(1);
        EXPECT_FLOAT_EQ(Friction(), c.during);
        // Paused: the effect stays and the timer holds.
        Time::timeScale = 0.0f;
        Held(600);
        EXPECT_TRUE(Alive());
        Time::timeScale = 1.0f;
        UntilGone(1.0f / 60);
        EXPECT_FALSE(emitter->emissionEnabled);
        EXPECT_FALSE(emitter->prewarm);
        EXPECT_EQ(emitter->isPlaying(), !c.stopsEmitter);
        // The ball was slippery before the phenomenon began, so 0.6 shows that the end sets the
        // normal surface rather than restoring the earlier one.
        EXPECT_FLOAT_EQ(Friction(), 0.6f);
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, RainOrSnowEndedOnItsFirstFrameLeavesNoEmissionAndANormalBall) {
    for (auto [kind, tag] : {std::pair{RAIN, "Rain"}, std::pair{SNOW, "Snow"}}) {
        SCOPED_TRACE(tag);
        Play();
        // Starts from a slippery ball, so the 0.6 at the end has to come from the phenomenon's own
        // cleanup.
        Ball()->MakeBallRainSlippery();
        Spawn(kind);
        Held(1);  // its first frame
        Fall();
        EXPECT_FALSE(made);
        EXPECT_FALSE(Emitter(tag)->emissionEnabled);
        EXPECT_FLOAT_EQ(Friction(), 0.6f);
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, FogShowsOnlyTheSixLayersThenPutsTheCameraBack) {
    Play();
    Camera* cam = Camera::main(*scene);
    const int fog = LayerMask::NameToLayer("Fog");
    // Must hold before the shift below, since shifting by a negative layer number is undefined.
    ASSERT_GE(fog, 0);
    // Taken before the fog exists; this is the mask that has to come back at the end.
    const std::uint32_t before = cam->cullingMask;
    EXPECT_FALSE(cam->SeesLayer(fog));  // the fog bank is out of sight in normal play
    GameObject* bank = scene->Find("Fog");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->layer, fog);
    ASSERT_NE(bank->GetComponent<SpriteRenderer>(), nullptr);

    Spawn(FOG);
    Held(1);
    // Bits 0, 1, 2, 4 and 5 add up to 55, and the fog's own bit is added by name lookup, so the
    // test does not depend on that layer's number.
    const std::uint32_t six = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << fog);
    EXPECT_EQ(cam->cullingMask, six);
    cam->cullingMask = 0xFFFFFFFFu;  // changed by something else: overwritten next frame
    Held(1);
    EXPECT_EQ(cam->cullingMask, six);
    // A third value, neither the fog's mask nor the original, so the final check passes only if
    // the saved mask is put back.
    cam->cullingMask = 1u;
    UntilGone(1.0f / 60);
    EXPECT_EQ(cam->cullingMask, before);
}

TEST_F(PhenomenaTest, EarthquakeShakesTheBoardWithItsSoundFromThirteenSecondsAndEndsWhereItStarted) {
    // Opened before Play so that the whole run is captured and the count at the end covers all of
    // it.
    LogCapture log;
    Play();
    GameObject* board = Board();
    const glm::vec3 start = board->transform().localPosition();
    Spawn(EARTHQUAKE);
    Held(1);
    auto* quake = Running<EarthQuake>();
    ASSERT_NE(quake, nullptr);
    ASSERT_NE(quake->audio, nullptr);
    EXPECT_TRUE(quake->isShaking);
    // The flag means armed and waiting; it drops as the shaking starts, as the panel test below
    // shows from the other side.
    EXPECT_FALSE(quake->isActivated);
    EXPECT_TRUE(quake->audio->isPlaying());
    EXPECT_NEAR(quake->audio->time(), 13.0f, 0.2f);

    glm::vec3 furthest(0.0f);
    for (int i = 0; i < 350; ++i) {  // to 5.85 s: full volume, shaking within its amount
        Held(1);
        // Keeps the largest offset per axis, because a single frame may catch the board close to
        // its rest position.
        furthest = glm::max(furthest, glm::abs(board->transform().localPosition() - start));
    }
    EXPECT_GT(furthest.x, 0.05f);
    // The 1e-4 allows for float rounding when the start is subtracted. The board may move up to
    // 0.4 in x and 0.2 in y, and not at all in z.
    EXPECT_LE(furthest.x, 0.4f + 1e-4f);
    EXPECT_LE(furthest.y, 0.2f + 1e-4f);
    EXPECT_EQ(furthest.z, 0.0f);
    EXPECT_FLOAT_EQ(quake->audio->volume(), mix::EARTHQUAKE);
    // 1 + 350 + 15 frames are 366, or 6.1 s.
    Held(15);  // past 6.0 s: the fade-out runs
    EXPECT_LT(quake->audio->volume(), mix::EARTHQUAKE);
    EXPECT_FALSE(log.Contains("Disabling phenomenon"));

    UntilGone(1.0f / 60);
    EXPECT_EQ(log.Count("Disabling phenomenon"), 1);
    // Equality holds only if the saved position is written back; undoing the offsets one by one
    // could leave a rounding error.
    EXPECT_EQ(board->transform().localPosition(), start);  // exactly
    EXPECT_FALSE(Creator()->phenomenonText->gameObject()->activeSelf());
}

TEST_F(PhenomenaTest, EarthquakeWaitsForTheInGamePanelAndIsSilentWithSoundOff) {
    Play(0);
    GameObject* panel = scene->Find("GamePanel");
    // The quake was made, but while this panel is hidden its clock stays at 0 for all 30 frames.
    panel->SetActive(false);
    Spawn(EARTHQUAKE);
    Held(30);
    auto* quake = Running<EarthQuake>();
    ASSERT_NE(quake, nullptr);
    EXPECT_TRUE(quake->isActivated);  // armed, changing nothing
    EXPECT_FALSE(quake->isShaking);
    EXPECT_EQ(quake->time, 0.0f);
    panel->SetActive(true);
    Held(1);
    EXPECT_TRUE(quake->isShaking);
    EXPECT_FALSE(quake->audio->isPlaying());
    // With the frame before it, 363 shaking frames or 6.05 s. Time spent waiting for the panel
    // does not count.
    Held(362);  // the fade still starts at 6 s, on the silent source
    EXPECT_LT(quake->audio->volume(), mix::EARTHQUAKE);
}

TEST_F(PhenomenaTest, LightningFlashesEveryEmitterWithThunderFromTheStartForFiveSeconds) {
    LogCapture log;
    Play();
    GameObject* board = Board();
    const glm::vec3 start = board->transform().localPosition();
    Spawn(LIGHTNING);
    Held(1);
    EXPECT_TRUE(log.Contains("Size lightnings: 3"));
    auto* lightning = Running<Lightning>();
    ASSERT_NE(lightning, nullptr);
    ASSERT_EQ(lightning->lightnings.size(), 3u);
    for (auto& e : lightning->lightnings) {
        EXPECT_TRUE(e->isEmitting());
        EXPECT_TRUE(e->prewarm);
    }
    EXPECT_TRUE(lightning->audio->isPlaying());
    EXPECT_LT(lightning->audio->time(), 0.2f);
    EXPECT_EQ(log.StartingWith("Time in lightning: ").size(), 1u);

    // Copied because the list belongs to the component, which is gone by the time the emitters are
    // checked.
    const auto emitters = lightning->lightnings;  // the scene's; the lightning itself goes
    bool moved = false;
    int frames = 0;
    while (Alive() && frames < 100) {
        Held(1, 0.25f);
        ++frames;
        // Remembered across frames, since the board is back at its start once the loop ends.
        moved = moved || board->transform().localPosition() != start;
    }
    EXPECT_EQ(frames, 20);  // 0.25 s frames after the first: the 20th reaches 5 s
    EXPECT_TRUE(moved);
    // Once per running frame. The last frame is the 20th whether the timer or the shake's
    // completion call ends it; only in the first case does that frame write its line.
    const auto times = log.StartingWith("Time in lightning: ");
    ASSERT_GE(times.size(), 20u);
    ASSERT_LE(times.size(), 21u);
    EXPECT_EQ(times[0], "Time in lightning: 0.01666667");
    EXPECT_EQ(times[1], "Time in lightning: 0.2666667");
    // The frame of 1/60 s plus 19 of 0.25 s give 4.76666..., which would round to 4.766667; the
    // expected last digit carries the error of adding frame by frame.
    EXPECT_EQ(times[19], "Time in lightning: 4.766666");
    EXPECT_EQ(log.Count("Disabling lightning"), 1);
    for (auto& e : emitters) {
        EXPECT_FALSE(e->emissionEnabled);
        EXPECT_FALSE(e->isPlaying());
    }
    EXPECT_EQ(board->transform().localPosition(), start);
}

TEST_F(PhenomenaTest, AFallEndsEarthquakeAndLightningAtOnceWithTheBoardBackInPlace) {
    struct Case {
        Kind kind;
        const char* line;
    };
    for (Case c : {Case{EARTHQUAKE, "Disabling phenomenon"}, Case{LIGHTNING, "Disabling lightning"}}) {
        SCOPED_TRACE(c.line);
        // Made anew in each pass, so the count of one is for this kind alone.
        LogCapture log;
        Play();
        GameObject* board = Board();
        const glm::vec3 start = board->transform().localPosition();
        Spawn(c.kind);
        // 40 frames are about 0.67 s, well inside both shakes, so it is the fall and not the timer
        // that ends them.
        Held(40);
        Fall();
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_FALSE(made);
        EXPECT_EQ(board->transform().localPosition(), start);
        for (GameObject* o : scene->FindGameObjectsWithTag("Lightning"))
            EXPECT_FALSE(o->GetComponent<ParticleSystem>()->isEmitting());
        Tap("ContinueButton");
        // A second of resumed play: a shake that had outlived its phenomenon would move the board
        // again here.
        Held(60);
        EXPECT_EQ(board->transform().localPosition(), start);
        SceneManager::Unload();
    }
}

TEST_F(PhenomenaTest, HurricaneTurnsTheWindToAStormWithARedLabelForFiveSeconds) {
    LogCapture log;
    Play();
    auto* wind = Get<WindController>("Ball");
    Text* label = scene->FindWithTag("Wind")->GetComponent<Text>();
    // A colour that is neither red nor white, so the white at the end is shown to be set, not
    // restored.
    label->color = {0.2f, 0.9f, 0.2f, 1.0f};  // whatever it was before
    Spawn(HURRICANE);
    Held(1);
    auto* storm = Running<Hurricane>();
    ASSERT_NE(storm, nullptr);
    EXPECT_TRUE(wind->isHurricaneActive);
    EXPECT_EQ(label->color, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(storm->audio->isPlaying());
    EXPECT_NEAR(storm->audio->time(), 11.0f, 0.2f);
    EXPECT_EQ(log.StartingWith("Hurricane time: "), std::vector<std::string>{"Hurricane time: 0"});
    // It drives the season rain and snow.
    ASSERT_TRUE(storm->rain);
    ASSERT_TRUE(storm->snow);
    EXPECT_FLOAT_EQ(storm->rain->gravityModifier, 3.5f);
    EXPECT_FLOAT_EQ(storm->snow->speedModifier, 3.0f);
    EXPECT_EQ(storm->snow->velocityOverLifetime, glm::vec3(-20, -5, 0));
    EXPECT_EQ(storm->snow->velocityOverLifetimeMax, glm::vec3(20, -20, 0));

    // With the first frame, 231 frames or 3.85 s; the 15 that follow bring it to 4.1 s.
    Held(230);  // 3.85 s: full volume
    EXPECT_FLOAT_EQ(storm->audio->volume(), mix::HURRICANE);
    Held(15);  // past 4 s: fading
    EXPECT_LT(storm->audio->volume(), mix::HURRICANE);
    EXPECT_TRUE(wind->isHurricaneActive);
    // Taken while the storm still exists, because the storm pointer must not be used after
    // UntilGone. The emitters belong to the scene and outlive it.
    const Ref<ParticleSystem> rain = storm->rain, snow = storm->snow;
    UntilGone(1.0f / 60);
    EXPECT_FALSE(wind->isHurricaneActive);
    EXPECT_EQ(label->color, glm::vec4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(rain->gravityModifier, 2.0f);
    EXPECT_FLOAT_EQ(snow->speedModifier, 1.0f);
    EXPECT_EQ(snow->velocityOverLifetime, glm::vec3(-1, -2, 0));
    EXPECT_EQ(snow->velocityOverLifetimeMax, glm::vec3(1, -10, 0));
    // Still the single line from the first frame, unlike the lightning, which logs as it runs.
    EXPECT_EQ(log.StartingWith("Hurricane time: ").size(), 1u);
}

TEST_F(PhenomenaTest, AFallEndsTheHurricaneAtOnce) {
    Play(0);
    auto* wind = Get<WindController>("Ball");
    Spawn(HURRICANE);
    Held(30);
    auto* storm = Running<Hurricane>();
    ASSERT_NE(storm, nullptr);
    EXPECT_FALSE(storm->audio->isPlaying());  // sound off
    // Shown by hand so that finding it hidden after the fall proves that the end hides it.
    Creator()->phenomenonText->gameObject()->SetActive(true);
    Fall();
    EXPECT_FALSE(made);
    EXPECT_FALSE(wind->isHurricaneActive);
    EXPECT_EQ(scene->FindWithTag("Wind"), nullptr);  // on the hidden in-game panel
    // Looked up by name, which still reaches the label on the hidden panel where the tag search
    // returns null.
    EXPECT_EQ(Get<Text>("WindSizeText")->color, glm::vec4(1, 1, 1, 1));
    EXPECT_FALSE(Creator()->phenomenonText->gameObject()->activeSelf());
}

TEST_F(PhenomenaTest, OnlyRainSnowAndFogTakeAPicture) {
    Play();
    // Relies on Kind following the scene's template order, with the three that take a picture
    // first. It needs the full list, so Spawn must not have run.
    for (int kind = RAIN; kind <= HURRICANE; ++kind) {
        GameObject* o = scene->Instantiate(Creator()->phenomenonTemplates.at(static_cast<std::size_t>(kind)));
        // Asks for the base type, so one lookup serves all six kinds.
        auto* p = o->GetComponent<Phenomenon>();
        if (kind <= FOG)
            EXPECT_NO_THROW(p->SetPhenomenonImage(nullptr)) << kind;
        else
            EXPECT_THROW(p->SetPhenomenonImage(nullptr), NotImplementedError) << kind;
        scene->Destroy(o);
    }
}

TEST(WeatherSounds, TheQuakeAndStormClipsLastPastWhereTheGameSeeksPlusTheirLength) {
    // No scene is loaded in this test, so the asset folder has to be set by hand before the clips
    // are read.
    Resources::SetRoot(TILT_ASSET_DIR);
    auto quake = Resources::LoadClip("earthquake");
    auto storm = Resources::LoadClip("hurricane");
    ASSERT_TRUE(quake);
    ASSERT_TRUE(storm);
    // Playback starts at SOUND_START, not at zero. A clip shorter than that plus the phenomenon's
    // length would run out while the board still shakes.
    EXPECT_GE(quake->length(), EarthQuake::SOUND_START + EarthQuake::EARTHQUAKE_TIME);
    EXPECT_GE(storm->length(), Hurricane::SOUND_START + Hurricane::TIME_LIMIT);
}

}  // namespace
