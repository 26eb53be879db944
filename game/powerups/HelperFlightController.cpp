#include "game/powerups/HelperFlightController.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/SceneComponents.h"
#include "game/powerups/GameHelper.h"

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
    if (!started_) {  // the power-up has placed it by now (every first-frame step runs before this)
        started_ = true;
        startX_ = p.x;
        startZ_ = p.z;
    }
    p.z -= speed * dt;
    float travelled = startZ_ > GameHelper::PASSED_DEPTH ? (startZ_ - p.z) / (startZ_ - GameHelper::PASSED_DEPTH) : 1.0f;
    p.x = startX_ * (1.0f - driftToMiddle * travelled);
    p.y += bob - lastBob_;  // only the change, so the start height stays the centre of the bob
    lastBob_ = bob;
    transform().SetPosition(p);
    transform().SetLocalRotation(Transform::Euler({0.0f, 0.0f, swayDegrees * std::sin(0.5f * phase)}));
}

}  // namespace game
