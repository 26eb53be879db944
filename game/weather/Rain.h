#pragma once
// Rain: switches on the scene's rain emitter (the object tagged "Rain") and makes the ball
// rain-slippery for RAIN_TIME seconds, then stops the emission and gives the ball its normal
// surface back. No sound.
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "game/weather/Phenomenon.h"

namespace game {

class Rain : public engine::Component, public Phenomenon {
public:
    static constexpr float RAIN_TIME = 3.0f;

    engine::GameObjectRef gamePanel;
    engine::GameObjectRef ball;            // tagged "Ball"
    engine::Ref<engine::ParticleSystem> rain;  // on the object tagged "Rain"
    float time = 0.0f;
    bool isActivated = false;
    bool isRainy = false;

    void Start() override;
    void Update() override;

    void SetGamePanel(engine::GameObjectRef panel) override { gamePanel = std::move(panel); }
    engine::GameObjectRef GetGamePanel() const override { return gamePanel; }
    void SetPhenomenonText(engine::Ref<engine::Text>) override {}
    engine::Ref<engine::Text> GetPhenomenonText() const override { return {}; }
    void SetActivated() override { isActivated = true; }
    void SetPhenomenonImage(std::shared_ptr<engine::Texture>) override {}
    void SetPlatform(engine::GameObjectRef) override {}
    void Deactivate() override { FinishRain(); }

    void MakeRain();
    void FinishRain();

private:
    void FindSceneObjects();
    bool found_ = false;
    bool finished_ = false;
};

}  // namespace game
