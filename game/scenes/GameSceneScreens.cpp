#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildScreensContent(GameSceneContext&) {}

}  // namespace game
