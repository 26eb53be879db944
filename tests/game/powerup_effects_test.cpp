// What each power-up does in the real "Game" scene once collected: the score kinds (+500 once,
// doubled and halved rate, the score colour), the ball, the platform, the wind and the night,
// and that everything is put back at the end of the effect or when the ball falls.
#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/powerups/PlatformHelpers.h"

using namespace engine;
using namespace game;

namespace {

const glm::vec4 kWhiteText{1, 1, 1, 1}, kGreenText{0, 1, 0, 1}, kRedText{1, 0, 0, 1};

class PowerupEffectsTest : public GameSceneTest {
protected:
    bool keepBallUp = true;
    ScoringSystem* scoring = nullptr;
    Text* scoreText = nullptr;
    GameObject* ball = nullptr;

    void Play() {
        Load();
        Frames(1);
        Tap("TapToPlayButton");
        scoring = Get<ScoringSystem>("ScoringSystem");
        scoreText = Get<Text>("ScoreText");
        ball = scene->Find("Ball");
        Creator()->isCreatorActive = false;  // the tests bring their own power-ups
    }
    GameHelperCreator* Creator() { return Get<GameHelperCreator>("GameHelperCreator"); }
    void Step(bool pointerDown = false, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            if (keepBallUp) {
                ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
                ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
            }
            Input::SetPointer(pointerDown, {270.0f, 620.0f});
            Engine::RunFrame(1.0f / 60);
            scene = SceneManager::Active();
        }
    }
    // A power-up of the named kind, made as the spawner makes one, shown up at depth 20.
    GameObjectRef Spawn(const std::string& kind, GameObject* platform = nullptr) {
        Scene scratch("scratch");
        for (const Template& t : Creator()->gameHelperTemplates)
            if (GameObject* o = t(scratch); o && o->name == kind) {
                GameObject* made = scene->Instantiate(t);
                made->GetComponent<AbstractGameHelper>()->SetPlatform(
                    platform ? platform->ref() : Creator()->activePlatform);
                Step();
                return made->ref();
            }
        ADD_FAILURE() << "no template " << kind;
        return {};
    }
    static bool Acting(const GameObjectRef& h) { return h && h->GetComponent<AbstractGameHelper>()->IsHelperActive(); }
    int Count() { return PlayerPrefs::GetInt(GameConstants::GAME_HELPER_COUNT, 0); }
    GameObject* Platform(const std::string& name) {
        for (auto& o : scene->objects())
            if (o->name == name && o->GetComponent<PlatformController>()) return o.get();
        return nullptr;
    }
};

// The smaller ball collides with the size it is drawn at: it rests on the board, no gap under it.
TEST_F(PowerupEffectsTest, TheSmallerBallRestsOnTheBoardAtItsDrawnSize) {
    struct Case {
        int level;
        float top;  // world height of the board's top
    } cases[] = {{0, 0.5f}, {6, 0.297f}, {12, -0.057f}, {18, 0.1f}, {24, 0.1f}};
    keepBallUp = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.level * 1000);
        Play();
        ball->GetComponent<WindController>()->isWindDisabled = true;
        auto settle = [&](bool pointerDown, int frames) {
            for (int i = 0; i < frames; ++i) {  // held over the middle, free to fall onto the board
                glm::vec3 p = ball->transform().position();
                ball->transform().SetPosition({0.0f, p.y, 0.0f});
                auto* body = ball->GetComponent<Rigidbody>();
                body->SetVelocity({0.0f, std::min(body->velocity().y, 0.0f), 0.0f});
                Step(pointerDown);
            }
        };
        settle(false, 120);
        const float normal = ball->transform().position().y;
        EXPECT_NEAR(normal, c.top + 0.5f, 0.02f);
        GameObjectRef h = Spawn("SmallerBallMaker");
        settle(true, 2);
        settle(false, 90);
        ASSERT_TRUE(Acting(h));
        EXPECT_NEAR(ball->transform().localScale().y, 0.75f, 1e-5f);
        EXPECT_NEAR(ball->transform().position().y, c.top + 0.375f, 0.02f) << "a gap under the drawn ball";
        settle(false, 5 * 60);
        EXPECT_FALSE(h);
        EXPECT_NEAR(ball->transform().position().y, normal, 0.02f);
        SceneManager::Unload();
    }
}

TEST_F(PowerupEffectsTest, OnePressCollectsEveryPowerupThereAndThePlus500PaysOnce) {
    Play();
    GameObjectRef plus = Spawn("Plus500Helper");
    GameObjectRef doubler = Spawn("DoubleScorerHelper");
    GameObjectRef calm = Spawn("NoWind");
    // One made by the spawner in the frame of the press does not see it.
    Creator()->isCreatorActive = true;
    Creator()->gameHelperTemplates.resize(1);  // Plus500Helper comes first
    Creator()->nextHelperGeneratedAfter = 0.001;
    int before = scoring->score;
    Step(true);
    GameObjectRef late = Creator()->activeHelper;
    Creator()->isCreatorActive = false;
    ASSERT_TRUE(late);
    for (const GameObjectRef& h : {plus, doubler, calm}) {
        EXPECT_TRUE(Acting(h)) << h->name;
        EXPECT_EQ(h->GetComponent<SpriteRenderer>()->color.a, 0.0f) << h->name << " turns invisible";
    }
    EXPECT_FALSE(Acting(late));
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(scoreText->color, kGreenText);
    Step(false);
    EXPECT_GE(scoring->score, before + 500);
    EXPECT_LT(scoring->score, before + 510);
    // Pressing again while they act only counts.
    Step(false, 20);
    int mid = scoring->score;
    Step(true);
    Step(false);
    EXPECT_EQ(Count(), 3 + 3 + 1);  // the late +500 is collected by this press
    Step(false);
    EXPECT_GE(scoring->score, mid + 500);   // the late one's own bonus
    EXPECT_LT(scoring->score, mid + 520);   // and nothing more from the first
    Step(false, 2 * 60);
    EXPECT_FALSE(plus) << "+500 lasts 2 seconds";
    EXPECT_TRUE(Acting(doubler));
    EXPECT_EQ(scoreText->color, kGreenText);
    EXPECT_EQ(scoring->add, 0);
    Step(false, 3 * 60);
    EXPECT_FALSE(doubler);
    EXPECT_FALSE(calm);
    EXPECT_FLOAT_EQ(scoring->multiplier, 1.0f);
    EXPECT_EQ(scoreText->color, kWhiteText);
}

TEST_F(PowerupEffectsTest, TheCollectedCountStopsAtTheLargestNumber) {
    Play();
    PlayerPrefs::SetInt(GameConstants::GAME_HELPER_COUNT, std::numeric_limits<int>::max());
    GameObjectRef h = Spawn("DoubleScorerHelper");
    Step(false, 2);
    Step(true);
    EXPECT_TRUE(Acting(h));
    EXPECT_EQ(Count(), std::numeric_limits<int>::max());  // not wrapped to a negative count
    SceneManager::Unload();
}

TEST_F(PowerupEffectsTest, ScoreRateAndColourWhileAScorePowerupActs) {
    struct Case {
        const char* kind;
        bool byHolding;
        int perFrame;
        glm::vec4 colour;
        int counted;
        int lastsFrames;  // at 60 frames a second, counting the frame it is collected in
    } cases[] = {
        {"DoubleScorerHelper", false, 3, kGreenText, 1, 5 * 60},
        {"HalfScorerHelper", true, 0, kRedText, 0, 5 * 60},  // a finger left on the screen collects it
        {"Plus500Helper", false, 1, kGreenText, 1, 2 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Play();
        int count = Count();
        GameObjectRef h = Spawn(c.kind);
        int s0 = scoring->score;
        Step(false, 10);
        EXPECT_EQ(scoring->score, s0 + 10) << "one point a frame at 60 per second";
        const int held = c.byHolding ? 60 : 1;
        Step(true, held);  // collected in the first of these frames
        EXPECT_TRUE(Acting(h));
        EXPECT_EQ(scoreText->color, c.colour);
        Step(false, 2);
        int s1 = scoring->score;
        Step(false, 60);
        EXPECT_EQ(scoring->score, s1 + 60 * c.perFrame);
        EXPECT_EQ(Count(), count + c.counted);
        // Still acting a few frames before its time is up, gone a few frames after.
        int acted = held + 2 + 60;
        Step(false, c.lastsFrames - 3 - acted);
        EXPECT_TRUE(Acting(h)) << "just before the end";
        EXPECT_EQ(scoreText->color, c.colour);
        Step(false, 6);
        EXPECT_FALSE(h) << "just after the end";
        EXPECT_FLOAT_EQ(scoring->multiplier, 1.0f);
        EXPECT_EQ(scoreText->color, kWhiteText);
        int s2 = scoring->score;
        Step(false, 10);
        EXPECT_EQ(scoring->score, s2 + 10);
        SceneManager::Unload();
    }
}

TEST_F(PowerupEffectsTest, BallAndPlatformPowerupsChangeAndPutBackTheirSizesAndMass) {
    struct Case {
        const char* kind;
        const char* platform;  // the board it is handed, or "Ball"
        glm::vec3 before, during;
        bool byHolding;
        bool logsDeactivate;
        bool counted;  // adds one to the collected power-ups
    } cases[] = {
        {"SmallerBallMaker", "Ball", {1, 1, 1}, {0.75f, 0.75f, 1}, true, true, false},
        {"PlatformWidener", "2d_1", {4, 0.35f, 1}, {4, 0.385f, 1}, false, true, true},
        {"PlatformWidener", "2d_2", {4, 2, 1}, {4.4f, 2, 1}, false, true, true},
        {"PlatformWidener", "2d_3", {4, 2, 1}, {4, 2, 1.1f}, false, true, true},
        {"PlatformWidener", "Cube", {4, 0.2f, 4}, {4.4f, 0.2f, 4.4f}, false, true, true},
        {"PlatformNarrower", "2d_1", {4, 0.35f, 1}, {3.6f, 0.35f, 1}, true, false, false},
        {"PlatformNarrower", "Cube", {4, 0.2f, 4}, {3.6f, 0.2f, 4}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " on " + c.platform);
        Play();
        LogCapture log;
        bool onBall = std::string(c.platform) == "Ball";
        GameObject* target = onBall ? ball : Platform(c.platform);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->transform().localScale(), c.before);
        const int count = Count();
        GameObjectRef h = Spawn(c.kind, onBall ? nullptr : target);
        Step(true, c.byHolding ? 30 : 1);
        Step(false, 30);
        ASSERT_TRUE(Acting(h));
        EXPECT_EQ(Count(), count + (c.counted ? 1 : 0));
        glm::vec3 s = target->transform().localScale();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.during[i], 1e-5f) << "axis " << i;
        Step(false, 5 * 60);
        EXPECT_FALSE(h);
        EXPECT_EQ(target->transform().localScale(), c.before);
        EXPECT_EQ(log.Count("Deactivate"), c.logsDeactivate ? 1 : 0);
        SceneManager::Unload();
    }
}

TEST_F(PowerupEffectsTest, HeavyBallWeighsFiftyStandsStillWhilePausedAndEndsAtFive) {
    Play();
    auto* body = ball->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(body->mass, 5.0f);
    body->mass = 7.0f;
    GameObjectRef h = Spawn("HeavyBall");
    Step(true);
    EXPECT_FLOAT_EQ(body->mass, 50.0f);
    EXPECT_EQ(Count(), 1);
    Time::timeScale = 0.0f;  // paused: the effect time stands still
    Step(false, 6 * 60);
    EXPECT_TRUE(Acting(h));
    Time::timeScale = 1.0f;
    Step(false, 5 * 60);
    EXPECT_FALSE(h);
    EXPECT_FLOAT_EQ(body->mass, 5.0f);
}

// The wind reads the switch when it is rebuilt: the calm comes with the first rebuild after the
// collection and lasts until the first rebuild after the end.
TEST_F(PowerupEffectsTest, NoWindCalmsFromTheNextRebuildUntilTheFirstRebuildAfterTheEnd) {
    Play();
    auto* wind = ball->GetComponent<WindController>();
    auto* push = ball->GetComponent<ConstantForce>();
    ASSERT_NE(glm::length(wind->currentWindSize), 0.0f);
    GameObjectRef h = Spawn("NoWind");
    Step(true);
    EXPECT_TRUE(wind->isWindDisabled);
    int rebuildsWhileActing = 0;
    double lastTime = wind->time;
    while (h) {
        Step();
        bool rebuilt = wind->time < lastTime;
        lastTime = wind->time;
        if (h && rebuilt) ++rebuildsWhileActing;
        if (rebuildsWhileActing > 0) {
            EXPECT_EQ(wind->currentWindSize, glm::vec3(0.0f));
            EXPECT_EQ(push->force, glm::vec3(0.0f));
        }
    }
    EXPECT_GE(rebuildsWhileActing, 1);
    EXPECT_FALSE(wind->isWindDisabled);
    EXPECT_EQ(wind->currentWindSize, glm::vec3(0.0f)) << "still calm until the wind is rebuilt";
    for (int i = 0; i < 6 * 60 && wind->time >= lastTime; ++i) {
        lastTime = wind->time;
        Step();
    }
    EXPECT_NE(wind->currentWindSize, glm::vec3(0.0f)) << "the next rebuild brings the wind back";
}

TEST_F(PowerupEffectsTest, NightShowsTheNightSkyAndDimsTheLightThenPutsBackWhatItFound) {
    Play();
    auto* background = Get<Image>("Background");
    auto* light = Get<Light>("Directional Light");
    light->intensity = 0.8f;
    auto day = background->sprite;
    GameObjectRef h = Spawn("NightTimeHelper");
    Step(true);
    ASSERT_NE(background->sprite, nullptr);
    EXPECT_EQ(background->sprite->name, "night_background");
    EXPECT_EQ(background->sprite->width, 540);
    EXPECT_EQ(background->sprite->height, 960);
    EXPECT_FLOAT_EQ(light->intensity, 0.5f);
    background->sprite = day;  // another part changes the picture meanwhile: night covers it again
    Step();
    EXPECT_EQ(background->sprite->name, "night_background");
    Step(false, 5 * 60);
    EXPECT_FALSE(h);
    EXPECT_EQ(background->sprite, day);
    EXPECT_FLOAT_EQ(light->intensity, 0.8f);
}

// A second power-up of the same sort showing up while the first acts must not take the changed
// look for the normal one, or the ball, board or sky would stay changed once both have ended.
TEST_F(PowerupEffectsTest, OverlappingPowerupsLeaveTheOriginalLookBehind) {
    Play();
    GameObject* board = Platform("2d_2");
    auto* light = Get<Light>("Directional Light");
    float intensity = light->intensity;
    auto day = Get<Image>("Background")->sprite;
    GameObjectRef first[] = {Spawn("SmallerBallMaker"), Spawn("PlatformNarrower", board), Spawn("NightTimeHelper")};
    Step(true);
    Step(false, 3 * 60);
    for (auto& h : first) ASSERT_TRUE(Acting(h));
    GameObjectRef second[] = {Spawn("SmallerBallMaker"), Spawn("PlatformWidener", board), Spawn("NightTimeHelper")};
    Step(false, 2 * 60 + 10);
    for (auto& h : first) EXPECT_FALSE(h);
    Step(true);  // the second ones act
    EXPECT_NEAR(ball->transform().localScale().x, 0.75f, 1e-5f);
    EXPECT_NEAR(board->transform().localScale().x, 4.4f, 1e-5f);
    Step(false, 5 * 60 + 10);
    for (auto& h : second) EXPECT_FALSE(h);
    EXPECT_EQ(ball->transform().localScale(), glm::vec3(1, 1, 1));
    EXPECT_EQ(board->transform().localScale(), glm::vec3(4, 2, 1));
    EXPECT_EQ(Get<Image>("Background")->sprite, day);
    EXPECT_FLOAT_EQ(light->intensity, intensity);
}

// When the ball falls, the newest power-up is undone at once and removed.
TEST_F(PowerupEffectsTest, AFallPutsBackWhatTheNewestPowerupChanged) {
    const char* kinds[] = {"Plus500Helper", "DoubleScorerHelper", "HalfScorerHelper", "HeavyBall", "SmallerBallMaker",
                           "PlatformWidener", "PlatformNarrower", "NoWind", "NightTimeHelper"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        Play();
        keepBallUp = true;
        GameObject* board = Creator()->activePlatform.get();
        ASSERT_NE(board, nullptr);
        glm::vec3 boardScale = board->transform().localScale();
        auto* light = Get<Light>("Directional Light");
        auto day = Get<Image>("Background")->sprite;
        GameHelperCreator* c = Creator();
        Scene scratch("scratch");
        std::erase_if(c->gameHelperTemplates, [&](const Template& t) { return t(scratch)->name != kind; });
        ASSERT_EQ(c->gameHelperTemplates.size(), 1u);
        c->isCreatorActive = true;
        c->nextHelperGeneratedAfter = 0.001;
        Step();
        GameObjectRef h = c->activeHelper;
        ASSERT_TRUE(h);
        Step(true, 2);
        Step(false, 30);
        ASSERT_TRUE(Acting(h));
        keepBallUp = false;
        ball->transform().SetPosition({0.0f, -20.0f, 0.0f});
        Step();
        EXPECT_FALSE(h);
        EXPECT_TRUE(Active("ContinueGamePanel"));
        EXPECT_FLOAT_EQ(scoring->multiplier, 1.0f);
        EXPECT_EQ(scoring->add, 0);
        EXPECT_EQ(scoreText->color, kWhiteText);
        EXPECT_FLOAT_EQ(ball->GetComponent<Rigidbody>()->mass, 5.0f);
        EXPECT_EQ(ball->transform().localScale(), glm::vec3(1, 1, 1));
        EXPECT_EQ(board->transform().localScale(), boardScale);
        EXPECT_FALSE(ball->GetComponent<WindController>()->isWindDisabled);
        EXPECT_EQ(Get<Image>("Background")->sprite, day);
        EXPECT_FLOAT_EQ(light->intensity, 1.0f);
        SceneManager::Unload();
    }
}

}  // namespace
