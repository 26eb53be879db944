#pragma once
// The power-ups that act on the wind and on the look of the scene for 5 seconds.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "game/powerups/GameHelper.h"

namespace game {

// Switches the wind off: the wind reads the flag when it is next rebuilt, so the calm starts at
// the first rebuild after collection and lasts until the first rebuild after the end.
class NoWind : public GameHelper {
public:
    static constexpr float DURATION = 5.0f;
    engine::GameObjectRef ball;  // "Ball", carrying WindController

    NoWind() : GameHelper(Collection::PressBegan, true) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

// Night falls: the night sky on "Background" and the "Directional Light" dimmed to 0.5.
class NightTimeHelper : public GameHelper {
public:
    bool HelpsThePlayer() const override { return false; }
    static constexpr float DURATION = 5.0f;
    engine::GameObjectRef backGround;  // "Background", a UI image
    engine::GameObjectRef light;       // "Directional Light"
    std::shared_ptr<engine::Texture> originalBackground;
    float originalIntensity = 1.0f;
    std::shared_ptr<engine::Texture> newBackground;  // "night_background"
    float newIntensity = 0.5f;

    NightTimeHelper() : GameHelper(Collection::PressBegan, true) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

}  // namespace game
