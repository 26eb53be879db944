#include "game/scenes/Scenes.h"

namespace game {

void BuildGameOverScene(engine::Scene&) {}

}  // namespace game
