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

void MenuGameController::Start() {
    GameConstants::haveWatchedContinueRewardAd = false;
    Application::targetFrameRate = 60;
    if (auto* pg = On<PlayGamesController>(leaderboardController)) pg->InitializeConnection();
    SaveScoreToLeaderboard();
    ActivateValidPlatform();
    ShowMenuStuff();
    if (tapToPlayButton) tapToPlayButton->AddListener([this] { ShowGameStuff(); });
    if (shopButton) shopButton->AddListener([this] { GoToShop(); });
    if (goToStore) goToStore->AddListener([this] { GoToStore(); });
    if (showLeaderboard) showLeaderboard->AddListener([this] { ShowLeaderboard(); });
    if (auto* scores = On<ScoresController>(scoresController)) {
        if (bestScore) bestScore->text = std::to_string(scores->GetBestScore());
        if (bestScoreInGame) bestScoreInGame->text = std::to_string(scores->GetBestScore());
    }
}

void MenuGameController::ShowMenuStuff() {
    if (mainMenuPanel) mainMenuPanel->SetActive(true);
    if (gamePanel) gamePanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(false);
    if (auto* p = On<PlatformController>(platform)) p->isPaused = true;
    if (ball) ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
    if (auto* b = On<BallController>(ball)) b->MakeBallBouncable();
    if (auto* w = On<WindController>(ball)) w->isWindActive = false;
    if (auto* g = On<GameHelperCreator>(gameHelperCreator)) g->isCreatorActive = false;
    if (auto* ph = On<PhenomenonCreator>(phenomenonCreator)) ph->isCreativeActive = false;
    if (auto* s = On<ScoringSystem>(scoringSystem)) s->isScoringPaused = true;
}

void MenuGameController::ShowGameStuff() {
    if (gamePanel) gamePanel->SetActive(true);
    if (mainMenuPanel) mainMenuPanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(false);
    Time::timeScale = 1.0f;
    if (auto* p = On<PlatformController>(platform)) {
        p->isPaused = false;
        p->ResetRotation();
    }
    if (auto* b = On<BallController>(ball)) b->ResetBallPosition();
    if (ball) ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
    if (auto* b = On<BallController>(ball)) b->StopBounciness();
    if (auto* w = On<WindController>(ball)) {
        w->isWindActive = true;
        w->RebuildWind();
    }
    if (platform) platform->SetActive(true);
    if (auto* g = On<GameHelperCreator>(gameHelperCreator)) {
        g->isCreatorActive = true;
        g->activePlatform = platform;
    }
    if (auto* ph = On<PhenomenonCreator>(phenomenonCreator)) {
        ph->isCreativeActive = true;
        ph->platform = platform;
    }
    if (auto* s = On<ScoringSystem>(scoringSystem)) s->isScoringPaused = false;
}

void MenuGameController::ShowContinueGame() {
    TurnOnOrOffWatchAdButton();
    auto* scores = On<ScoresController>(scoresController);
    if (scores && scoreText) scoreText->text = std::to_string(scores->GetScore());
    if (scores) scores->CreateNewBestScore();
    if (scores && bestScoreText) bestScoreText->text = std::to_string(scores->GetBestScore());
    if (auto* p = On<PlatformController>(platform)) p->isPaused = true;
    auto* helpers = On<GameHelperCreator>(gameHelperCreator);
    auto* weather = On<PhenomenonCreator>(phenomenonCreator);
    if (helpers) helpers->isCreatorActive = false;
    if (weather) weather->isCreativeActive = false;
    if (helpers) helpers->DeleteActiveHelper();
    if (weather) weather->DeleteActivePhenomenon();
    if (gamePanel) gamePanel->SetActive(false);
    if (mainMenuPanel) mainMenuPanel->SetActive(false);
    if (continueGamePanel) continueGamePanel->SetActive(true);
    if (platform) platform->SetActive(false);
    if (auto* b = On<BallController>(ball)) b->ResetSpeed();
    if (auto* s = On<ScoringSystem>(scoringSystem)) s->isScoringPaused = true;
}

void MenuGameController::TurnOnOrOffWatchAdButton() {
    GameObject* button = watchAdGameButton ? watchAdGameButton->gameObject() : nullptr;
    if (GameConstants::haveWatchedContinueRewardAd) {
        Debug::Log("Switched off ad button");
        if (button) button->SetActive(false);
    } else {
        Debug::Log("Switched on ad button");
        if (button) button->SetActive(true);
    }
}

void MenuGameController::ActivateValidPlatform() {
    if (auto* levels = On<LevelDeterminer>(levelDeterminer))
        if (GameObject* p = levels->ProvidePlatform()) platform = p->ref();
}

void MenuGameController::SaveScoreToLeaderboard() {
    auto* pg = On<PlayGamesController>(leaderboardController);
    std::int32_t best = PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0);
    std::int32_t total = PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0);
    if (!pg) return;
    if (best != 0) pg->AddScoreToLeaderBoard(ANDROID_BEST_SCORE_LEADERBOARD, best);
    if (total != 0) pg->AddScoreToLeaderBoard(ANDROID_TOTAL_SCORE_LEADERBOARD, total);
}

void MenuGameController::ShowLeaderboard() {
    if (auto* pg = On<PlayGamesController>(leaderboardController)) pg->ShowLeaderBoard();
}

}  // namespace game
