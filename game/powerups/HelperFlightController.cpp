#include "game/powerups/HelperFlightController.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/SceneComponents.h"

namespace game {
using namespace engine;

void HelperFlightController::Start() {
    std::vector<SpriteRenderer*> pictures;
    gameObject()->GetComponentsInChildren(pictures);
    for (SpriteRenderer* p : pictures) p->enabled = true;
}

void HelperFlightController::Update() {
    float dt = Time::deltaTime;
    age_ += dt;
    float phase = 2.0f * std::numbers::pi_v<float> * bobPerSecond * age_;
    float bob = bobHeight * std::sin(phase);
    glm::vec3 p = transform().position();
    p.z -= speed * dt;
    p.y += bob - lastBob_;  // only the change, so the start height stays the centre of the bob
    lastBob_ = bob;
    transform().SetPosition(p);
    transform().SetLocalRotation(Transform::Euler({0.0f, 0.0f, swayDegrees * std::sin(0.5f * phase)}));
}

}  // namespace game
