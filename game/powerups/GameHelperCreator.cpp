#include "game/powerups/GameHelperCreator.h"

namespace game {

void GameHelperCreator::DeleteActiveHelper() {}

}  // namespace game
