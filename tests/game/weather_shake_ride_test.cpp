// The shakes on the real "Game" scene with the ball free and the board held level (a phone
// held still, no wind): the earthquake and the lightning jostle the ball about but leave it on
// the board, still end at their time with the board back exactly where it was, and stand still
// while the game is paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/weather/EarthQuake.h"
#include "game/weather/Lightning.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

struct ShakeCase {
    const char* name;
    int totalScore;  // picks the board
    int templateIndex;  // the phenomenon's place in the scene's list
    int frames;      // its length in 60 Hz frames
};

// Flat boards: on the hill and the cone a ball held level rolls off by itself, shake or not.
constexpr ShakeCase kCases[] = {
    {"earthquake_2d_1", 0, 3, 420},
    {"lightning_2d_1", 0, 4, 300},
    {"earthquake_cube", 18000, 3, 420},
    {"lightning_cube", 18000, 4, 300},
};

class ShakeRideTest : public GameSceneTest, public ::testing::WithParamInterface<ShakeCase> {
protected:
    GameObjectRef made;

    bool Alive() { return made && !made->IsDestroyed(); }
    GameObject* Board() { return scene->FindWithTag("Platform"); }
    glm::vec3 BallAt() { return scene->Find("Ball")->transform().position(); }

    void StartHeldLevel(const ShakeCase& c) {
        PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, 0);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.totalScore);
        Input::SetGyroscopePresent(true);  // a phone held still: the board reads a rate of 0
        Input::SetGyroRate(glm::vec3(0.0f));
        Load();
        Frames(2);
        Tap("TapToPlayButton");
        Get<GameHelperCreator>("GameHelperCreator")->isCreatorActive = false;
        auto* wind = Get<WindController>("Ball");
        wind->isWindActive = false;
        scene->Find("Ball")->GetComponent<ConstantForce>()->force = glm::vec3(0.0f);
        // The creator makes the chosen kind at once, exactly as it would by chance.
        auto* creator = Get<PhenomenonCreator>("PhenomenonCreator");
        const Template chosen = creator->phenomenonTemplates.at(static_cast<std::size_t>(c.templateIndex));
        creator->phenomenonTemplates = {chosen};
        creator->nextPhenomenonGeneratedAfter = 1e9;
        Frames(120);  // the ball comes to rest on the board
        creator->nextPhenomenonGeneratedAfter = 0.0;
        Frames(1);
        ASSERT_TRUE(creator->activePhenomenon);
        made = creator->activePhenomenon;
        creator->nextPhenomenonGeneratedAfter = 1e9;  // no second one
    }
};

TEST_P(ShakeRideTest, JostlesTheBallButLeavesItOnTheBoardAndEndsOnTimeWhereItStarted) {
    const ShakeCase& c = GetParam();
    StartHeldLevel(c);
    GameObject* board = Board();
    ASSERT_NE(board, nullptr);
    const glm::vec3 rest = board->transform().localPosition();
    const glm::vec3 ballStart = BallAt();
    const float boardY = board->transform().position().y;

    float furthest = 0.0f, lowest = 1e9f, fastest = 0.0f;
    int frames = 0;
    auto* body = scene->Find("Ball")->GetComponent<Rigidbody>();
    while (Alive() && frames < c.frames + 10) {
        Frames(1);
        ++frames;
        furthest = std::max(furthest, glm::length(BallAt() - ballStart));
        lowest = std::min(lowest, BallAt().y - boardY);
        fastest = std::max(fastest, glm::length(body->velocity()));
        if (frames == 120) {
            // Paused two seconds in: the board and the ball stand still, the shake's clock too.
            Tap("PauseButton");
            ASSERT_EQ(Time::timeScale, 0.0f);
            const glm::vec3 boardHeld = board->transform().localPosition(), ballHeld = BallAt();
            Frames(90);
            EXPECT_EQ(board->transform().localPosition(), boardHeld);
            EXPECT_EQ(BallAt(), ballHeld);
            EXPECT_TRUE(Alive());
            Tap("PauseButton");
            ASSERT_EQ(Time::timeScale, 1.0f);
            frames += 2;  // the two frames of each tap: the first one ran paused, the second resumed
        }
    }
    EXPECT_FALSE(Alive());
    EXPECT_NEAR(frames, c.frames + 2, 3) << "ends at its time, the pause not counted";
    EXPECT_EQ(board->transform().localPosition(), rest);  // exactly
    EXPECT_GT(furthest, 0.1f) << "the ball was jostled";
    EXPECT_GT(lowest, 0.0f) << "the ball stayed on the board";
    EXPECT_LT(fastest, 5.0f) << "no more speed than a shaking floor gives";
    Frames(60);
    EXPECT_FALSE(Active("ContinueGamePanel"));
    EXPECT_LT(std::abs(BallAt().x), 2.0f);
    EXPECT_GT(BallAt().y, boardY);
}

INSTANTIATE_TEST_SUITE_P(Shakes, ShakeRideTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
