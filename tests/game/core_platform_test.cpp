// The board turns with the gyroscope (rate used as degrees per physics step) or the arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Frame lengths of a run: steady 30, 60 and 144 frames a second, and a jittery mix.
struct FrameRate {
    const char* name;
    std::vector<float> pattern;  // repeated
};
const FrameRate kRates[] = {
    {"30 fps", {1.0f / 30}},
    {"60 fps", {1.0f / 60}},
    {"144 fps", {1.0f / 144}},
    {"jittery", {1.0f / 60, 1.0f / 144, 1.0f / 30, 0.011f, 1.0f / 90, 0.045f, 1.0f / 144}},
};

class KeyFeelTest : public PlatformTest {
protected:
    std::size_t tick = 0;
    float Frame(const FrameRate& rate, KeyCode down = KeyCode::Count, KeyCode up = KeyCode::Count) {
        const float dt = rate.pattern[tick++ % rate.pattern.size()];
        Input::BeginFrame();
        if (down != KeyCode::Count) Input::SetKey(down, true);
        if (up != KeyCode::Count) Input::SetKey(up, false);
        Engine::RunFrame(dt);
        return dt;
    }
    // The turn since the placed rotation, as Euler degrees about the board's own axes.
    glm::vec3 Turned() {
        Transform t(nullptr);
        t.SetRotation(Relative());
        return t.eulerAngles();
    }
};

TEST_F(KeyFeelTest, TapsTurnFiveDegreesEachAndAHeldKeyTurnsSteadilyAtAnyFrameRate) {
    for (const FrameRate& rate : kRates) {
        for (bool is3D : {false, true}) {
            SCOPED_TRACE(std::string(rate.name) + (is3D ? " 3D" : " 2D"));
            pc->is3D = is3D;
            pc->rotateX = is3D;  // as the scene's 3D boards are set
            pc->rotateZ = true;
            pc->ResetRotation();
            Frame(rate);
            // Taps the way a script or a quick finger makes them: down in one frame, up in the next.
            for (int i = 0; i < 7; ++i) {
                Frame(rate, KeyCode::LeftArrow);
                Frame(rate, KeyCode::Count, KeyCode::LeftArrow);
                Frame(rate);
            }
            EXPECT_NEAR(Turned().z, 35.0f, 1e-3f);
            for (int i = 0; i < 3; ++i) {
                Frame(rate, KeyCode::RightArrow);
                Frame(rate, KeyCode::Count, KeyCode::RightArrow);
            }
            EXPECT_NEAR(Turned().z, 20.0f, 1e-3f);
            EXPECT_NEAR(Turned().x, 0.0f, 1e-3f);  // LEFT and RIGHT turn about z only
            // Held for about 0.6 s: the board keeps turning at the steady rate from the press on,
            // and stops when the key goes up.
            float held = 0.0f;
            Frame(rate, KeyCode::RightArrow);
            while (held < 0.6f) held += Frame(rate);
            Frame(rate, KeyCode::Count, KeyCode::RightArrow);
            const float turned = PlatformController::KEY_TURN_RATE * held;
            EXPECT_NEAR(Turned().z, 20.0f - turned, 1e-2f);
            for (int i = 0; i < 10; ++i) Frame(rate);
            EXPECT_NEAR(Turned().z, 20.0f - turned, 1e-2f);

            // UP and DOWN turn a 3D board about x only; a 2D board in the original mode not at all.
            pc->ResetRotation();
            Frame(rate, KeyCode::UpArrow);
            Frame(rate, KeyCode::Count, KeyCode::UpArrow);
            Frame(rate, KeyCode::UpArrow);
            Frame(rate, KeyCode::Count, KeyCode::UpArrow);
            Frame(rate, KeyCode::DownArrow);
            Frame(rate, KeyCode::Count, KeyCode::DownArrow);
            EXPECT_NEAR(Turned().x, is3D ? -5.0f : 0.0f, 1e-3f);
            EXPECT_NEAR(Turned().z, 0.0f, 1e-3f);
        }
    }
}

TEST_F(KeyFeelTest, InTheUpgradedModeA2DBoardTiltsForwardsAndBackAndIsDeepEnoughToRollOn) {
    const FrameRate& rate = kRates[1];
    pc->rotateZ = true;
    const float placedDepth = pc->transform().localScale().z;
    PlayerPrefs::SetInt("active_game_mode", 1);
    Frame(rate);
    EXPECT_TRUE(pc->tiltsForward);
    EXPECT_EQ(pc->transform().localScale().z, PlatformController::UPGRADED_DEPTH);
    Frame(rate, KeyCode::DownArrow);
    Frame(rate, KeyCode::Count, KeyCode::DownArrow);
    EXPECT_NEAR(Turned().x, 5.0f, 1e-3f);
    // The gyroscope tilts it about x by the x rate / 1.5, as on a 3D board.
    pc->ResetRotation();
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate({1.5f, 0.0f, 0.0f});
    Step();
    EXPECT_NEAR(Turned().x, 1.0f, 1e-3f);
    // Back in the original mode it has its placed depth and turns about z only.
    PlayerPrefs::SetInt("active_game_mode", 0);
    Step();  // the change is seen once a frame
    pc->ResetRotation();
    Step();
    EXPECT_FALSE(pc->tiltsForward);
    EXPECT_EQ(pc->transform().localScale().z, placedDepth);
    EXPECT_NEAR(Turned().x, 0.0f, 1e-3f);
}

}  // namespace
