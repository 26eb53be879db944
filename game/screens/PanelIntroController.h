#pragma once
// A panel that arrives instead of popping up: each time it is shown, everything drawn on it
// fades in over DURATION seconds while its card rises the last few units into place.
// Runs on real time, so it plays the same while the game is paused.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace game {

class PanelIntroController : public engine::Component {
public:
    static constexpr float DURATION = 0.3f;
    static constexpr float RISE = 48.0f;  // canvas units the card travels

    engine::RectTransform* card = nullptr;  // rises into place; may be absent

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    float progress() const { return t_ / DURATION; }  // 0 when shown, 1 once in place

private:
    void Apply(float k);
    struct Faded {
        engine::Graphic* graphic;
        float alpha;  // as built
    };
    std::vector<Faded> graphics_;
    glm::vec2 cardHome_{0.0f};
    float t_ = DURATION;
};

}  // namespace game
