// The built-in player on the real "Game" scene: through the gyroscope alone it keeps the ball up
// for the first minute of play (wind bands 1 to 3) on each of the six boards, in both game modes,
// in at least four of five seeded runs. The mode is chosen in the menu, as the settings' toggles
// do; weather is off (the earthquake's and the lightning's shakes are not a steady hand's job).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "GameSceneFixture.h"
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
