// Score keeping: points per frame, the one-time bonus, and the stored current, best and total scores.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoresController.h"
#include "game/core/ScoringSystem.h"

using namespace engine;
using namespace game;

namespace {

TEST(ScoringSystem, PointsPerFrameDependOnFrameTimeAndMultiplier) {
    struct Case { float dt, multiplier; int perFrame; } cases[] = {
        {1.0f / 60, 1.0f, 1}, {1.0f / 60, 2.0f, 3}, {1.0f / 60, 0.5f, 0},
        {1.0f / 30, 1.0f, 3}, {1.0f / 30, 0.5f, 1}, {1.0f / 30, 2.0f, 6},
        {0.0f, 2.0f, 0},
    };
    for (auto c : cases) {
        ScoringSystem s;
        s.isScoringPaused = false;
        s.multiplier = c.multiplier;
        for (int i = 0; i < 10; ++i) s.Count(c.dt);
        EXPECT_EQ(s.score, 10 * c.perFrame) << "dt " << c.dt << " x" << c.multiplier;
    }
}

TEST(ScoringSystem, BonusWaitsForTheFirstCountingFrameAndCountsOnce) {
    ScoringSystem s;
    s.add = 300;
    s.Count(1.0f / 60);  // paused: nothing
    s.add = 500;         // written twice before counting: the last value counts
    EXPECT_EQ(s.score, 0);
    s.isScoringPaused = false;
    s.multiplier = 2.0f;  // scales the time points only
    s.Count(1.0f / 60);
    EXPECT_EQ(s.score, 503);
    EXPECT_EQ(s.add, 0);
    s.Count(0.0f);  // a paused game's frame: no time points
    EXPECT_EQ(s.score, 503);
    s.add = 500;
    s.Count(0.0f);  // but a pending bonus still lands
    EXPECT_EQ(s.score, 1003);
}

class ScoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::Close();
        SceneManager::Register("S", [this](Scene& sc) {
            auto* o = sc.CreateGameObject("ScoringSystem");
            scoring = o->AddComponent<ScoringSystem>();
            scores = sc.CreateGameObject("Scores")->AddComponent<ScoresController>();
            scores->scoringSystem = o->ref();
        });
        SceneManager::LoadNow("S");
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        PlayerPrefs::Close();
    }
    ScoringSystem* scoring = nullptr;
    ScoresController* scores = nullptr;
};

TEST_F(ScoresTest, BestScoreIsReplacedOnlyByAGreaterOne) {
    struct Case { int best, score, expected; } cases[] = {{100, 150, 150}, {100, 100, 100}, {100, 40, 100}, {0, 0, 0}};
    for (auto c : cases) {
        PlayerPrefs::SetInt(GameConstants::BEST_SCORE, c.best);
        scoring->score = c.score;
        EXPECT_EQ(scores->GetScore(), c.score);  // stores the live score and returns it
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE), c.score);
        scores->CreateNewBestScore();
        EXPECT_EQ(scores->GetBestScore(), c.expected);
    }
}

TEST_F(ScoresTest, TotalAddsTheStoredScoreOfTheLatestFall) {
    scores->SaveTotalScore();  // first run: no "Score" stored yet
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, -1), 0);
    scoring->score = 1234;
    scores->SetScore();
    scores->SaveTotalScore();
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE), 1234);
    // A total at the top of the range stays there instead of wrapping negative.
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 2147483000);
    scores->SaveTotalScore();
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE), 2147483647);
}

TEST(GameConstants, RandomFloatStaysInItsRange) {
    engine::Rng::SetProcessSeed(5);  // the same draws every run
    for (int i = 0; i < 200; ++i) {
        float v = GameConstants::GenerateRandomFloat(-3.0f, 5.0f);
        EXPECT_GE(v, -3.0f);
        EXPECT_LE(v, 5.0f);
        float r = GameConstants::GenerateRandomFloat(5.0f, -3.0f);  // reversed bounds
        EXPECT_GE(r, -3.0f);
        EXPECT_LE(r, 5.0f);
    }
    EXPECT_EQ(GameConstants::GenerateRandomFloat(2.0f, 2.0f), 2.0f);
    engine::Rng::ClearProcessSeed();
}

}  // namespace
