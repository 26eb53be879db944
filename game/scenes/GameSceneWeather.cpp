#include "game/scenes/GameSceneContext.h"

namespace game {

void BuildWeatherContent(GameSceneContext&) {}

}  // namespace game
