#include "game/environment/WindController.h"

namespace game {

void WindController::RebuildWind() {}

void WindController::ShowOn(engine::Text*, engine::Image*) {}

}  // namespace game
