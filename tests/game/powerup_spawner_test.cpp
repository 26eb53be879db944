// The power-up spawner in the real "Game" scene: arrivals 7 to 15 seconds of counting play apart,
// the flight from depth 20 past depth 5, holding back while the newest acts, the fall, the tray.
#include <algorithm>
#include <set>

#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/powerups/ScoreHelpers.h"

using namespace engine;
using namespace game;

namespace {

class PowerupSpawnerTest : public GameSceneTest {
protected:
    bool keepBallUp = true;

    void Play() {
        Load();
        Frames(1);
        Tap("TapToPlayButton");
    }
    GameHelperCreator* Creator() { return Get<GameHelperCreator>("GameHelperCreator"); }
    // One frame at 60 per second, the pointer down or up in the middle of the screen (no button
    // there), the ball held above the board unless the test lets it fall.
    void Step(bool pointerDown = false, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            if (keepBallUp)
                if (GameObject* ball = scene->Find("Ball")) {
                    ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
                    if (auto* rb = ball->GetComponent<Rigidbody>()) rb->SetVelocity({0, 0, 0});
                }
            Input::SetPointer(pointerDown, {270.0f, 620.0f});
            Engine::RunFrame(1.0f / 60);
            scene = SceneManager::Active();
        }
    }
    std::vector<GameObject*> Helpers() {
        std::vector<GameObject*> out;
        for (auto& o : scene->objects())
            if (!o->IsDestroyed() && o->GetComponent<AbstractGameHelper>()) out.push_back(o.get());
        return out;
    }
    // The scene's template of the named kind.
    Template KindTemplate(const std::string& name) {
        Scene scratch("scratch");
        for (const Template& t : Creator()->gameHelperTemplates)
            if (GameObject* o = t(scratch); o && o->name == name) return t;
        ADD_FAILURE() << "no template " << name;
        return {};
    }
    int Count() { return PlayerPrefs::GetInt(GameConstants::GAME_HELPER_COUNT, 0); }
};

TEST_F(PowerupSpawnerTest, TemplatesAreOnePerKindEachAPictureThatFlies) {
    Load();
    std::set<std::string> names;
    Scene scratch("scratch");
    for (const Template& t : Creator()->gameHelperTemplates) {
        GameObject* o = t(scratch);
        ASSERT_NE(o, nullptr);
        names.insert(o->name);
        EXPECT_NE(o->GetComponent<AbstractGameHelper>(), nullptr) << o->name;
        auto* look = o->GetComponent<SpriteRenderer>();
        ASSERT_NE(look, nullptr) << o->name;
        EXPECT_TRUE(look->sprite && look->sprite->Valid()) << o->name << " has no picture";
    }
    EXPECT_EQ(names, (std::set<std::string>{"Plus500Helper", "DoubleScorerHelper", "HalfScorerHelper", "HeavyBall",
                                            "SmallerBallMaker", "PlatformWidener", "PlatformNarrower", "NoWind",
                                            "NightTimeHelper"}));
    EXPECT_EQ(Creator()->gameHelperTemplates.size(), 9u);
}

// A long game without a single press: every power-up flies from depth 20 and is gone once past
// depth 5 without a trace, and they come 7 to 15 seconds of counting play apart.
TEST_F(PowerupSpawnerTest, LongGameBringsPowerupsSevenToFifteenSecondsApartAndUncollectedOnesLeaveNoTrace) {
    Play();
    auto* scoring = Get<ScoringSystem>("ScoringSystem");
    auto* scoreText = Get<Text>("ScoreText");
    struct Flight { GameObjectRef obj; int bornFrame; };
    std::vector<Flight> flights;
    std::vector<int> arrivals;
    std::set<std::string> kinds;
    const int frames = 240 * 60;
    for (int f = 0; f < frames; ++f) {
        Step();
        for (GameObject* h : Helpers()) {
            if (std::any_of(flights.begin(), flights.end(), [h](const Flight& fl) { return fl.obj == h; })) continue;
            flights.push_back({h->ref(), f});
            arrivals.push_back(f);
            kinds.insert(h->name);
        }
        for (Flight& fl : flights) {
            if (!fl.obj) continue;
            glm::vec3 p = fl.obj->transform().position();
            if (f == fl.bornFrame + 1) {  // its first frame has placed it
                EXPECT_GE(p.x, -5.0f);
                EXPECT_LT(p.x, 5.0f);
                EXPECT_GT(p.y, 3.0f - 0.2f);  // the bob is a fifth of a unit at most
                EXPECT_LT(p.y, 6.0f + 0.2f);
                EXPECT_LE(p.z, 20.0f);
                EXPECT_GT(p.z, 19.8f);
            }
            if (f > fl.bornFrame) {
                EXPECT_GT(p.z, 5.0f - 0.1f) << "past depth 5 and still there";
            }
            EXPECT_LT(f - fl.bornFrame, 5 * 60) << fl.obj->name << " never went";
        }
        ASSERT_FLOAT_EQ(scoring->multiplier, 1.0f);
        ASSERT_EQ(scoreText->color, glm::vec4(1, 1, 1, 1));
    }
    ASSERT_GE(arrivals.size(), 15u);
    // The first comes after 7 to 15 seconds, then each 7 to 15 seconds after the frame following
    // the previous one.
    EXPECT_GE(arrivals[0], 7 * 60 - 1);
    EXPECT_LE(arrivals[0], 15 * 60 + 1);
    for (size_t i = 1; i < arrivals.size(); ++i) {
        double apart = (arrivals[i] - arrivals[i - 1]) / 60.0;
        EXPECT_GE(apart, 7.0) << "arrival " << i;
        EXPECT_LE(apart, 15.0 + 2.0 / 60) << "arrival " << i;
    }
    EXPECT_GE(kinds.size(), 6u);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(scoring->add, 0);
}

TEST_F(PowerupSpawnerTest, DelayRunsDownOnlyWhileSwitchedOnCountingAndNotPaused) {
    Play();
    GameHelperCreator* c = Creator();
    c->gameHelperTemplates = {KindTemplate("Plus500Helper")};
    const double frame = static_cast<double>(1.0f / 60);
    c->nextHelperGeneratedAfter = frame;
    Step();
    EXPECT_EQ(c->nextHelperGeneratedAfter, 0.0);
    EXPECT_TRUE(Helpers().empty()) << "a remaining delay of exactly zero makes nothing";
    c->isCreatorActive = false;
    Step(false, 30);
    EXPECT_EQ(c->nextHelperGeneratedAfter, 0.0);
    c->isCreatorActive = true;
    Time::timeScale = 0.0f;
    Step(false, 30);
    EXPECT_EQ(c->nextHelperGeneratedAfter, 0.0);
    EXPECT_TRUE(Helpers().empty());
    Time::timeScale = 1.0f;
    Step();
    ASSERT_EQ(Helpers().size(), 1u);
    EXPECT_EQ(Helpers()[0]->name, "Plus500Helper");
    EXPECT_TRUE(c->activeHelper == Helpers()[0]);
    EXPECT_GE(c->nextHelperGeneratedAfter, 7.0);
    EXPECT_LT(c->nextHelperGeneratedAfter, 15.0);
}

TEST_F(PowerupSpawnerTest, NewestPowerupActingHoldsTheNextBack) {
    Play();
    GameHelperCreator* c = Creator();
    GameObject* doubler = scene->Instantiate(KindTemplate("DoubleScorerHelper"));
    Step(true);  // collected on its first frame
    // As if the spawner had made it just now and asks for the first time after the collection.
    c->activeHelper = doubler->ref();
    c->isAnyHelperActive = true;
    c->nextHelperGeneratedAfter = 1.0;
    Step(false, 4 * 60 + 50);
    EXPECT_TRUE(c->isAnyHelperActive);
    EXPECT_EQ(c->nextHelperGeneratedAfter, 1.0) << "the delay waits while the newest acts";
    Step(false, 12);  // the effect ends, the object goes, the spawner notices
    EXPECT_FALSE(c->activeHelper);
    EXPECT_FALSE(c->isAnyHelperActive);
    Step(false, 10);
    EXPECT_LT(c->nextHelperGeneratedAfter, 1.0);
}

TEST_F(PowerupSpawnerTest, FallUndoesOnlyTheNewestAndContinueResumesTheDelay) {
    Play();
    GameHelperCreator* c = Creator();
    auto* scoring = Get<ScoringSystem>("ScoringSystem");
    auto* scoreText = Get<Text>("ScoreText");
    GameObjectRef older = scene->Instantiate(KindTemplate("DoubleScorerHelper"))->ref();
    c->gameHelperTemplates = {KindTemplate("HalfScorerHelper")};
    c->nextHelperGeneratedAfter = 0.001;
    Step();
    ASSERT_TRUE(c->activeHelper);
    GameObjectRef newest = c->activeHelper;
    Step(true);  // both collected
    Step(false, 10);
    ASSERT_TRUE(older->GetComponent<AbstractGameHelper>()->IsHelperActive());
    ASSERT_TRUE(newest->GetComponent<AbstractGameHelper>()->IsHelperActive());
    double delay = c->nextHelperGeneratedAfter;

    keepBallUp = false;
    scene->Find("Ball")->transform().SetPosition({0.0f, -20.0f, 0.0f});
    Step();
    EXPECT_TRUE(Active("ContinueGamePanel"));
    EXPECT_FALSE(c->isCreatorActive);
    EXPECT_FALSE(newest) << "the newest power-up is removed at the fall";
    ASSERT_TRUE(older) << "an older one runs on";
    Step();
    EXPECT_FLOAT_EQ(scoring->multiplier, 2.0f);  // the older doubler writes its rate again
    EXPECT_EQ(scoreText->color, glm::vec4(0, 1, 0, 1));
    c->DeleteActiveHelper();  // the newest is gone: nothing to do
    Step(false, 5 * 60);
    EXPECT_FALSE(older);
    EXPECT_FLOAT_EQ(scoring->multiplier, 1.0f);
    EXPECT_EQ(c->nextHelperGeneratedAfter, delay) << "switched off, the delay stands";

    keepBallUp = true;
    Tap("ContinueButton");
    Step(false, 3);
    EXPECT_TRUE(c->isCreatorActive);
    EXPECT_LT(c->nextHelperGeneratedAfter, delay) << "after a continue the remaining delay runs on";
}

TEST_F(PowerupSpawnerTest, TrayFillsFreeSlotsAndTheNewestIconWinsWhenFull) {
    Load();
    GameHelperCreator* c = Creator();
    auto slots = c->GetActiveHelperImages();  // the in-game panel is hidden in the menu
    ASSERT_EQ(slots.size(), 4u);
    c->SetUpActiveHelperImages();
    for (Image* s : slots) {
        EXPECT_EQ(s->color, glm::vec4(1, 1, 1, 0));
        EXPECT_EQ(s->sprite, nullptr);
    }
    Scene scratch("scratch");
    auto widen = c->GetSpriteBasedOnHelperObject(*scratch.CreateGameObject("PlatformWidener"));
    auto narrow = c->GetSpriteBasedOnHelperObject(*scratch.CreateGameObject("PlatformNarrower"));
    auto other = c->GetSpriteBasedOnHelperObject(*scratch.CreateGameObject("NoWind"));
    ASSERT_TRUE(widen && narrow && other);
    EXPECT_EQ(widen->name, "greenarrow");
    EXPECT_EQ(narrow->name, "redarrow");
    EXPECT_EQ(other->name, "MenuIcons/redarrow");

    LogCapture log;
    for (auto& s : {widen, narrow, other, widen}) c->InsertSpriteAtFirstAvailablePosition(s);
    EXPECT_EQ(log.Count("Inserting sprite: greenarrow"), 2);
    EXPECT_EQ(log.Count("Inserting sprite: MenuIcons/redarrow"), 1);
    EXPECT_EQ(c->GetFirstAvailableFreeImageSlot(), nullptr);
    for (Image* s : slots) EXPECT_EQ(s->color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(slots[1]->sprite, narrow);

    // Full: the icon put in longest ago (slot 0) gives way to the new one.
    c->InsertSpriteAtFirstAvailablePosition(narrow);
    EXPECT_EQ(slots[0]->sprite, narrow);
    EXPECT_EQ(slots[3]->sprite, widen);
    // Removing takes the newest icon first, then the one before it.
    c->RemoveLastInsertedHelperImage();
    EXPECT_EQ(slots[0]->sprite, nullptr);
    EXPECT_EQ(slots[0]->color.a, 0.0f);
    c->RemoveLastInsertedHelperImage();
    EXPECT_EQ(slots[3]->sprite, nullptr);
    EXPECT_EQ(c->GetFirstAvailableFreeImageSlot(), slots[0]);
    // A missing picture is logged but never shown as a blank box.
    c->InsertSpriteAtFirstAvailablePosition(nullptr);
    EXPECT_EQ(log.Count("Inserting sprite: "), 1);
    EXPECT_EQ(slots[0]->sprite, nullptr);
    // Emptying an empty tray is harmless.
    c->SetUpActiveHelperImages();
    for (int i = 0; i < 6; ++i) c->RemoveLastInsertedHelperImage();
    EXPECT_EQ(c->GetFirstAvailableFreeImageSlot(), slots[0]);
}

}  // namespace
