/*
 * Adds whole points to a running score each frame; Start zeroes it and leaves counting paused
 * until isScoringPaused is cleared.
 */
#include "game/core/ScoringSystem.h"

#include "engine/core/Time.h"

namespace game {

void ScoringSystem::Start() {
    add = 0;
    score = 0;
    multiplier = 1.0f;
    isScoringPaused = true;
}

void ScoringSystem::Update() { Count(engine::Time::deltaTime); }

void ScoringSystem::Count(float frameTime) {
    // A bonus set during a pause stays pending.
    if (isScoringPaused) return;
    float t = frameTime * 100.0f;
    t = t * multiplier;
    // A 0.016 s frame at multiplier 2 gives 3.2, so 3 points.
    auto i = static_cast<std::int32_t>(t);  // truncates toward zero; the fraction is lost
    score = score + add + i;
    if (add != 0) add = 0;
}

}  // namespace game
