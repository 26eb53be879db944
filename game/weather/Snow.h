#pragma once
// Snow: switches on the scene's snow emitter (the object tagged "Snow") and makes the ball
// snow-slippery for SNOW_TIME seconds, then stops the emitter (flakes in the air fall on) and
// gives the ball its normal surface back. No sound.
#include "game/core/BallController.h"
#include "game/weather/Precipitation.h"

namespace game {

class Snow : public Precipitation {
public:
    static constexpr float SNOW_TIME = 4.0f;

    engine::Ref<engine::ParticleSystem> snow;  // on the object tagged "Snow"
    bool isSnowy = false;

    Snow()
        : Precipitation({.tag = "Snow", .duration = SNOW_TIME, .showEmitter = true,
                         .prewarmEachFrame = false, .stopAtFinish = true, .makeSlippery = &BallController::MakeBallSnowSlippery}) {}

    void Deactivate() override { FinishSnow(); }
    void MakeSnow() { Fall(); }
    void FinishSnow() { Finish(); }

protected:
    engine::Ref<engine::ParticleSystem>& Emitter() override { return snow; }
    bool& IsFalling() override { return isSnowy; }
};

}  // namespace game
