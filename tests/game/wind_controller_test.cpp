// The wind on the real "Game" scene: the score bands and the hurricane row, mode 0 against mode 1,
// the disabled wind, the change timer, the indicator and the speed label, and the log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/FloatText.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/core/UiHandler.h"
#include "game/environment/WindController.h"

using namespace engine;
using namespace game;

namespace {

class WindTest : public GameSceneTest {
protected:
    WindController* wind = nullptr;
    ScoringSystem* scoring = nullptr;
    Image* icon = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        GameSceneTest::SetUp();
        Load();
        Frames(2);
        wind = Get<WindController>("Ball");
        scoring = Get<ScoringSystem>("ScoringSystem");
        auto* ui = Get<UiHandler>("UIHandler");
        ASSERT_TRUE(wind && scoring && ui && ui->windImage);
        icon = ui->windImage;
        label = ui->windSize;
        ASSERT_TRUE(label);
    }
    void SetMode(int mode) { PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, mode); }
    glm::vec3 Force() { return scene->Find("Ball")->GetComponent<ConstantForce>()->force; }
    // The indicator's turn from rest, counter-clockwise on screen, in degrees 0..360.
    float IconTurn() {
        float fromTransform = glm::degrees(glm::roll(icon->gameObject()->transform().rotation()));
        float drawn = -icon->rotation;
        EXPECT_NEAR(std::remainder(fromTransform - drawn, 360.0f), 0.0f, 1e-3f);
        return std::fmod(drawn + 720.0f, 360.0f);
    }
};

TEST(WindBands, ConstantsAndRows) {
    using W = WindController;
    // The fractional z bounds are single-precision values widened to double.
    EXPECT_EQ(W::MIN_WIND_SIZE_LEVEL_1_Z, 0.33000001311302185);
    EXPECT_EQ(W::MIN_WIND_SIZE_LEVEL_2_Z, 0.6000000238418579);
    EXPECT_EQ(W::MAX_WIND_SIZE_LEVEL_2_Z, 1.7999999523162842);
    EXPECT_EQ(W::MIN_WIND_SIZE_LEVEL_4_Z, 1.2999999523162842);
    EXPECT_EQ(W::MIN_WIND_SIZE_LEVEL_5_Z, 1.600000023841858);
    EXPECT_EQ(W::MIN_WIND_SIZE_LEVEL_2_X_3D, 1.5);
    EXPECT_EQ(W::MAX_WIND_SIZE_LEVEL_HURRICANE_Z, 5.0);
    EXPECT_EQ(W::MIN_TIME_CHANGE_DIRECTION, 2.0);
    EXPECT_EQ(W::MAX_TIME_CHANGE_DIRECTION, 5.0);

    struct Row { int score, row; } rows[] = {{-5, 1}, {0, 1},    {1000, 1}, {1001, 2}, {3000, 2}, {3001, 3},
                                             {6000, 3}, {6001, 4}, {9000, 4}, {9001, 5}, {2000000000, 5}};
    for (auto r : rows) EXPECT_EQ(W::RowForScore(r.score), r.row) << r.score;

    struct Range { int row; bool mode1; double minX, maxX, minZ, maxZ; } ranges[] = {
        {1, false, 2, 6, 0.33f, 1},     {1, true, 1, 2, 0.33f, 1},      {2, false, 3, 9, 0.6f, 1.8f},
        {2, true, 1.5, 4.5, 0.6f, 1.8f}, {3, false, 4, 12, 1, 2.5},      {3, true, 2, 6, 1, 2.5},
        {4, false, 5, 15, 1.3f, 3},     {4, true, 2.5, 7.5, 1.3f, 3},   {5, false, 6, 18, 1.6f, 3.5},
        {5, true, 3, 9, 1.6f, 3.5},     {W::HURRICANE_ROW, false, 7, 20, 2, 5},
        {W::HURRICANE_ROW, true, 5, 12, 2, 5},
    };
    for (auto r : ranges) {
        auto got = W::RangeOf(r.row, r.mode1);
        EXPECT_EQ(got.minX, r.minX) << r.row << r.mode1;
        EXPECT_EQ(got.maxX, r.maxX) << r.row << r.mode1;
        EXPECT_EQ(got.minZ, r.minZ) << r.row << r.mode1;
        EXPECT_EQ(got.maxZ, r.maxZ) << r.row << r.mode1;
    }
}

TEST(WindIndicator, TurnTable) {
    // Turns in degrees, counter-clockwise from the indicator's rest (pointing left): 26.565051 is
    // the angle of a wind twice as strong along x as along z, atan(1/2).
    struct Case { float x, z; bool turns; float r; } cases[] = {
        {3.0f, 0.0f, true, 180.0f},      {3.0f, -0.0f, true, 180.0f},      {-3.0f, 0.0f, false, 0.0f},
        {-3.0f, -0.0f, false, 0.0f},     {0.0f, 0.0f, false, 0.0f},        {-1.5f, 0.75f, true, 26.565051f},
        {-1.5f, -0.75f, true, 26.565051f}, {1.5f, -0.75f, true, 206.56505f}, {1.5f, 0.75f, true, 206.56505f},
        {0.0f, 1.0f, false, 0.0f},
    };
    for (auto c : cases) {
        float deg = std::atan(c.z / c.x) * 57.295776f;  // what the caller passes: the logged degrees
        float r = 0.0f;
        EXPECT_EQ(WindController::IndicatorAngle(c.x, c.z, deg, r), c.turns) << c.x << " " << c.z;
        if (c.turns) {
            EXPECT_NEAR(r, c.r, 1e-4f) << c.x << " " << c.z;
        }
    }
}

TEST_F(WindTest, SizeSignAndPictureFollowScoreModeAndHurricane) {
    struct Case {
        int score, mode;
        bool hurricane;
        double minX, maxX, minZ, maxZ;  // maxZ 0: no z wind
        std::shared_ptr<Texture> WindController::*sprite;
    } cases[] = {
        {0, 0, false, 2, 6, 0, 0, &WindController::leftGreenWindSprite},
        {1000, 0, false, 2, 6, 0, 0, &WindController::leftGreenWindSprite},
        {1001, 0, false, 3, 9, 0, 0, &WindController::leftYellowWindSprite},
        {3000, 0, false, 3, 9, 0, 0, &WindController::leftYellowWindSprite},
        {6000, 0, false, 4, 12, 0, 0, &WindController::leftOrangeWindSprite},
        {9000, 0, false, 5, 15, 0, 0, &WindController::leftRedWindSprite},
        {9001, 0, false, 6, 18, 0, 0, &WindController::leftVioletWindSprite},
        {500, 2, false, 2, 6, 0, 0, &WindController::leftGreenWindSprite},  // any mode but 1 is mode 0
        {1000, 1, false, 1, 2, 0.33f, 1, &WindController::leftGreenWindSprite},
        {3000, 1, false, 1.5, 4.5, 0.6f, 1.8f, &WindController::leftYellowWindSprite},
        {9001, 1, false, 3, 9, 1.6f, 3.5, &WindController::leftVioletWindSprite},
        {200, 0, true, 7, 20, 0, 0, &WindController::leftRedWindSprite},
        {9001, 1, true, 5, 12, 2, 5, &WindController::leftRedWindSprite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + " mode " + std::to_string(c.mode) +
                     (c.hurricane ? " hurricane" : ""));
        scoring->score = c.score;
        SetMode(c.mode);
        wind->isHurricaneActive = c.hurricane;
        float lowX = 1e9f, highX = 0, lowZ = 1e9f, highZ = 0;
        int positiveX = 0, positiveZ = 0;
        const int n = 300;
        for (int i = 0; i < n; ++i) {
            wind->RebuildWind();
            glm::vec3 w = wind->currentWindSize;
            ASSERT_EQ(w, Force());
            ASSERT_EQ(w.y, 0.0f);
            ASSERT_EQ(w.x > 0, wind->windDirectionX);
            ASSERT_GE(std::abs(w.x), static_cast<float>(c.minX));
            ASSERT_LE(std::abs(w.x), static_cast<float>(c.maxX));
            lowX = std::min(lowX, std::abs(w.x));
            highX = std::max(highX, std::abs(w.x));
            positiveX += w.x > 0;
            if (c.maxZ == 0) {
                ASSERT_EQ(w.z, 0.0f);
            } else {
                ASSERT_EQ(w.z > 0, wind->windDirectionZ);
                ASSERT_GE(std::abs(w.z), static_cast<float>(c.minZ));
                ASSERT_LE(std::abs(w.z), static_cast<float>(c.maxZ));
                lowZ = std::min(lowZ, std::abs(w.z));
                highZ = std::max(highZ, std::abs(w.z));
                positiveZ += w.z > 0;
            }
            ASSERT_GE(wind->timeAfterChangeDirection, 2.0);
            ASSERT_LT(wind->timeAfterChangeDirection, 5.0);
            ASSERT_TRUE(icon->sprite);
            ASSERT_EQ(icon->sprite, wind->*c.sprite);
        }
        // The draws cover the range, and both signs come up.
        EXPECT_LT(lowX - c.minX, 0.05 * (c.maxX - c.minX));
        EXPECT_LT(c.maxX - highX, 0.05 * (c.maxX - c.minX));
        EXPECT_GT(positiveX, n / 4);
        EXPECT_LT(positiveX, 3 * n / 4);
        if (c.maxZ != 0) {
            EXPECT_LT(lowZ - c.minZ, 0.05 * (c.maxZ - c.minZ));
            EXPECT_LT(c.maxZ - highZ, 0.05 * (c.maxZ - c.minZ));
            EXPECT_GT(positiveZ, n / 4);
            EXPECT_LT(positiveZ, 3 * n / 4);
        }
    }
}

TEST_F(WindTest, IndicatorTurnsFromRestAndTheLogShowsTheWind) {
    for (int mode : {0, 1}) {
        SetMode(mode);
        bool sawLeft = false, sawRight = false;
        for (int i = 0; i < 60; ++i) {
            LogCapture log;
            wind->RebuildWind();
            glm::vec3 w = wind->currentWindSize;
            float a = std::atan(w.z / w.x) * 57.295776f;
            // Turns never pile up: the turn from rest follows the wind alone. It points left at
            // rest, turns half round for wind to the right, and leans by the wind's angle off the
            // x axis whichever way z blows.
            const float turn = (w.x > 0.0f ? 180.0f : 0.0f) + glm::degrees(std::atan2(std::abs(w.z), std::abs(w.x)));
            EXPECT_NEAR(IconTurn(), turn, 1e-3f);
            std::vector<std::string> expected{"Wind x: " + FloatText(w.x), "Wind z: " + FloatText(w.z),
                                              "Degrees: " + FloatText(a)};
            const std::vector<std::string> lines = log.Lines();
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected);
            if (w.z != 0.0f) {
                ASSERT_EQ(lines.size(), 4u);
                ASSERT_EQ(lines[3].rfind("Actual degrees: ", 0), 0u) << lines[3];
                EXPECT_NEAR(std::stof(lines[3].substr(16)), turn, 1e-3f) << lines[3];
            } else {
                EXPECT_EQ(lines.size(), 3u);
            }
            if (mode == 0) {
                // Mode 0: at rest (pointing left) for wind to the left, half round for the right.
                EXPECT_NEAR(IconTurn(), w.x < 0 ? 0.0f : 180.0f, 1e-3f);
                (w.x < 0 ? sawLeft : sawRight) = true;
            } else {
                EXPECT_NEAR(std::abs(std::remainder(IconTurn(), 180.0f)), std::abs(a), 1e-3f);
            }
        }
        if (mode == 0) {
            EXPECT_TRUE(sawLeft && sawRight);
        }
    }
}

TEST_F(WindTest, DisabledWindIsZeroWithTheNoWindPictureEvenInAHurricane) {
    for (bool hurricane : {false, true}) {
        SetMode(1);
        wind->isWindDisabled = false;
        wind->RebuildWind();
        EXPECT_NE(Force(), glm::vec3(0.0f));
        wind->isHurricaneActive = hurricane;
        wind->isWindDisabled = true;
        EXPECT_NE(Force(), glm::vec3(0.0f));  // takes effect at the next rebuild only
        LogCapture log;
        wind->RebuildWind();
        EXPECT_EQ(Force(), glm::vec3(0.0f));
        EXPECT_EQ(icon->sprite, wind->noWindSprite);
        EXPECT_TRUE(icon->sprite);
        EXPECT_NEAR(IconTurn(), 0.0f, 1e-4f);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Wind x: 0", "Wind z: 0", "Degrees: NaN"}));
        Frames(1);
        EXPECT_EQ(label->text, "0");
        wind->isWindDisabled = false;  // the calm stays until the next rebuild
        Frames(1);
        EXPECT_EQ(Force(), glm::vec3(0.0f));
        wind->RebuildWind();
        EXPECT_NE(Force(), glm::vec3(0.0f));
    }
}

TEST_F(WindTest, SpeedLabelShowsTheRoundedSpeed) {
    struct Case { glm::vec3 wind; const char* label; } cases[] = {
        {{-2.125f, 0, 0}, "2.12"}, {{2.375f, 0, 0}, "2.38"}, {{3, 0, -4}, "5"},
        {{-4.3712f, 0, 0}, "4.37"}, {{12, 0, 0}, "12"},       {{0, 0, 0}, "0"},
    };
    for (auto c : cases) {
        wind->currentWindSize = c.wind;
        Frames(1);
        EXPECT_EQ(label->text, c.label);
    }
    EXPECT_EQ(label->gameObject()->tag, "Wind");
    EXPECT_EQ(label->gameObject()->name, "WindSizeText");
}

// The timer fires as soon as it reaches the window before the drawn interval, not only while it
// is inside the window: a frame long enough to jump the whole window (a hitch, the first frame
// after a resume) would otherwise leave the wind unchanged for the rest of the game. This pins
// that deliberate choice.
TEST_F(WindTest, TimerFiresInTheWindowAroundTheInterval) {
    wind->isWindActive = true;
    // Normal frames: nothing until the timer is within 0.05 s of the interval, then a new wind.
    wind->timeAfterChangeDirection = 3.0;
    wind->time = 2.9;
    Frames(1, 1.0f / 60);  // 2.917: still before the window
    EXPECT_EQ(wind->timeAfterChangeDirection, 3.0);
    EXPECT_GT(wind->time, 2.9);
    Frames(3, 1.0f / 60);  // reaches the window
    EXPECT_NE(wind->timeAfterChangeDirection, 3.0);
    EXPECT_LT(wind->time, 0.02);

    // A frame that carries the timer across the whole window still changes the wind.
    wind->timeAfterChangeDirection = 3.0;
    wind->time = 2.9;
    Frames(1, 0.3f);
    EXPECT_NE(wind->timeAfterChangeDirection, 3.0);
    EXPECT_EQ(wind->time, 0.0);
    // And so does a rebuild from outside that draws an interval the timer has already passed.
    wind->time = 4.9;
    wind->RebuildWind();
    EXPECT_EQ(wind->time, 4.9);  // rebuilds leave the timer alone
    Frames(1, 1.0f / 60);
    EXPECT_LT(wind->time, 0.02);

    // The timer stands still while the wind is not active (the menu) and while paused.
    double t = wind->time;
    wind->isWindActive = false;
    Frames(30, 1.0f / 60);
    EXPECT_EQ(wind->time, t);
    wind->isWindActive = true;
    Time::timeScale = 0.0f;
    Frames(30, 1.0f / 60);
    EXPECT_EQ(wind->time, t);
    Time::timeScale = 1.0f;
}

TEST_F(WindTest, StartImmediatelyAndHurricaneSwitches) {
    wind->isWindActive = true;
    SetMode(0);
    scoring->score = 200;
    wind->time = 1.0;
    wind->StartWindImmediatelly();
    EXPECT_EQ(wind->timeAfterChangeDirection, 0.0);
    EXPECT_EQ(wind->time, 1.0);
    EXPECT_EQ(icon->sprite, wind->leftGreenWindSprite);
    Frames(1);  // fires on the next frame
    EXPECT_GE(wind->timeAfterChangeDirection, 2.0);
    EXPECT_LT(wind->time, 0.02);

    wind->time = 1.5;
    wind->ActivateHurricane();
    EXPECT_TRUE(wind->isHurricaneActive);
    EXPECT_EQ(wind->time, 1.5);  // keeps the timer
    EXPECT_GE(std::abs(Force().x), 7.0f);
    EXPECT_EQ(icon->sprite, wind->leftRedWindSprite);
    wind->DeactivateHurricane();
    EXPECT_FALSE(wind->isHurricaneActive);
    EXPECT_EQ(wind->time, 0.0);
    EXPECT_LE(std::abs(Force().x), 6.0f);
    EXPECT_EQ(icon->sprite, wind->leftGreenWindSprite);
}

TEST_F(WindTest, PlayStartsAWindAndTheMenuStopsTheTimer) {
    EXPECT_FALSE(wind->isWindActive);
    EXPECT_EQ(Force(), glm::vec3(0.0f));  // the menu ball feels no wind
    Tap("TapToPlayButton");
    EXPECT_TRUE(wind->isWindActive);
    EXPECT_NE(Force(), glm::vec3(0.0f));
    EXPECT_EQ(Force(), wind->currentWindSize);
    EXPECT_TRUE(icon->sprite);
    EXPECT_EQ(icon->color.a, 1.0f);
}

}  // namespace
