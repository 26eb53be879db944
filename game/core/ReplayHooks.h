#pragma once
// What a replay of the "Game" scene checks (engine/platform/ReplaySession.h): a hash of the
// simulation's state for the checkpoints, and a finished game's outcome.
#include <cstdint>

#include "engine/replay/ReplayFile.h"

namespace engine {
class Scene;
}

namespace game {

// The ball (place, turn, velocities), the board (place, turn, size), the score with its
// multiplier and bonus, the level, the wind and the two spawners' timers.
std::uint64_t SimulationHash(engine::Scene& scene);
// The score of the game's finish, the best and total after it (as stored), the falls.
engine::replay::Result GameResult(engine::Scene& scene);
// Hands both to the recorder.
void RegisterReplayHooks();

}  // namespace game
