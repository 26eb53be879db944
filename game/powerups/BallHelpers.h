#pragma once
// The power-ups that act on the ball "Ball": ten times the mass, or three quarters of the size.
#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "game/powerups/GameHelper.h"

namespace game {

// The ball weighs 50 instead of 5 for 5 seconds; the wind moves it a tenth as much.
class HeavyBall : public GameHelper {
public:
    static constexpr float DURATION = 5.0f;
    engine::GameObjectRef ball;
    float newBallWeight = 50.0f;
    float originalWeight = 5.0f;  // what the ball weighs afterwards, whatever it weighed before

    HeavyBall() : GameHelper(Collection::PressBegan, true) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

// The ball loses a quarter of its width and height for 5 seconds. A finger already on the screen
// collects it, and it does not count as collected by the player.
class SmallerBallMaker : public GameHelper {
public:
    static constexpr float DURATION = 5.0f;
    static constexpr float INCREASE_BY_SCALE = 0.25f;  // taken off x and y
    engine::GameObjectRef ball;
    glm::vec3 startingScale{1.0f};
    glm::vec3 narrowedScale{1.0f};

    SmallerBallMaker() : GameHelper(Collection::PointerDown, false, "Deactivate") {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

}  // namespace game
