#pragma once
// Confetti falling over the game-over screen: little coloured papers that drift down, sway and
// spin, and start again above the top once they have left the bottom.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/ui/Widgets.h"

namespace game {

class ConfettiController : public engine::Component {
public:
    std::vector<engine::Image*> pieces;  // placed and coloured by Start
    float height = 960.0f;               // canvas units the papers fall through
    float width = 540.0f;

    void Start() override;
    void Update() override;

private:
    struct Paper {
        float x, y, speed, sway, phase, spin;
    };
    void Reset(Paper& p, bool anywhere);
    std::vector<Paper> papers_;
    engine::Rng random_;
    float time_ = 0.0f;
};

}  // namespace game
