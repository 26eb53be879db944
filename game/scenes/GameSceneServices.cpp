// Game services in the "Game" scene: the connection's controller and the review moment.
#include "engine/core/GameObject.h"
#include "game/core/MenuGameController.h"
#include "game/scenes/GameSceneContext.h"
#include "game/services/InAppReviewController.h"
#include "game/services/LeaderboardSettings.h"
#include "game/services/PlayGamesController.h"

namespace game {
using namespace engine;

void BuildServicesContent(GameSceneContext& ctx) {
    LeaderboardSettings::ApplyOnce();

    // The controller made on the first visit lives for the run (it holds the connection and
    // delivers the client's completions in every scene). Each later visit builds a fresh copy
    // with the scene; it goes before it wakes, and the menu talks to the one that lives on.
    if (PlayGamesController* kept = PlayGamesController::Instance(); kept && kept->gameObject() != ctx.playGames) {
        if (ctx.playGames) ctx.scene->Destroy(ctx.playGames);
        ctx.playGames = kept->gameObject();
        if (ctx.menu) ctx.menu->leaderboardController = kept->gameObject()->ref();
    }

    // The review moment is looked at on every visit of the menu's scene: the game-over scene
    // counts the finished game, and the next visit here sees the new count.
    ctx.scene->CreateGameObject("InAppReviewController")->AddComponent<InAppReviewController>();
}

}  // namespace game
