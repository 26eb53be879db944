#include "game/scenes/Scenes.h"

namespace game {

void BuildShopScene(engine::Scene&) {}

}  // namespace game
