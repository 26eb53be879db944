#include "game/core/BallController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/screens/SoundController.h"

namespace game {
using namespace engine;

void BallController::Start() {
    ResetBallPosition();
    SetUpMaterial(GetBallMaterial());
}

void BallController::Update() {
    if (!IsGameOver()) return;
    if (auto* menu = menuAndGameController ? menuAndGameController->GetComponent<MenuGameController>() : nullptr)
        menu->ShowContinueGame();
}

void BallController::ResetBallPosition() { transform().SetPosition(startingPosition); }

std::string BallController::GetBallMaterial() {
    return PlayerPrefs::GetString(GameConstants::BALL_MATERIAL, GameConstants::DEFAULT_BALL_MATERIAL);
}

void BallController::SetUpMaterial(const std::string& materialName) {
    Debug::Log("Ball material: " + materialName);
    // A path with no material behind it leaves the renderer without one: the ball is drawn plain grey.
    auto material = Resources::LoadMaterial(materialName);
    // The ball is never half as wide as the screen, and half of its texture's width wraps the
    // side facing the camera: a texture as wide as the screen has a texel for every pixel.
    const int most = std::max(Screen::width, 64);
    if (material && material->texture) material->texture->LimitSize(most, most);
    if (auto* r = gameObject()->GetComponent<MeshRenderer>()) r->SetSharedMaterial(std::move(material));
}

bool BallController::IsGameOver() const { return transform().position().y <= FALL_HEIGHT; }

void BallController::OnCollisionEnter(const Collision& c) {
    // The speed along the contact normal; a ball rolling onto the next facet of a curved board
    // hits nothing.
    const float n = glm::length(c.normal);
    const float speed = n > 1e-6f ? std::abs(glm::dot(c.relativeVelocity, c.normal)) / n : glm::length(c.relativeVelocity);
    PlaySoundWhenBounces(speed);
}

float BallController::BounceVolume(float impactSpeed) {
    if (!(impactSpeed >= BOUNCE_QUIET_SPEED)) return 0.0f;  // NaN too
    return std::min(1.0f, impactSpeed / BOUNCE_LOUD_SPEED);
}

void BallController::PlaySoundWhenBounces(float impactSpeed) {
    auto* sound = soundController ? soundController->GetComponent<SoundController>() : nullptr;
    if (!sound || !sound->isSoundOn) return;
    const float volume = BounceVolume(impactSpeed);
    if (volume <= 0.0f) return;
    if (auto* src = gameObject()->GetComponent<AudioSource>()) {
        src->SetVolume(volume);
        src->Play();
    }
}

void BallController::ApplyMaterial() {
    if (auto* c = gameObject()->GetComponent<SphereCollider>()) c->SetMaterial(bouncyMaterial);
}

void BallController::MakeBallBouncable() {
    if (bouncyMaterial) bouncyMaterial->bounciness = 0.97f;
    ApplyMaterial();
    if (auto* f = gameObject()->GetComponent<ConstantForce>()) f->force = {0, 0, 0};
}

void BallController::StopBounciness() {
    if (bouncyMaterial) bouncyMaterial->bounciness = 0.72f;
    ApplyMaterial();
}

void BallController::MakeBallRainSlippery() {
    if (bouncyMaterial) bouncyMaterial->dynamicFriction = 0.4f;
    ApplyMaterial();
}

void BallController::MakeBallSnowSlippery() {
    if (bouncyMaterial) bouncyMaterial->dynamicFriction = 0.2f;
    ApplyMaterial();
}

void BallController::MakeBallNotSlippery() {
    if (bouncyMaterial) bouncyMaterial->dynamicFriction = 0.6f;
    ApplyMaterial();
}

void BallController::ResetSpeed() {
    if (auto* rb = gameObject()->GetComponent<Rigidbody>()) {
        rb->SetVelocity({0, 0, 0});
        rb->SetAngularVelocity({0, 0, 0});
    }
}

void BallController::DropUpwardSpeed() {
    if (auto* rb = gameObject()->GetComponent<Rigidbody>()) {
        glm::vec3 v = rb->velocity();
        if (v.y > 0.0f) {
            v.y = 0.0f;
            rb->SetVelocity(v);
        }
    }
}

}  // namespace game
