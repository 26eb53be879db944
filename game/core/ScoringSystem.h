#pragma once
// Counts the running game's score frame by frame: frame time x 100 x multiplier, cut to whole
// points, plus a one-time bonus.
#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class ScoringSystem : public engine::Component {
public:
    std::int32_t score = 0;
    float multiplier = 1.0f;
    std::int32_t add = 0;  // one-time bonus, added by the next counting frame
    bool isScoringPaused = true;

    void Start() override;
    void Update() override;

    // One counting step with the given frame time (what Update does with the engine's).
    void Count(float frameTime);
};

}  // namespace game
