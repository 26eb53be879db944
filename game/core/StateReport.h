#pragma once
// What the game tells a "state" script command (tests and players' bug reports use it): the
// running score and level, the ball's position and velocity, the active board and its tilt,
// the power-ups at work and the running weather. Values a scene does not have read "none".
#include "engine/platform/ScriptPlayer.h"

namespace engine {
class Scene;
}

namespace game {

void ReportState(engine::Scene* scene, engine::ScriptPlayer::StateValues& out);

// Hands ReportState to the script player.
void RegisterStateReport();

}  // namespace game
