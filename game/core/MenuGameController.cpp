/*
 * Moves the Game scene between menu, play and the continue panel. Start looks up the components,
 * picks the level's platform and enters the menu; the play button leads to ShowGameStuff, and
 * BallController::Update calls ShowContinueGame while the ball lies below the board. No variable
 * records the current state: it exists only as visible panels and as flags on the other
 * components, so each switch has to set all of them that the previous state may have changed.
 * Handles are tested before use, so a scene lacking a part skips that step.
 */
#include "game/core/MenuGameController.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoresController.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/LevelDeterminer.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/services/PlayGamesController.h"
#include "game/weather/PhenomenonCreator.h"

namespace game {
using namespace engine;

namespace {

// The component of type T on the object, or an empty handle.
template <typename T>
Ref<T> Find(const GameObjectRef& o) {
    // A missing object and a missing component both end as an empty handle, so callers need one
    // test. `template` is required before ref because the type of c depends on T.
    T* c = o ? o->GetComponent<T>() : nullptr;
    return c ? c->template ref<T>() : Ref<T>();
}

void SetNumber(const Ref<Text>& label, int value) {
    if (label) label->text = std::to_string(value);
}

}  // namespace

// The handles do not follow later changes to the object fields; whoever replaces an object must
// look its component up again, as ActivateValidPlatform does.
void MenuGameController::FindComponents() {
    ballController_ = Find<BallController>(ball);
    wind_ = Find<WindController>(ball);
    platformController_ = Find<PlatformController>(platform);
    helpers_ = Find<GameHelperCreator>(gameHelperCreator);
    weather_ = Find<PhenomenonCreator>(phenomenonCreator);
    scores_ = Find<ScoresController>(scoresController);
    scoring_ = Find<ScoringSystem>(scoringSystem);
    services_ = Find<PlayGamesController>(leaderboardController);
    levels_ = Find<LevelDeterminer>(levelDeterminer);
}

// The order matters: the lookups come first because the later steps use their results, and the
// platform is chosen before ShowMenuStuff so that the pause and the menu shape reach the board
// actually used.
void MenuGameController::Start() {
    FindComponents();
    // The flag outlives the scene, so without this a continue used in an earlier game would still
    // count as spent.
    GameConstants::haveWatchedContinueRewardAd = false;
    Application::targetFrameRate = 60;
    if (services_) services_->InitializeConnection();
    SaveScoreToLeaderboard();
    ActivateValidPlatform();
    ShowMenuStuff();
    if (tapToPlayButton) tapToPlayButton->AddListener([this] { ShowGameStuff(); });
    if (showLeaderboard) showLeaderboard->AddListener([this] { ShowLeaderboard(); });
    if (scores_) {
        SetNumber(bestScore, scores_->GetBestScore());
        SetNumber(bestScoreInGame, scores_->GetBestScore());
    }
}

void MenuGameController::ShowMenuStuff() {
    if (mainMenuPanel) mainMenuPanel->SetActive(true);
    if (gamePanel) gamePanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(false);
    if (platformController_) platformController_->isPaused = true;
    // Higher than the play start at 2.5, giving the menu ball a longer drop.
    if (ball) ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
    // Also clears the ball's constant force, so no push from earlier play acts on it in the menu.
    if (ballController_) ballController_->MakeBallBouncable();
    if (boardSurface) boardSurface->bounciness = MENU_BOARD_BOUNCINESS;
    if (auto* shape = platform ? platform->GetComponent<StillBoardShape>() : nullptr) shape->UseMenuArc(true);
    if (wind_) wind_->isWindActive = false;
    if (helpers_) helpers_->isCreatorActive = false;
    if (weather_) weather_->isCreativeActive = false;
    if (scoring_) scoring_->isScoringPaused = true;
}

// Undoes what both the menu and the continue panel set, so it can follow either.
void MenuGameController::ShowGameStuff() {
    if (gamePanel) gamePanel->SetActive(true);
    if (mainMenuPanel) mainMenuPanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(false);
    // Play would stand still if the time scale had been left at 0 by a pause.
    Time::timeScale = 1.0f;
    if (platformController_) {
        platformController_->isPaused = false;
        platformController_->ResetRotation();
    }
    if (ballController_) {
        ballController_->ResetBallPosition();  // to (0, 2.5, 0), velocity kept
        // The menu ball may be on its way up from a bounce: moved down to the start it would
        // carry that speed up behind the score. It keeps its sideways and downward motion, so
        // play starts with the ball dropping onto the board.
        ballController_->DropUpwardSpeed();
        ballController_->StopBounciness();
    }
    // With the ball at 0.72, a hit at 5 m/s leaves at about 5 x 0.72 x 0.4 = 1.44 m/s; in the menu
    // it would be 5 x 0.97 x 1 = 4.85.
    if (boardSurface) boardSurface->bounciness = PLAY_BOARD_BOUNCINESS;
    if (auto* shape = platform ? platform->GetComponent<StillBoardShape>() : nullptr) shape->UseMenuArc(false);
    if (wind_) {
        wind_->isWindActive = true;
        wind_->RebuildWind();
    }
    // ShowContinueGame hides the board, so it has to be brought back here.
    if (platform) platform->SetActive(true);
    if (helpers_) {
        helpers_->isCreatorActive = true;
        helpers_->activePlatform = platform;
    }
    if (weather_) {
        weather_->isCreativeActive = true;
        weather_->platform = platform;
    }
    if (scoring_) scoring_->isScoringPaused = false;
}

// Runs again each frame until the ball is moved back up, so whatever is added here must bear
// repeating. The fall count does so by testing the panel before it is opened further down.
void MenuGameController::ShowContinueGame() {
    // Called every frame while the ball lies below the board: a fall is the panel's opening.
    if (!continueGamePanel || !continueGamePanel->activeSelf()) ++fallCount;
    TurnOnOrOffWatchAdButton();
    if (scores_) {
        SetNumber(scoreText, scores_->GetScore());
        // Comes before the best score is read, so the panel can show a record set by this very
        // game.
        scores_->CreateNewBestScore();
        SetNumber(bestScoreText, scores_->GetBestScore());
    }
    if (platformController_) platformController_->isPaused = true;
    if (helpers_) helpers_->isCreatorActive = false;
    if (weather_) weather_->isCreativeActive = false;
    // The spawners are switched off before their current items are removed.
    if (helpers_) helpers_->DeleteActiveHelper();
    if (weather_) weather_->DeleteActivePhenomenon();
    if (gamePanel) gamePanel->SetActive(false);
    if (mainMenuPanel) mainMenuPanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(true);
    if (platform) platform->SetActive(false);
    // Repeated every frame, this keeps gravity from building up speed while the panel is open.
    if (ballController_) ballController_->ResetSpeed();
    if (scoring_) scoring_->isScoringPaused = true;
}

void MenuGameController::TurnOnOrOffWatchAdButton() {
    const bool used = GameConstants::haveWatchedContinueRewardAd;
    Debug::Log(used ? "Switched off ad button" : "Switched on ad button");
    if (watchAdGameButton) watchAdGameButton->gameObject()->SetActive(!used);
}

// Without a level determiner, or when it returns null, the platform set by the scene builder stays
// in use with the component already found.
void MenuGameController::ActivateValidPlatform() {
    if (!levels_) return;
    if (GameObject* p = levels_->ProvidePlatform()) {
        platform = p->ref();
        platformController_ = Find<PlatformController>(platform);
    }
}

// A missing entry reads as 0, and 0 is not sent, so a new player posts nothing.
void MenuGameController::SaveScoreToLeaderboard() {
    std::int32_t best = PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0);
    std::int32_t total = PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0);
    if (!services_) return;
    if (best != 0) services_->AddScoreToLeaderBoard(ANDROID_BEST_SCORE_LEADERBOARD, best);
    if (total != 0) services_->AddScoreToLeaderBoard(ANDROID_TOTAL_SCORE_LEADERBOARD, total);
}

void MenuGameController::ShowLeaderboard() {
    if (services_) services_->ShowLeaderBoard();
}

}  // namespace game
