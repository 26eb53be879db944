#pragma once
// The ball: its start position, the look chosen in the shop, the bounce sound, the fall test
// and the switches that change how it bounces and slides.
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsMaterial.h"

namespace game {

class BallController : public engine::Component {
public:
    static constexpr float FALL_HEIGHT = -12.0f;
    // The bounce sound follows how hard the ball hits (its speed into the surface, m/s): silent
    // below the first, louder up to full volume at the second (about the menu ball's first drop).
    static constexpr float BOUNCE_QUIET_SPEED = 0.6f;
    static constexpr float BOUNCE_LOUD_SPEED = 8.0f;

    glm::vec3 startingPosition{0.0f, 2.5f, 0.0f};  // where play starts and resumes
    engine::GameObjectRef menuAndGameController;  // carries MenuGameController
    std::shared_ptr<engine::PhysicsMaterial> bouncyMaterial;
    engine::GameObjectRef soundController;        // carries SoundController

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    void ResetBallPosition();
    std::string GetBallMaterial();
    void SetUpMaterial(const std::string& materialName);
    bool IsGameOver() const;
    // Plays the bounce for a hit at `impactSpeed`, at a volume that follows it.
    void PlaySoundWhenBounces(float impactSpeed = BOUNCE_LOUD_SPEED);
    static float BounceVolume(float impactSpeed);
    void MakeBallBouncable();
    void StopBounciness();
    void MakeBallRainSlippery();
    void MakeBallSnowSlippery();
    void MakeBallNotSlippery();
    void ResetSpeed();
    // Keeps the ball's velocity but for its upward part.
    void DropUpwardSpeed();

private:
    void ApplyMaterial();
};

}  // namespace game
