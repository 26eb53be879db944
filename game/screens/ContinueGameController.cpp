#include "game/screens/ContinueGameController.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/core/ScoresController.h"
#include "game/screens/SceneTransition.h"

namespace game {
using namespace engine;

void ContinueGameController::Start() {
    if (watchAdButton) watchAdButton->AddListener([this] { WatchAdAndPlayGame(); });
    if (finishGameButton) finishGameButton->AddListener([this] { FinishGame(); });
    ShowProperContinueGameContents();
}

void ContinueGameController::ShowProperContinueGameContents() {
    if (title) title->text = TITLE;
    Image* picture = watchAdButtonImage ? watchAdButtonImage : (watchAdButton ? watchAdButton->targetGraphic : nullptr);
    if (picture && playGameAgainAdFree) picture->sprite = playGameAgainAdFree;
}

void ContinueGameController::WatchAdAndPlayGame() {
    if (isFinishing_) return;  // the game is over; the game-over screen is on its way
    GameConstants::haveWatchedContinueRewardAd = true;
    if (auto* menu = menuAndGameController ? menuAndGameController->GetComponent<MenuGameController>() : nullptr)
        menu->ShowGameStuff();
}

void ContinueGameController::FinishGame() { LoadToFinishScene(); }

void ContinueGameController::LoadToFinishScene() {
    // The finish button can be pressed again (and again) while the transition plays; the game's
    // score goes into the total once, and once finished the game cannot be continued either.
    if (isFinishing_) return;
    isFinishing_ = true;
    if (watchAdButton) watchAdButton->interactable = false;
    if (finishGameButton) finishGameButton->interactable = false;
    if (auto* scores = scoresController ? scoresController->GetComponent<ScoresController>() : nullptr)
        scores->SaveTotalScore();
    PlayerPrefs::Save();
    Debug::Log("Game finished: total score " + std::to_string(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0)));
    if (auto* t = sceneTransition ? sceneTransition->GetComponent<SceneTransition>() : nullptr)
        StartCoroutine(t->LoadScene(GameConstants::GAME_OVER_SCENE));
}

}  // namespace game
