// The end of a game: the continue panel's buttons, the game-over screen and the way back.
#include "GameSceneFixture.h"

#include "game/core/GameConstants.h"
#include "game/core/HintController.h"
#include "game/core/ScoringSystem.h"
#include "game/screens/ContinueGameController.h"
#include "game/screens/SceneTransition.h"

using namespace engine;
using namespace game;

namespace {

// Plays games through the Game and GameOver scenes and checks what survives each step: the score
// over a continue, the stored totals over a finish, the flags over a replay. PlayAndFall taps
// through the menu and hands over to FallWith, which a test calls again for a fall after a
// continue. Finish only starts a transition, so a test must run enough frames before it looks at
// GameOver. At 60 frames a second the 0.4 s are 24 frames, and a Tap uses two of them.
class ScreensFlowTest : public GameSceneTest {
protected:
    // Menu, play, a game worth `score` points, and the fall that opens the continue panel.
    void PlayAndFall(int score) {
        Load();
        Frames(2);
        Tap("TapToPlayButton");
        FallWith(score);
    }
    // Sets the score by hand and puts the ball far below, so one frame is enough for the game to
    // notice the fall. An ASSERT in a helper leaves only the helper, so the calling test runs on
    // after a failure here.
    void FallWith(int score) {
        Get<ScoringSystem>("ScoringSystem")->score = score;
        Get<ScoringSystem>("ScoringSystem")->isScoringPaused = true;  // an exact score to check
        scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
        Frames(1);
        ASSERT_TRUE(Active("ContinueGamePanel"));
    }
    std::string SceneName() const { return SceneManager::Active()->name(); }
};

TEST_F(ScreensFlowTest, ThePanelAsksAndContinueResumesTheSameGameOnce) {
    PlayAndFall(420);
    EXPECT_EQ(Label("ContinueTitleText"), "Continue or finish game?");
    Tap("ContinueButton");
    EXPECT_TRUE(GameConstants::haveWatchedContinueRewardAd);
    EXPECT_TRUE(Active("GamePanel"));
    EXPECT_EQ(Get<ScoringSystem>("ScoringSystem")->score, 420);
    FallWith(480);
    EXPECT_EQ(Label("ContinueTitleText"), "Continue or finish game?");
    EXPECT_FALSE(Active("ContinueButton"));  // once per game
    EXPECT_TRUE(Active("FinishButton"));
}

TEST_F(ScreensFlowTest, FinishAddsTheWholeGameOnceHoweverOftenItIsPressed) {
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 1000);
    PlayAndFall(300);
    Tap("ContinueButton");
    FallWith(750);
    // A frantic player: the button again and again while the curtain comes down, and a direct
    // call on top.
    for (int i = 0; i < 5; ++i) Tap("FinishButton");
    Get<ContinueGameController>("ContinueGameController")->LoadToFinishScene();
    // 1000 + 750: the game counts once, with its last score. Adding at the first fall too would
    // give 2050, and adding on a second press 2500.
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE), 1750);
    // Continue is no way back into a finished game either.
    Get<ContinueGameController>("ContinueGameController")->WatchAdAndPlayGame();
    EXPECT_FALSE(Active("GamePanel"));
    // The five taps took about ten frames, 0.17 s, so the checks above still ran in the game
    // scene.
    Frames(30);
    ASSERT_EQ(SceneName(), "GameOver");
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE), 1750);
    EXPECT_EQ(Label("GameOverScoreText"), "750");
    EXPECT_EQ(Label("GameOverTotalScoreText"), "1750");
}

TEST_F(ScreensFlowTest, TheGameOverSceneLoadsAfterTheTransitionNotBefore) {
    PlayAndFall(100);
    Tap("FinishButton");  // two frames of the 0.4 s gone
    Frames(20);           // 22 frames: 0.37 s
    EXPECT_EQ(SceneName(), "Game");
    EXPECT_TRUE(Active("ContinueGamePanel"));
    Frames(4);
    EXPECT_EQ(SceneName(), "GameOver");
}

// One row: the stored best and total before the game, the game's score, and what the screen must
// show afterwards.
struct GameOverCase {
    int best, totalBefore, score;
    const char *shownBest, *shownTotal;
    bool newBest;
};

TEST_F(ScreensFlowTest, TheGameOverScreenShowsTheStoredScoresAndCountsTheGame) {
    const GameOverCase cases[] = {
        {100, 0, 250, "250", "250", true},     // beat the best; first finished game
        {900, 4000, 250, "900", "4250", false},
        {250, 10, 250, "250", "260", true},    // equalled the best
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(GameConstants::BEST_SCORE, c.best);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.totalBefore);
        // Written anew for each row, because the finished game of the row before has already
        // raised it to 5.
        PlayerPrefs::SetInt(GameConstants::NEW_GAME_PLAYED_COUNT, 4);
        PlayAndFall(c.score);
        Tap("FinishButton");
        Frames(30);
        ASSERT_EQ(SceneName(), "GameOver");
        EXPECT_EQ(Label("GameOverScoreText"), std::to_string(c.score));
        EXPECT_EQ(Label("GameOverBestScoreText"), c.shownBest);
        EXPECT_EQ(Label("GameOverTotalScoreText"), c.shownTotal);
        EXPECT_EQ(Active("NewBestBadge"), c.newBest);
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::NEW_GAME_PLAYED_COUNT), 5);
    }
}

TEST_F(ScreensFlowTest, TheFirstGameShowsHowToPlayAndTheNextOneDoesNot) {
    PlayAndFall(40);
    Tap("ContinueButton");
    Frames(1);
    ASSERT_TRUE(Active("GamePanel"));
    EXPECT_EQ(Label("HintText"), HintController::KEYS_HINT);  // the whole first game, continue too
    Input::SetGyroscopePresent(true);
    Frames(1);
    EXPECT_EQ(Label("HintText"), HintController::GYROSCOPE_HINT);
    Input::SetGyroscopePresent(false);
    FallWith(40);
    Tap("FinishButton");
    Frames(30);
    ASSERT_EQ(SceneName(), "GameOver");
    Frames(40);
    Tap("ReplayButton");
    Frames(30);
    ASSERT_EQ(SceneName(), "Game");
    Frames(2);
    Tap("TapToPlayButton");
    ASSERT_TRUE(Active("GamePanel"));
    EXPECT_FALSE(Active("HintText"));
}

TEST_F(ScreensFlowTest, AnEmptyStoreShowsZerosAndReplayReturnsToAFreshMenu) {
    SceneManager::LoadNow("GameOver");
    // LoadNow swaps scenes at once, without the curtain, so the fixture's pointer is moved to the
    // new scene by hand.
    scene = SceneManager::Active();
    Frames(2);
    EXPECT_EQ(Label("GameOverScoreText"), "0");
    EXPECT_EQ(Label("GameOverBestScoreText"), "0");
    EXPECT_EQ(Label("GameOverTotalScoreText"), "0");
    // Zero equals the stored best of zero, but unlike 250 against 250 above it earns no badge.
    EXPECT_FALSE(Active("NewBestBadge"));
    // Showing the screen is what counts a game, even with nothing stored: 0 becomes 1.
    EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::NEW_GAME_PLAYED_COUNT), 1);
    GameConstants::haveWatchedContinueRewardAd = true;
    Tap("ReplayButton");
    Frames(30);
    ASSERT_EQ(SceneName(), "Game");
    Frames(1);
    EXPECT_TRUE(Active("MainMenuPanel"));
    EXPECT_FALSE(Active("GamePanel"));
    EXPECT_FALSE(GameConstants::haveWatchedContinueRewardAd);  // the next game may continue again
}

TEST_F(ScreensFlowTest, TheCurtainCoversTheScreenBeforeTheLoadAndOpensTheNextScene) {
    PlayAndFall(10);
    // This animator belongs to the game scene, so it is read only up to the load; after that the
    // curtain is checked by name.
    auto* animator = Get<TransitionAnimator>("SceneTransition");
    ASSERT_NE(animator, nullptr);
    Frames(30);  // the game scene's own opening has finished
    EXPECT_FALSE(Active("TransitionCurtain"));
    Tap("FinishButton");
    EXPECT_TRUE(animator->isCovering());
    EXPECT_TRUE(Active("TransitionCurtain"));
    Frames(20);  // 0.37 s
    EXPECT_TRUE(animator->isCovered());
    // Position 0 is the curtain fully down, reached by 0.37 s, before the scenes are swapped at
    // 0.4 s.
    EXPECT_FLOAT_EQ(scene->Find("TransitionCurtain")->GetComponent<RectTransform>()->position.y, 0.0f);
    Frames(4);
    ASSERT_EQ(SceneName(), "GameOver");
    EXPECT_TRUE(Active("TransitionCurtain"));  // the new scene opens behind the curtain
    Frames(40);
    EXPECT_FALSE(Active("TransitionCurtain"));
}

}  // namespace
