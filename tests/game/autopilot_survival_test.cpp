// The built-in player on the real "Game" scene: through the gyroscope alone it keeps the ball up
// for the first minute of play (wind bands 1 to 3) on each of the six boards, in both game modes,
// in at least four of five seeded runs. The mode is chosen in the menu, as the settings' toggles
// do; weather is off (the earthquake's and the lightning's shakes are not a steady hand's job).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/autoplay/Autopilot.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/environment/WindController.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

struct Board {
    const char* name;
    int totalScore;  // stored before the scene loads: it picks the level's board
};
constexpr Board kBoards[] = {{"2d_1", 0},      {"2d_2", 6000},      {"2d_3", 12000},
                             {"Cube", 18000},  {"Cylinder", 24000}, {"Cone", 30000}};

class AutopilotTest : public GameSceneTest {
protected:
    struct Result {
        float seconds = 0;  // of play before the fall (or the whole run)
        std::string board;
        bool zWind = false;     // a wind along z came up
        float largestRate = 0;  // rad/s, about any axis
    };

    Result Play(std::uint64_t seed, const Board& board, int mode, float seconds) {
        SceneManager::Unload();
        PlayerPrefs::Close();
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(seed);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, board.totalScore);
        Load();
        Result r;
        Autopilot pilot;
        EXPECT_TRUE(Input::gyroscopePresent());
        auto frame = [&] {
            pilot.BeforeFrame();
            glm::vec3 rate = Input::gyro.rotationRateUnbiased;
            r.largestRate = std::max({r.largestRate, std::abs(rate.x), std::abs(rate.y), std::abs(rate.z)});
            Frames(1);
        };
        for (int i = 0; i < 60; ++i) frame();  // a second in the menu: the player leaves it alone
        EXPECT_TRUE(Active("MainMenuPanel"));
        PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, mode);  // the settings' choice
        Tap("TapToPlayButton");
        if (auto* w = Get<PhenomenonCreator>("PhenomenonCreator")) w->isCreativeActive = false;
        if (GameObject* b = scene->FindWithTag("Platform")) r.board = b->name;
        auto* wind = Get<WindController>("Ball");
        const int frames = static_cast<int>(seconds * 60);
        int i = 0;
        for (; i < frames && !Active("ContinueGamePanel"); ++i) {
            frame();
            if (wind && wind->currentWindSize.z != 0.0f) r.zWind = true;
        }
        r.seconds = i / 60.0f;
        return r;
    }
};

TEST_F(AutopilotTest, KeepsTheBallUpForAMinuteOnEveryBoardInBothModes) {
    const int seeds = 5;
    for (const Board& board : kBoards) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(board.name) + " mode " + std::to_string(mode));
            int kept = 0;
            std::string times;
            for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
                Result r = Play(seed, board, mode, 60.0f);
                EXPECT_EQ(r.board, board.name);
                EXPECT_EQ(r.zWind, mode == 1);
                // Rates a hand gives a phone; the board takes them as degrees per physics step.
                EXPECT_LE(r.largestRate, 1.5f * Autopilot::Tuning{}.maxStepDegrees + 1e-4f);
                if (r.seconds >= 60.0f) ++kept;
                char t[16];
                std::snprintf(t, sizeof t, " %.1f", r.seconds);
                times += t;
            }
            std::printf("[autopilot] %-8s mode %d: %d of %d seeds held 60 s;%s\n", board.name, mode, kept, seeds,
                        times.c_str());
            EXPECT_GE(kept, seeds - 1) << "runs that kept the ball up for 60 s";
        }
    }
}

}  // namespace

// Skill: a push on the resting ball turns a full-skill player's board against it in the next
// frame; a player of no skill goes on steering as before for its reaction time (0.3 s), then
// turns too. Both watch the same game; neither's hand is on the board. (The slow one's errors
// of judgement are left out here, so that only its lateness shows.)
TEST_F(AutopilotTest, ALessPractisedPlayerReactsLater) {
    Rng::SetProcessSeed(3);
    Load();
    Autopilot steady, slow;
    slow.tuning.maxGainError = slow.tuning.maxLeanError = 0.0f;
    slow.SetSkill(0.0f, 11);
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate(glm::vec3(0.0f));
    Frames(2);
    Tap("TapToPlayButton");
    Get<WindController>("Ball")->isWindActive = false;
    scene->Find("Ball")->GetComponent<ConstantForce>()->force = glm::vec3(0.0f);
    for (int i = 0; i < 150; ++i) {  // the ball comes to rest, both watching
        steady.RateFor(scene, 1.0f / 60);
        slow.RateFor(scene, 1.0f / 60);
        Frames(1);
    }
    const glm::vec3 steadyBefore = steady.RateFor(scene, 1.0f / 60), slowBefore = slow.RateFor(scene, 1.0f / 60);
    scene->Find("Ball")->GetComponent<Rigidbody>()->SetVelocity({1.5f, 0.0f, 0.0f});
    int steadyTurned = -1, slowTurned = -1;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        const glm::vec3 a = steady.RateFor(scene, 1.0f / 60), b = slow.RateFor(scene, 1.0f / 60);
        // Rolling towards +x: the board's up leans to -x, a turn about z that is positive.
        if (steadyTurned < 0 && a.z - steadyBefore.z > 0.3f) steadyTurned = i;
        if (slowTurned < 0 && b.z - slowBefore.z > 0.3f) slowTurned = i;
    }
    EXPECT_EQ(steadyTurned, 0);
    EXPECT_GE(slowTurned, 16);  // 0.3 s at 60 frames a second, less the frame it is seen in
    EXPECT_LE(slowTurned, 24);
}
