#pragma once
// Snow: switches on the scene's snow emitter (the object tagged "Snow") and makes the ball
// snow-slippery for SNOW_TIME seconds, then stops the emitter (flakes in the air fall on) and
// gives the ball its normal surface back. No sound.
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "game/weather/Phenomenon.h"

namespace game {

class Snow : public engine::Component, public Phenomenon {
public:
    static constexpr float SNOW_TIME = 4.0f;

    engine::GameObjectRef gamePanel;
    engine::GameObjectRef ball;                // tagged "Ball"
    engine::Ref<engine::ParticleSystem> snow;  // on the object tagged "Snow"
    float time = 0.0f;
    bool isActivated = false;
    bool isSnowy = false;

    void Start() override;
    void Update() override;

    void SetGamePanel(engine::GameObjectRef panel) override { gamePanel = std::move(panel); }
    engine::GameObjectRef GetGamePanel() const override { return gamePanel; }
    void SetPhenomenonText(engine::Ref<engine::Text>) override {}
    engine::Ref<engine::Text> GetPhenomenonText() const override { return {}; }
    void SetActivated() override { isActivated = true; }
    void SetPhenomenonImage(std::shared_ptr<engine::Texture>) override {}
    void SetPlatform(engine::GameObjectRef) override {}
    void Deactivate() override { FinishSnow(); }

    void MakeSnow();
    void FinishSnow();

private:
    void FindSceneObjects();
    bool found_ = false;
    bool finished_ = false;
};

}  // namespace game
