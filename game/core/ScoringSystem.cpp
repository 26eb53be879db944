#include "game/core/ScoringSystem.h"

#include <algorithm>
#include <limits>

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
    if (isScoringPaused) return;
    float t = frameTime * 100.0f;
    t = t * multiplier;
    auto i = static_cast<std::int32_t>(t);  // truncates toward zero; the fraction is lost
    // A score at the top of what the store keeps stays there instead of wrapping round.
    const long long next = static_cast<long long>(score) + add + i;
    score = static_cast<std::int32_t>(std::clamp<long long>(next, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
    if (add != 0) add = 0;
}

}  // namespace game
