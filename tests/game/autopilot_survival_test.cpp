// The autopilot on the real "Game" scene: through the gyroscope alone it keeps the ball up for a
// minute of play against the wind of the first bands, on the flat 2D board in game mode 0 and on
// the 3D cube in mode 1 (weather off: see below), in most seeded runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "GameSceneFixture.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoringSystem.h"
#include "game/autoplay/Autopilot.h"
#include "game/environment/WindController.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

class AutopilotTest : public GameSceneTest {
protected:
    struct Result {
        float seconds = 0;  // of play before the fall (or the whole run)
        int mode = -1;
        std::string board;
        bool zWind = false;       // a wind along z came up
        float largestRate = 0;    // rad/s, about any axis
    };

    // Loads the scene with a stored total score (it picks the level's board), lets the autopilot
    // play from a tap on "TapToPlayButton" until the ball falls or `seconds` have passed.
    Result Play(std::uint64_t seed, int totalScore, float seconds, bool weather) {
        SceneManager::Unload();
        PlayerPrefs::Close();
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(seed);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, totalScore);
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
        for (int i = 0; i < 10; ++i) frame();  // the menu: the autopilot leaves it alone
        EXPECT_TRUE(Active("MainMenuPanel"));
        Tap("TapToPlayButton");
        // The earthquake's and the lightning's shakes throw the ball off any board, which is
        // not what these runs measure; at the higher levels a 3D board needs they come early.
        if (!weather)
            if (auto* w = Get<PhenomenonCreator>("PhenomenonCreator")) w->isCreativeActive = false;
        r.mode = PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0);
        if (GameObject* board = scene->FindWithTag("Platform")) r.board = board->name;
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

    void PlayMode(int totalScore, int mode, const char* board, bool weather) {
        int kept = 0;
        const int seeds = 5;
        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
            Result r = Play(seed, totalScore, 60.0f, weather);
            std::printf("[autopilot] mode %d board %s seed %llu: %.2f s\n", r.mode, r.board.c_str(),
                        static_cast<unsigned long long>(seed), r.seconds);
            EXPECT_EQ(r.mode, mode);
            EXPECT_EQ(r.board, board);
            EXPECT_EQ(r.zWind, mode == 1);
            // Rates a hand gives a phone; the board takes them as degrees per physics step.
            EXPECT_LE(r.largestRate, 1.5f * Autopilot::Tuning{}.maxStepDegrees + 1e-4f);
            if (r.seconds >= 60.0f) ++kept;
        }
        EXPECT_GE(kept, seeds - 1) << "runs that kept the ball up for 60 s";
    }
};

TEST_F(AutopilotTest, KeepsTheBallUpForAMinuteInModeZeroOnTheFlatBoard) { PlayMode(0, 0, "2d_1", true); }

TEST_F(AutopilotTest, KeepsTheBallUpForAMinuteInModeOneOnTheCube) { PlayMode(18000, 1, "Cube", false); }

}  // namespace
