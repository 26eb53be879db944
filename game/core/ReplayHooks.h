#pragma once
// What a replay of the "Game" scene checks (engine/platform/ReplaySession.h): a hash of the
// simulation's state for the checkpoints, and a finished game's outcome.
#include <cstdint>
#include <vector>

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
// A finished game's replay goes into the store as the last one, and as the best one when its
// score is at least the best kept's (the store's writer saves it; a failed save is said once).
void KeepReplay(const std::vector<std::uint8_t>& bytes, const engine::replay::Result& result);
// The last finished game's replay (this run's, else the store's); empty when there is none.
std::vector<std::uint8_t> LastReplay();
// Plays the last finished game again on screen; false when there is none this build can play.
bool WatchLastReplay();
// Hands the hash, the outcome and KeepReplay to the recorder.
void RegisterReplayHooks();

}  // namespace game
