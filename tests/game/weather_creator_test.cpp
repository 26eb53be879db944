// The phenomenon spawner: the pool that widens with the level, the 6 to 10 s of play between
// phenomena, the countdown that holds while off, paused or while a phenomenon runs, and the end
// of the running phenomenon at a fall.
#include "GameSceneFixture.h"

#include <set>

#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/BallController.h"
#include "game/environment/LevelDeterminer.h"
#include "game/weather/Phenomenon.h"
#include "game/weather/PhenomenonCreator.h"
#include "game/weather/Rain.h"

using namespace engine;
using namespace game;

namespace {

TEST(PhenomenonPool, GrowsFromTheFrontOfTheListWithTheLevel) {
    struct Case {
        int level, count, pool;
    };
    const Case cases[] = {{0, 6, 3},  {9, 6, 3},  {10, 6, 4}, {19, 6, 4}, {20, 6, 5},
                          {29, 6, 5}, {30, 6, 6}, {75, 6, 6}, {0, 1, 0},  {30, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PhenomenonCreator::PoolSize(c.level, c.count), c.pool) << "level " << c.level << " of " << c.count;
}

// A creator in a bare scene whose templates make objects named after their place in the list.
class PickTest : public ::testing::Test {
protected:
    Scene scene{"Picks"};
    PhenomenonCreator* creator = nullptr;
    LevelDeterminer* levels = nullptr;

    void SetUp() override {
        GameObject* lv = scene.CreateGameObject("LevelDeterminer");
        levels = lv->AddComponent<LevelDeterminer>();
        creator = scene.CreateGameObject("PhenomenonCreator")->AddComponent<PhenomenonCreator>();
        creator->levelDeterminer = lv->ref();
    }
    void Templates(int n) {
        creator->phenomenonTemplates.clear();
        for (int i = 0; i < n; ++i)
            creator->phenomenonTemplates.push_back(
                [i](Scene& s) { return s.CreateGameObject("kind" + std::to_string(i)); });
    }
    std::set<std::string> Picks(int level) {
        levels->level = level;
        std::set<std::string> seen;
        for (int i = 0; i < 400; ++i) seen.insert(creator->GetPhenomenon()(scene)->name);
        return seen;
    }
};

TEST_F(PickTest, LowLevelsDrawOnlyAmongTheFirstTemplates) {
    Templates(6);
    EXPECT_EQ(Picks(9), (std::set<std::string>{"kind0", "kind1", "kind2"}));
    EXPECT_EQ(Picks(10), (std::set<std::string>{"kind0", "kind1", "kind2", "kind3"}));
    EXPECT_EQ(Picks(29), (std::set<std::string>{"kind0", "kind1", "kind2", "kind3", "kind4"}));
    EXPECT_EQ(Picks(30), (std::set<std::string>{"kind0", "kind1", "kind2", "kind3", "kind4", "kind5"}));
}

TEST_F(PickTest, ASingleTemplateIsChosenAtEveryLevelAndAnEmptyListGivesNothing) {
    Templates(1);
    for (int level : {0, 15, 40}) EXPECT_EQ(Picks(level), std::set<std::string>{"kind0"});
    Templates(0);
    EXPECT_FALSE(creator->GetPhenomenon());
}

TEST_F(PickTest, DelaysAreDrawnFromSixToTen) {
    for (int i = 0; i < 500; ++i) {
        const double d = creator->GenerateRandomNumber(PhenomenonCreator::MIN_TIME_NEW_PHENOMENON,
                                                       PhenomenonCreator::MAX_TIME_NEW_PHENOMENON);
        EXPECT_GE(d, 6.0);
        EXPECT_LT(d, 10.0);
    }
}

// The real "Game" scene in play, the ball held on the board so it cannot fall by accident.
class SpawnerTest : public GameSceneTest {
protected:
    PhenomenonCreator* Creator() { return Get<PhenomenonCreator>("PhenomenonCreator"); }
    void Play() {
        Load();
        Frames(2);
        Tap("TapToPlayButton");
    }
    void Held(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            if (GameObject* b = scene->Find("Ball")) {
                b->transform().SetPosition({0.0f, 1.2f, 0.0f});
                if (auto* rb = b->GetComponent<Rigidbody>()) rb->SetVelocity(glm::vec3(0.0f));
            }
            Frames(1, dt);
        }
    }
    bool Running() { return Creator()->activePhenomenon && !Creator()->activePhenomenon->IsDestroyed(); }
    // Play time, in steps of dt, until a new phenomenon object exists.
    float TimeToNext(float dt, float limit = 20.0f) {
        float t = 0.0f;
        while (!Running() && t < limit) {
            Held(1, dt);
            t += dt;
        }
        return t;
    }
};

TEST_F(SpawnerTest, OnItsFirstFrameTheCreatorIsOffWithAFreshDelayAndTheLabelHidden) {
    Load();
    Frames(2);
    PhenomenonCreator* c = Creator();
    EXPECT_FALSE(c->isCreativeActive);
    EXPECT_FALSE(c->isAnyPhenomenonActive);
    EXPECT_GE(c->nextPhenomenonGeneratedAfter, 6.0);
    EXPECT_LT(c->nextPhenomenonGeneratedAfter, 10.0);
    ASSERT_TRUE(c->phenomenonText);
    EXPECT_FALSE(c->phenomenonText->gameObject()->activeSelf());
    ASSERT_EQ(c->phenomenonTemplates.size(), 6u);
    for (const char* tag : {"Rain", "Snow", "Lightning"})
        for (GameObject* o : scene->FindGameObjectsWithTag(tag)) {
            EXPECT_FALSE(o->GetComponent<ParticleSystem>()->emissionEnabled) << o->name;
            EXPECT_FALSE(o->GetComponent<ParticleSystem>()->isPlaying()) << o->name;
        }
}

TEST_F(SpawnerTest, TheFirstPhenomenonComesAfterTheDrawnDelayOfPlay) {
    Play();
    const double delay = Creator()->nextPhenomenonGeneratedAfter;
    const float t = TimeToNext(0.25f);
    // The start comes in the first frame in which the delay has gone strictly below zero.
    EXPECT_GT(t, delay);
    EXPECT_LE(t, delay + 0.25);
    EXPECT_TRUE(Creator()->isAnyPhenomenonActive);
    ASSERT_NE(Creator()->activePhenomenon->GetComponent<Phenomenon>(), nullptr);
    // The next delay is drawn at the start.
    EXPECT_GE(Creator()->nextPhenomenonGeneratedAfter, 6.0);
    EXPECT_LT(Creator()->nextPhenomenonGeneratedAfter, 10.0);
}

TEST_F(SpawnerTest, ADelayOfExactlyZeroStartsNothing) {
    Play();
    Creator()->nextPhenomenonGeneratedAfter = 0.5;
    Held(2, 0.25f);
    EXPECT_EQ(Creator()->nextPhenomenonGeneratedAfter, 0.0);
    EXPECT_FALSE(Running());
    Held(1, 0.25f);
    EXPECT_TRUE(Running());
}

TEST_F(SpawnerTest, TheDelayHoldsWhileOffPausedOrWhileAPhenomenonRuns) {
    Play();
    Creator()->nextPhenomenonGeneratedAfter = 3.0;
    Creator()->isCreativeActive = false;
    Held(30);
    EXPECT_EQ(Creator()->nextPhenomenonGeneratedAfter, 3.0);
    Creator()->isCreativeActive = true;
    Time::timeScale = 0.0f;
    Held(30);
    EXPECT_EQ(Creator()->nextPhenomenonGeneratedAfter, 3.0);
    Time::timeScale = 1.0f;
    Creator()->nextPhenomenonGeneratedAfter = 0.1;
    TimeToNext(0.25f);
    const double next = Creator()->nextPhenomenonGeneratedAfter;
    Held(2, 0.25f);  // every phenomenon lasts at least a second
    ASSERT_TRUE(Running());
    EXPECT_EQ(Creator()->nextPhenomenonGeneratedAfter, next);
}

TEST_F(SpawnerTest, ConsecutivePhenomenaAreSixToTenSecondsOfPlayApart) {
    Play();
    for (int round = 0; round < 3; ++round) {
        TimeToNext(0.25f);
        ASSERT_TRUE(Running());
        while (Running()) Held(1, 0.25f);  // level 0: rain, snow or fog, each a few seconds
        Held(1, 0.25f);                    // the creator notices the end
        const float gap = TimeToNext(0.25f);
        EXPECT_GE(gap, 6.0f) << "round " << round;
        EXPECT_LE(gap, 10.25f) << "round " << round;
    }
}

TEST_F(SpawnerTest, AFallEndsTheRunningPhenomenonAndAContinueCountsTheDelayAgain) {
    Play();
    Creator()->phenomenonTemplates.resize(1);  // rain only
    Creator()->nextPhenomenonGeneratedAfter = 0.0;
    Held(3);
    ASSERT_TRUE(Running());
    auto* rain = scene->FindWithTag("Rain")->GetComponent<ParticleSystem>();
    EXPECT_TRUE(rain->isEmitting());
    const double delay = Creator()->nextPhenomenonGeneratedAfter;

    scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
    Frames(1);
    EXPECT_TRUE(Active("ContinueGamePanel"));
    EXPECT_FALSE(Creator()->isCreativeActive);
    EXPECT_FALSE(Creator()->activePhenomenon);  // destroyed at the end of that frame
    EXPECT_FALSE(rain->emissionEnabled);
    EXPECT_FLOAT_EQ(Get<BallController>("Ball")->bouncyMaterial->dynamicFriction, 0.6f);
    Frames(30);
    EXPECT_EQ(Creator()->nextPhenomenonGeneratedAfter, delay);

    Tap("ContinueButton");
    EXPECT_TRUE(Creator()->isCreativeActive);
    const float t = TimeToNext(0.25f);
    EXPECT_GT(t, delay);
    EXPECT_LE(t, delay + 0.5);  // one frame to notice the end, then the countdown
}

}  // namespace
