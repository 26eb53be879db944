#include "game/services/PlayGamesController.h"

namespace game {

// No game service is connected in this build yet: the player is never signed in, so reports
// and the leaderboard screen do nothing, as they do for a signed-out player.
void PlayGamesController::InitializeConnection() {}
void PlayGamesController::AddScoreToLeaderBoard(const std::string&, std::int32_t) {}
void PlayGamesController::ShowLeaderBoard() {}

}  // namespace game
