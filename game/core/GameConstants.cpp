#include "game/core/GameConstants.h"

#include "engine/core/Random.h"

namespace game {

float GameConstants::GenerateRandomFloat(float min, float max) {
    engine::Rng rng;  // a fresh generator per draw
    double u = rng.NextDouble();
    double lo = min, hi = max;
    return static_cast<float>((hi - lo) * u + lo);
}

}  // namespace game
