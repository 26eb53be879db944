#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildServicesContent(GameSceneContext&) {}

}  // namespace game
