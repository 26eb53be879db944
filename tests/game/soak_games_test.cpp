// Thirty seeded games back to back on the real scenes, through engine frames: the autopilot plays
// whole games (tap to play, steer, collect power-ups, fall, mostly continue and fall again,
// finish, replay) while random presses (the pause button among them), random shakes of the phone
// and impatient taps come on top, with power-ups and weather running. After every frame nothing physical is NaN; after every
// fall, once the power-ups still running have had their time, the ball, the board, the wind and
// the scene are back to how the game flow leaves them; after every finished game the stored
// total is the sum of the finished games and the best their maximum. A use of an object that no
// longer exists stops the run (the handles assert in the sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GameSceneFixture.h"
#include "engine/core/Application.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/core/ScoringSystem.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/DemoReport.h"
#include "game/environment/WindController.h"

using namespace engine;
using namespace game;
using Stage = Autopilot::Stage;

namespace {

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <typename T>
T* AnyOf(Scene& s) {  // active or not
    for (const auto& o : s.objects())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
}

class SoakTest : public GameSceneTest {
protected:
    struct Session {
        std::uint64_t seed;
        int startTotal;  // picks the level: its board, its game mode and the weather that can come
        int startBest;
        int games;
        float frameTime;  // 0: a different one every frame, from 1/120 to 1/20 s
    };

    // What a scene looks like before any power-up or phenomenon has touched it.
    struct Normal {
        glm::vec3 platformScale{1.0f}, platformPosition{0.0f};
        float lightIntensity = 1.0f;
        std::uint32_t cullingMask = 0;
    };

    DemoReport report;
    int allFinished = 0;
    float settleSeconds = 5.3f;  // longest power-up effect (5 s) plus a little

    void Play(const Session& run) {
        SCOPED_TRACE("seed " + std::to_string(run.seed) + ", total " + std::to_string(run.startTotal));
        SceneManager::Unload();
        PlayerPrefs::Close();
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(run.seed);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, run.startTotal);
        PlayerPrefs::SetInt(GameConstants::BEST_SCORE, run.startBest);
        Load();

        Autopilot pilot;
        pilot.PlayWholeGames(run.seed);
        pilot.player.menuSeconds = 0.3f;
        pilot.player.panelSeconds = settleSeconds + 0.2f;  // the checks below come first
        pilot.player.minLifeSeconds = 8.0f;                // long enough for power-ups and weather
        pilot.player.maxLifeSeconds = 24.0f;
        pilot.player.continueShare = 0.75f;
        Rng hands(run.seed * 31 + 7);

        const Scene* normalOf = nullptr;
        Normal normal;
        long long finishedSum = 0;
        int best = run.startBest, finished = 0, lastFallScore = -1;
        Stage stage = Stage::None;
        float stageTime = 0.0f;
        int stageFrames = 0;
        bool settledChecked = false;
        int holdFrames = 0;  // of a random press still down
        const float shortest = run.frameTime > 0.0f ? run.frameTime : 1.0f / 120;
        const long long maxFrames = static_cast<long long>(run.games * 150.0f / shortest);

        for (long long frame = 0; finished < run.games; ++frame) {
            ASSERT_LT(frame, maxFrames) << "the games do not come to an end; stage " << static_cast<int>(stage);
            const float dt = run.frameTime > 0.0f ? run.frameTime : hands.Range(1.0f / 120, 1.0f / 20);
            Input::BeginFrame();
            const Stage now = Autopilot::StageOf(scene);
            // Random hands during play: a press somewhere (the pause button too), now and then.
            if (holdFrames > 0 && --holdFrames == 0) Input::SetPointer(false, Input::mousePosition());
            if (now == Stage::Play && holdFrames == 0 && hands.Value() < 1.0f / 120.0f) {
                Input::SetPointer(true, glm::vec2(hands.Value() * static_cast<float>(Screen::width), hands.Value() * static_cast<float>(Screen::height)));
                holdFrames = hands.Range(1, 30);
            }
            // Impatient taps on the finish or replay button again, while the next scene is coming.
            const char* again = now == Stage::Continue ? "FinishButton" : now == Stage::GameOver ? "ReplayButton" : nullptr;
            if (again && holdFrames == 0 && stageTime > pilot.player.panelSeconds + 0.3f && hands.Value() < 0.25f)
                if (GameObject* b = scene->Find(again)) {
                    Input::SetPointer(true, b->GetComponent<RectTransform>()->ScreenRect().center());
                    holdFrames = 1;
                }
            pilot.BeforeFrame();
            // ... and a hand that is not quite steady.
            if (now == Stage::Play && !pilot.lettingGo() && hands.Value() < 0.05f)
                Input::SetGyroRate(Input::gyro.rotationRateUnbiased +
                                   glm::vec3(hands.Range(-1.0f, 1.0f), 0.0f, hands.Range(-1.0f, 1.0f)));
            report.Observe(scene, dt);
            Engine::RunFrame(dt);
            scene = SceneManager::Active();
            ASSERT_NE(scene, nullptr);

            const Stage after = Autopilot::StageOf(scene);
            // The continue panel is left only by the player's own choice on it, made once it was
            // on screen: never by a press that was meant for the game.
            if (stage == Stage::Continue && after != Stage::Continue) {
                EXPECT_GE(stageTime, pilot.player.panelSeconds - 0.1f)
                    << "the continue panel was left after " << stageTime << " s, for game " << finished + 1;
            }
            if (after != stage) {
                stageTime = 0.0f;
                stageFrames = 0;
                settledChecked = false;
            } else {
                stageTime += dt;
                ++stageFrames;
            }
            auto* flow = AnyOf<MenuGameController>(*scene);
            GameObject* ball = scene->Find("Ball");
            auto* body = ball ? ball->GetComponent<Rigidbody>() : nullptr;
            if (body) {
                ASSERT_TRUE(Finite(ball->transform().position()) && Finite(body->velocity()) &&
                            Finite(body->angularVelocity()))
                    << "frame " << frame;
            }
            GameObject* board = flow && flow->platform ? flow->platform.get() : nullptr;
            if (board) {
                const glm::quat q = board->transform().rotation();
                ASSERT_TRUE(Finite(board->transform().position()) && std::isfinite(q.w) && Finite({q.x, q.y, q.z}))
                    << "frame " << frame;
            }

            // A fresh "Game" scene, its first frame run: note its untouched board and scene.
            if (after == Stage::Menu && stageFrames == 1 && board) {
                normalOf = scene;
                normal.platformScale = board->transform().localScale();
                normal.platformPosition = board->transform().position();
                auto* light = scene->Find("Directional Light");
                normal.lightIntensity = light ? light->GetComponent<Light>()->intensity : 1.0f;
                auto* cam = scene->FindWithTag("MainCamera");
                normal.cullingMask = cam ? cam->GetComponent<Camera>()->cullingMask : 0;
                EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
                EXPECT_FALSE(GameConstants::haveWatchedContinueRewardAd);
                ExpectBall(*ball, 0.97f);
            }
            if (after == Stage::Continue && stage != Stage::Continue) {
                auto* scoring = AnyOf<ScoringSystem>(*scene);
                lastFallScore = scoring ? scoring->score : -1;
            }
            // The continue panel, once whatever was still running has had its time.
            if (after == Stage::Continue && !settledChecked && stageTime >= settleSeconds && normalOf == scene) {
                settledChecked = true;
                SCOPED_TRACE("after a fall in game " + std::to_string(finished + 1));
                ExpectBall(*ball, 0.72f);
                ASSERT_NE(board, nullptr);
                EXPECT_EQ(board->transform().localScale(), normal.platformScale) << board->name;
                EXPECT_EQ(board->transform().position(), normal.platformPosition) << board->name;
                EXPECT_FALSE(board->activeSelf());
                auto* wind = ball->GetComponent<WindController>();
                EXPECT_FALSE(wind->isWindDisabled);
                EXPECT_FALSE(wind->isHurricaneActive);
                auto* scoring = AnyOf<ScoringSystem>(*scene);
                EXPECT_EQ(scoring->multiplier, 1.0f);
                EXPECT_EQ(scoring->score, lastFallScore);
                EXPECT_EQ(scene->Find("Directional Light")->GetComponent<Light>()->intensity, normal.lightIntensity);
                EXPECT_EQ(scene->FindWithTag("MainCamera")->GetComponent<Camera>()->cullingMask, normal.cullingMask);
            }
            // A finished game: the total is the sum of the finished games, the best their maximum.
            if (after == Stage::GameOver && stage != Stage::GameOver) {
                ++finished;
                const int score = PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, -1);
                EXPECT_EQ(score, lastFallScore) << "game " << finished;
                finishedSum += score;
                best = std::max(best, score);
                EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, -1), run.startTotal + finishedSum);
                EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::BEST_SCORE, -1), best);
            }
            if (after == Stage::GameOver && stageFrames == 1) {  // its first frame has filled the labels
                EXPECT_EQ(Label("GameOverScoreText"), std::to_string(lastFallScore));
                EXPECT_EQ(Label("GameOverTotalScoreText"), std::to_string(run.startTotal + finishedSum));
                EXPECT_EQ(Label("GameOverBestScoreText"), std::to_string(best));
            }
            stage = after;
            if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
        }
        allFinished += finished;
    }

    // The ball as the game flow sets it: weight 5, its own size, a dry surface, the flow's bounce.
    void ExpectBall(GameObject& ball, float bounciness) {
        EXPECT_EQ(ball.GetComponent<Rigidbody>()->mass, 5.0f);
        EXPECT_EQ(ball.transform().localScale(), glm::vec3(1.0f));
        auto* ctl = ball.GetComponent<BallController>();
        ASSERT_TRUE(ctl && ctl->bouncyMaterial);
        EXPECT_FLOAT_EQ(ctl->bouncyMaterial->bounciness, bounciness);
        EXPECT_FLOAT_EQ(ctl->bouncyMaterial->dynamicFriction, 0.6f);
    }
};

TEST_F(SoakTest, GamesBackToBackKeepScoresAndTheSceneSound) {
    // Level 0 (the flat board, rain, snow and fog), level 12 (the earthquake joins), level 35
    // (a 3D board, all six phenomena, the upgraded game mode) and level 21, at 60 and 30 frames a
    // second and at an uneven frame rate.
    const Session sessions[] = {
        {11, 0, 0, 8, 1.0f / 60},
        {12, 12000, 2500, 7, 1.0f / 30},
        {13, 35000, 900, 8, 1.0f / 60},
        {14, 21000, 0, 7, 0.0f},
    };
    for (const Session& s : sessions) {
        Play(s);
        if (HasFailure()) break;
    }
    std::printf("[soak] %d games finished, %d falls, %d continues; power-ups %d, phenomena %d\n", allFinished,
                report.falls, report.continues, report.powerUpsCollected(), report.phenomenaSeen());
    for (const auto& [kind, n] : report.phenomena) std::printf("[soak]   %s %d\n", kind.c_str(), n);
    for (const auto& [kind, n] : report.powerUps) std::printf("[soak]   %s %d\n", kind.c_str(), n);
    EXPECT_EQ(allFinished, 30);
    // Most games were continued once, some finished at the first fall.
    EXPECT_GT(report.continues, allFinished / 2);
    EXPECT_LT(report.continues, allFinished);
    EXPECT_EQ(report.falls, allFinished + report.continues);
    // Power-ups and weather really were part of it.
    EXPECT_GE(report.powerUps.size(), 5u);
    EXPECT_GE(report.phenomenaSeen(), 10);
    EXPECT_TRUE(report.phenomena.count("EarthQuake") || report.phenomena.count("Lightning") ||
                report.phenomena.count("Hurricane"));
}

}  // namespace
