#pragma once
// Rain: switches on the scene's rain emitter (the object tagged "Rain") and makes the ball
// rain-slippery for RAIN_TIME seconds, then stops the emission and gives the ball its normal
// surface back. No sound.
#include "game/core/BallController.h"
#include "game/weather/Precipitation.h"

namespace game {

class Rain : public Precipitation {
public:
    static constexpr float RAIN_TIME = 3.0f;

    engine::Ref<engine::ParticleSystem> rain;  // on the object tagged "Rain"
    bool isRainy = false;

    Rain()
        : Precipitation({.tag = "Rain", .duration = RAIN_TIME, .showEmitter = false,
                         .prewarmEachFrame = true, .stopAtFinish = false, .makeSlippery = &BallController::MakeBallRainSlippery}) {}

    void Deactivate() override { FinishRain(); }
    void MakeRain() { Fall(); }
    void FinishRain() { Finish(); }

protected:
    engine::Ref<engine::ParticleSystem>& Emitter() override { return rain; }
    bool& IsFalling() override { return isRainy; }
};

}  // namespace game
