#pragma once
// The controller of the "Game" scene: menu, play and continue panel in one scene, switched by
// showing panels and setting flags on the ball, platform, wind, spawners and scoring.
//
// Its fields are handles set by the scene builder. On its first frame it finds, once, the
// component each object handle carries; `platform` is looked up again when it is replaced.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/ui/Widgets.h"
#include "game/services/LeaderboardSettings.h"

namespace game {

class BallController;
class GameHelperCreator;
class LevelDeterminer;
class PhenomenonCreator;
class PlatformController;
class PlayGamesController;
class ScoresController;
class ScoringSystem;
class WindController;

class MenuGameController : public engine::Component {
public:
    // The game service's identifiers of the two leaderboards: settings, read when the Game
    // scene is first built (game/services/LeaderboardSettings.h); these are the defaults. The
    // names are the service's; the same two boards are used on every platform.
    static inline std::string ANDROID_BEST_SCORE_LEADERBOARD = LeaderboardSettings::kDefaultBestScoreBoard;
    static inline std::string ANDROID_TOTAL_SCORE_LEADERBOARD = LeaderboardSettings::kDefaultTotalScoreBoard;

    engine::GameObjectRef mainMenuPanel;
    engine::Ref<engine::Button> tapToPlayButton;
    engine::Ref<engine::Text> bestScore;
    // Leaving for the shop is SceneChanger's listener on this button; this controller adds none.
    engine::Ref<engine::Button> shopButton;
    // The store button: hidden, it has nothing to open in this game.
    engine::Ref<engine::Button> goToStore;
    engine::Ref<engine::Button> showLeaderboard;
    engine::GameObjectRef gamePanel;
    engine::Ref<engine::Text> bestScoreInGame;
    engine::GameObjectRef continueGamePanel;
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> bestScoreText;
    // The continue panel's CONTINUE button (one free continue a game; the game shows no ads).
    engine::Ref<engine::Button> watchAdGameButton;
    engine::GameObjectRef ball;      // carries BallController and WindController
    engine::GameObjectRef platform;  // the level's platform, carries PlatformController
    engine::GameObjectRef gameHelperCreator;
    engine::GameObjectRef phenomenonCreator;
    engine::GameObjectRef scoresController;
    engine::GameObjectRef scoringSystem;
    engine::GameObjectRef leaderboardController;  // carries PlayGamesController
    engine::GameObjectRef levelDeterminer;
    // The surface every board shares. The ball's bounce on it is the ball's bounciness times the
    // board's: behind the menu the board gives the ball its whole bounce back (0.97), so the
    // menu ball keeps bouncing; in play it takes most of it (0.72 x 0.4), so no bounce throws the
    // ball off the board or up behind the score.
    std::shared_ptr<engine::PhysicsMaterial> boardSurface;
    static constexpr float MENU_BOARD_BOUNCINESS = 1.0f;
    static constexpr float PLAY_BOARD_BOUNCINESS = 0.4f;

    // How often the ball fell in this visit (each opening of the continue panel).
    int fallCount = 0;

    void Start() override;

    void ShowMenuStuff();
    void ShowGameStuff();
    void ShowContinueGame();
    // Shows the continue button while this game's one continue is unused, hides it after.
    void TurnOnOrOffWatchAdButton();
    void ActivateValidPlatform();
    void SaveScoreToLeaderboard();
    void ShowLeaderboard();

private:
    void FindComponents();

    engine::Ref<BallController> ballController_;
    engine::Ref<WindController> wind_;
    engine::Ref<PlatformController> platformController_;
    engine::Ref<GameHelperCreator> helpers_;
    engine::Ref<PhenomenonCreator> weather_;
    engine::Ref<ScoresController> scores_;
    engine::Ref<ScoringSystem> scoring_;
    engine::Ref<PlayGamesController> services_;
    engine::Ref<LevelDeterminer> levels_;
};

}  // namespace game
