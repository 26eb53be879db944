#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildPowerupContent(GameSceneContext&) {}

}  // namespace game
