#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildEnvironmentContent(GameSceneContext&) {}

}  // namespace game
