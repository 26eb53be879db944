#pragma once
// The controller of the "Game" scene: menu, play and continue panel in one scene, switched by
// showing panels and setting flags on the ball, platform, wind, spawners and scoring.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/services/LeaderboardSettings.h"

namespace game {

class MenuGameController : public engine::Component {
public:
    // The game service's identifiers of the two leaderboards: settings, read when the Game
    // scene is first built (game/services/LeaderboardSettings.h); these are the defaults.
    static inline std::string ANDROID_BEST_SCORE_LEADERBOARD = LeaderboardSettings::kDefaultBestScoreBoard;
    static inline std::string ANDROID_TOTAL_SCORE_LEADERBOARD = LeaderboardSettings::kDefaultTotalScoreBoard;

    engine::GameObjectRef mainMenuPanel;
    engine::Button* tapToPlayButton = nullptr;
    engine::Text* bestScore = nullptr;
    engine::Button* shopButton = nullptr;
    engine::Button* goToStore = nullptr;
    engine::Button* showLeaderboard = nullptr;
    engine::GameObjectRef gamePanel;
    engine::Text* bestScoreInGame = nullptr;
    engine::GameObjectRef continueGamePanel;
    engine::Text* scoreText = nullptr;
    engine::Text* bestScoreText = nullptr;
    engine::Button* watchAdGameButton = nullptr;
    engine::GameObjectRef ball;
    engine::GameObjectRef platform;
    engine::GameObjectRef gameHelperCreator;
    engine::GameObjectRef phenomenonCreator;
    engine::GameObjectRef scoresController;
    engine::GameObjectRef scoringSystem;
    engine::GameObjectRef leaderboardController;
    engine::GameObjectRef levelDeterminer;

    void Start() override;

    void ShowMenuStuff();
    void ShowGameStuff();
    void ShowContinueGame();
    void TurnOnOrOffWatchAdButton();
    void ActivateValidPlatform();
    void SaveScoreToLeaderboard();
    void ShowLeaderboard();
    void GoToShop() {}
    void GoToStore() {}

private:
    template <typename T>
    T* On(const engine::GameObjectRef& o) const {
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace game
