/*
 * Sets the rated flag only if the stored count is exactly 3 at Start; a count already at 4 leaves
 * it unset.
 */
#include "game/services/InAppReviewController.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

void InAppReviewController::Start() {
    const int rated = PlayerPrefs::GetInt(GameConstants::HAS_RATED_APP, 0);
    const int count = PlayerPrefs::GetInt(GameConstants::NEW_GAME_PLAYED_COUNT, 0);
    if (rated != 1 && count == 3) PlayerPrefs::SetInt(GameConstants::HAS_RATED_APP, 1);
}

}  // namespace game
