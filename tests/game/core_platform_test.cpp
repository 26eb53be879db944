// The board turns with the gyroscope (rate used as degrees per physics step) or the arrow keys.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/PlatformController.h"

using namespace engine;
using namespace game;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    PlatformController* pc = nullptr;
    void SetUp() override {
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        SceneManager::Register("P", [this](Scene& s) {
            auto* o = s.CreateGameObject("board");
            o->transform().Rotate({0, 0, 10});  // placed turned in the scene
            pc = o->AddComponent<PlatformController>();
        });
        SceneManager::LoadNow("P");
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Input::Reset();
    }
    // One frame with exactly one physics step.
    void Step(KeyCode key = KeyCode::Count) {
        Input::BeginFrame();
        if (key != KeyCode::Count) Input::SetKey(key, true);
        Engine::RunFrame(0.02f);
        if (key != KeyCode::Count) Input::SetKey(key, false);
    }
    // Turn relative to the placed rotation, as Euler degrees (x, z) about the board's own axes.
    glm::quat Relative() { return glm::inverse(pc->startingRotation) * pc->transform().localRotation(); }
    static float AngleDeg(glm::quat q) { return glm::degrees(glm::angle(q)); }
};

TEST_F(PlatformTest, GyroscopeTurnsByTheRateInDegreesPerStep) {
    Input::SetGyroscopePresent(true);
    struct Case { bool is3D, rx, rz; glm::vec3 rate; glm::vec3 expected; } cases[] = {
        {false, false, true, {0.3f, 0, 2.0f}, {0, 0, 2.0f}},   // 2D about z by the z rate
        {false, true, true, {0.3f, 0, 2.0f}, {2.0f, 0, 2.0f}}, // both axes, both by the z rate
        {false, true, false, {0.3f, 0, 2.0f}, {2.0f, 0, 0}},
        {false, false, false, {0.3f, 0, 2.0f}, {0, 0, 0}},    // no axis: never turns
        {true, false, false, {3.0f, 0, 2.0f}, {2.0f, 0, 2.0f}},// 3D: x rate / 1.5, z rate as is
    };
    for (auto c : cases) {
        pc->is3D = c.is3D;
        pc->rotateX = c.rx;
        pc->rotateZ = c.rz;
        pc->rotateXBy = pc->rotateZBy = 0;
        pc->ResetRotation();
        Input::SetGyroRate(c.rate);
        Step();  // the Start frame also steps
        pc->ResetRotation();
        Step();
        glm::quat expected = Transform::Euler(c.expected);
        EXPECT_NEAR(AngleDeg(glm::inverse(expected) * Relative()), 0.0f, 1e-3f)
            << c.is3D << c.rx << c.rz;
    }
}

TEST_F(PlatformTest, PausedBoardIgnoresGyroscopeAndKeys) {
    Step();
    pc->rotateZ = true;
    pc->isPaused = true;
    Step(KeyCode::LeftArrow);
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate({1, 1, 1});
    Step();
    EXPECT_NEAR(AngleDeg(Relative()), 0.0f, 1e-4f);
    pc->isPaused = false;
    Step();
    EXPECT_GT(AngleDeg(Relative()), 0.5f);
    pc->ResetRotation();  // back to the rotation it was placed with
    EXPECT_NEAR(AngleDeg(Relative()), 0.0f, 1e-4f);
}

TEST_F(PlatformTest, KeysTurnFiveDegreesPerPressAndUpDownOnlyOn3D) {
    Step();
    pc->rotateZ = true;
    Step(KeyCode::LeftArrow);
    EXPECT_NEAR(AngleDeg(glm::inverse(Transform::Euler({0, 0, 5})) * Relative()), 0.0f, 1e-3f);
    Step();  // held, not pressed again: no turn
    EXPECT_NEAR(AngleDeg(glm::inverse(Transform::Euler({0, 0, 5})) * Relative()), 0.0f, 1e-3f);
    Step(KeyCode::RightArrow);
    EXPECT_NEAR(AngleDeg(Relative()), 0.0f, 1e-3f);
    Step(KeyCode::UpArrow);  // a 2D board
    Step(KeyCode::DownArrow);
    EXPECT_NEAR(AngleDeg(Relative()), 0.0f, 1e-3f);
    pc->is3D = true;
    Step(KeyCode::UpArrow);
    EXPECT_NEAR(AngleDeg(glm::inverse(Transform::Euler({-5, 0, 0})) * Relative()), 0.0f, 1e-3f);
}

}  // namespace
