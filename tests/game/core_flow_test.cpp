// The "Game" scene as a player meets it: menu, play, a fall, the continue panel, continue once.
#include "GameSceneFixture.h"
#include "engine/physics/Rigidbody.h"

#include <glm/gtc/quaternion.hpp>


#include "engine/physics/Physics.h"
#include "engine/render/SceneComponents.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoringSystem.h"

using namespace engine;
using namespace game;

namespace {

// Tests share the loaded scene, the stored preferences and the static haveWatchedContinueRewardAd
// flag, which decides whether a fall offers a continue. Most load the scene, run two frames to
// reach a settled menu, then start play through the button or ShowGameStuff.
class FlowTest : public GameSceneTest {
protected:
    GameObject* Ball() { return scene->Find("Ball"); }
    // Drops the ball below the floor line, as a roll off the board would.
    void Fall() {
        // Half a unit past the line at -12. The position is written directly, so the frame that
        // follows is what lets the game notice the fall.
        Ball()->transform().SetPosition({0.0f, -12.5f, 0.0f});
        Frames(1);
    }
};

TEST_F(FlowTest, FirstRunOpensTheMenuWithDefaultsAndABouncingBall) {
    LogCapture log;
    Load();
    Frames(2);
    EXPECT_TRUE(log.Contains("Ball material: Ball_Materials/grey_material"));
    EXPECT_TRUE(Active("MainMenuPanel"));
    EXPECT_FALSE(Active("GamePanel"));
    EXPECT_FALSE(Active("ContinueGamePanel"));
    EXPECT_EQ(Label("BestScoreText"), "0");
    EXPECT_TRUE(Active("2d_1"));  // the level 0 board
    EXPECT_TRUE(Get<PlatformController>("2d_1")->isPaused);
    EXPECT_TRUE(Get<ScoringSystem>("ScoringSystem")->isScoringPaused);
    EXPECT_EQ(PlayerPrefs::GetString(GameConstants::PLATFORM_SHAPE), "platform_cylinder_shape");
    // Real physics: the menu ball drops onto the still board and keeps bouncing on it.
    float highestAfterBounce = -100.0f;
    bool bounced = false;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        bounced = bounced || Ball()->GetComponent<Rigidbody>()->velocity().y > 1.0f;
        if (bounced) highestAfterBounce = std::max(highestAfterBounce, Ball()->transform().position().y);
    }
    EXPECT_GT(highestAfterBounce, 1.3f);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        lowest = std::min(lowest, Ball()->transform().position().y);
        highest = std::max(highest, Ball()->transform().position().y);
    }
    EXPECT_GT(highest, 3.5f);  // still rising most of the way back to where it was dropped
    EXPECT_GT(lowest, 0.5f);   // and never through the board's top
    EXPECT_EQ(Get<ScoringSystem>("ScoringSystem")->score, 0);
}

TEST_F(FlowTest, PlayCountsSixtyPointsASecondAndAFallOpensTheContinuePanel) {
    // Low enough to be beaten within the 60 frames played, so the fall has a new best score to
    // store.
    PlayerPrefs::SetInt(GameConstants::BEST_SCORE, 30);
    Load();
    Frames(2);
    Tap("TapToPlayButton");
    EXPECT_TRUE(Active("GamePanel"));
    EXPECT_FALSE(Get<PlatformController>("2d_1")->isPaused);
    EXPECT_FLOAT_EQ(Ball()->transform().position().y, 2.5f);
    Frames(60);
    int score = Get<ScoringSystem>("ScoringSystem")->score;
    // One point per frame at 60 frames a second; the tolerance accepts 60 to 62.
    EXPECT_NEAR(score, 61, 1);
    EXPECT_EQ(Label("ScoreText"), std::to_string(score));
    EXPECT_EQ(Label("BestScoreInGameText"), "30");

    // Capturing starts here so that only messages from the fall onwards are seen.
    LogCapture log;
    Fall();
    score = Get<ScoringSystem>("ScoringSystem")->score;  // the fall's own frame may still count
    EXPECT_TRUE(Active("ContinueGamePanel"));
    EXPECT_TRUE(Active("ContinueButton"));
    EXPECT_FALSE(Active("2d_1"));
    EXPECT_TRUE(log.Contains("Switched on ad button"));
    EXPECT_EQ(Label("ContinueScoreText"), std::to_string(score));
    EXPECT_EQ(Label("ContinueBestScoreText"), std::to_string(score));  // the new best already shows
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::BEST_SCORE), score);
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE), score);
    Frames(30);  // the panel stays; the score stands still
    EXPECT_EQ(Get<ScoringSystem>("ScoringSystem")->score, score);
}

TEST_F(FlowTest, TheSecondFallOfAGameOffersNoContinue) {
    Load();
    Frames(2);
    Tap("TapToPlayButton");
    Frames(30);
    Fall();
    int atFall = Get<ScoringSystem>("ScoringSystem")->score;
    // The continue button's own controller sets the flag; here the play resumes as it does.
    GameConstants::haveWatchedContinueRewardAd = true;
    Get<MenuGameController>("MenuGameController")->ShowGameStuff();
    Frames(30);
    // Thirty frames give about thirty points, with one frame of slack. A score restarted from 0
    // would fail, since the first part of the game already earned its own points.
    EXPECT_GE(Get<ScoringSystem>("ScoringSystem")->score, atFall + 29);  // counting on from the fall
    LogCapture log;
    Fall();
    Frames(4);
    EXPECT_FALSE(Active("ContinueButton"));
    EXPECT_TRUE(Active("FinishButton"));
    // Fall runs one frame and Frames(4) four more, which makes five messages.
    EXPECT_EQ(log.Count("Switched off ad button"), 5);  // once per frame while the panel shows
}

TEST_F(FlowTest, ContinuingStartsTheBoardFromItsPlacedRotation) {
    Load();
    Frames(2);
    Tap("TapToPlayButton");
    GameObject* board = scene->Find("2d_1");
    ASSERT_NE(board, nullptr);
    const glm::quat placed = board->transform().localRotation();
    // The player has tilted the board by 15 degrees when the ball falls.
    board->transform().SetLocalRotation(placed * glm::angleAxis(glm::radians(15.0f), glm::vec3(0, 0, 1)));
    Frames(1);
    Fall();
    ASSERT_TRUE(Active("ContinueButton"));
    Tap("ContinueButton");
    ASSERT_TRUE(Active("GamePanel"));
    // The same object is reused after the continue, not a fresh copy, so a tilt that is not reset
    // would carry over.
    ASSERT_EQ(scene->Find("2d_1"), board);
    // The inverse of the placed rotation times the current one is the turn still left: 0 when the
    // board is back in place, about 15 if the tilt stayed.
    const float left = glm::degrees(glm::angle(glm::inverse(placed) * board->transform().localRotation()));
    EXPECT_NEAR(left, 0.0f, 0.01f) << "degrees of the old tilt left over";
}

TEST_F(FlowTest, FallLineIsAtExactlyMinusTwelve) {
    Load();
    Frames(2);
    // The line itself counts as fallen, and a hundredth above it does not.
    struct Case { float y; bool fallen; } cases[] = {{-12.0f, true}, {-11.99f, false}, {-30.0f, true}};
    auto* ball = Get<BallController>("Ball");
    for (auto c : cases) {
        Ball()->transform().SetPosition({0, c.y, 0});
        // No frame runs after the move, so the answer must come from the current position and not
        // from a value kept since the last frame.
        EXPECT_EQ(ball->IsGameOver(), c.fallen) << c.y;
    }
}

TEST_F(FlowTest, TapToPlayInMidAirMovesTheBallAndKeepsItsVelocity) {
    Load();
    Frames(50);  // bouncing behind the menu
    auto* rb = Ball()->GetComponent<Rigidbody>();
    Frames(1);
    // Read right before the call with no frame in between, so gravity cannot account for any
    // difference.
    glm::vec3 before = rb->velocity();
    Get<MenuGameController>("MenuGameController")->ShowGameStuff();
    EXPECT_FLOAT_EQ(Ball()->transform().position().y, 2.5f);
    EXPECT_NEAR(glm::length(rb->velocity() - before), 0.0f, 1e-4f);
}

TEST_F(FlowTest, StoredBallLookIsWornAndAnUnknownOneStillLogsItsPath) {
    struct Case { std::string path; bool hasMaterial; } cases[] = {
        {"Ball_Materials/basketball", true}, {"Ball_Materials/no_such_ball", false}};
    for (const auto& c : cases) {
        PlayerPrefs::SetString(GameConstants::BALL_MATERIAL, c.path);
        LogCapture log;
        Load();
        Frames(1);
        EXPECT_TRUE(log.Contains("Ball material: " + c.path));
        auto* r = Ball()->GetComponent<MeshRenderer>();
        // An unknown path leaves the renderer with a null material, and the scene must still load
        // and run its frame.
        EXPECT_EQ(r->sharedMaterial() != nullptr, c.hasMaterial) << c.path;
        // The look is read again only by a new load, so each case ends by unloading.
        SceneManager::Unload();
    }
}

TEST_F(FlowTest, SurfaceSwitchesWriteTheBallMaterial) {
    Load();
    Frames(2);
    auto* ball = Get<BallController>("Ball");
    // A reference to the live material, so each check below sees what the ball's methods have just
    // written.
    auto& m = *ball->bouncyMaterial;
    EXPECT_FLOAT_EQ(m.bounciness, 0.97f);  // menu
    ball->StopBounciness();
    EXPECT_FLOAT_EQ(m.bounciness, 0.72f);
    ball->MakeBallRainSlippery();
    EXPECT_FLOAT_EQ(m.dynamicFriction, 0.4f);
    ball->MakeBallSnowSlippery();
    EXPECT_FLOAT_EQ(m.dynamicFriction, 0.2f);
    // 0.9 is a value none of the switches sets, which shows that ending the weather writes a fixed
    // 0.6 and does not restore an earlier friction.
    m.dynamicFriction = 0.9f;  // whatever it was, the end of the weather leaves 0.6
    ball->MakeBallNotSlippery();
    EXPECT_FLOAT_EQ(m.dynamicFriction, 0.6f);
    // The collider must hold this very object; with a copy, the switches would change numbers that
    // the physics never sees.
    EXPECT_EQ(Ball()->GetComponent<SphereCollider>()->material.get(), &m);
}

TEST_F(FlowTest, ReturningToTheSceneAllowsAContinueAgain) {
    Load();
    Frames(2);
    // The flag is static and outlives the scene. It is set after the first load, so only the
    // second load can clear it.
    GameConstants::haveWatchedContinueRewardAd = true;
    SceneManager::LoadSceneAsync("Game");
    // The load is asynchronous, so frames have to run before the new scene is in place.
    Frames(2);
    EXPECT_FALSE(GameConstants::haveWatchedContinueRewardAd);
}

}  // namespace
