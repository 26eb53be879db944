#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildWindContent(GameSceneContext&) {}

}  // namespace game
