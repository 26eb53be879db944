#include "game/powerups/HelperFlightController.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>
#include <numbers>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/SceneComponents.h"
#include "game/powerups/GameHelper.h"

namespace game {
using namespace engine;

void HelperFlightController::Start() {}

void HelperFlightController::Show() {
    shown_ = true;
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
        startY_ = p.y;
        if (Camera* cam = Camera::main(scene())) {
            const Transform& ct = cam->transform();
            eye_ = ct.position();
            forward_ = ct.rotation() * glm::vec3(0, 0, 1);
            up_ = ct.rotation() * glm::vec3(0, 1, 0);
            halfTan_ = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
            bandTop_ = BAND_TOP;
            bandBottom_ = BAND_BOTTOM;
            // Start heights 3 to 6 spread over a twentieth of the screen.
            startShare_ = -0.05f * std::clamp((p.y - 3.0f) / 3.0f, 0.0f, 1.0f);
        }
    }
    p.z -= speed * dt;
    float travelled = startZ_ > GameHelper::PASSED_DEPTH ? (startZ_ - p.z) / (startZ_ - GameHelper::PASSED_DEPTH) : 1.0f;
    p.x = startX_ * (1.0f - driftToMiddle * travelled);
    if (std::isfinite(bandTop_)) {
        // The height that keeps it in the band between the in-game labels and the board,
        // sinking a little as it comes (a higher start flies a little higher).
        // It drops into the band from its start height over DROP_SECONDS, unseen until it is there.
        const float share = bandTop_ + (bandBottom_ - bandTop_) * std::clamp(travelled, 0.0f, 1.0f);
        const float inBand = HeightOnScreen(p.z, share + startShare_) + bob;
        const float k = std::clamp(age_ / DROP_SECONDS, 0.0f, 1.0f);
        p.y = startY_ + (inBand - startY_) * k * k * (3.0f - 2.0f * k);
        if (!shown_ && k >= 1.0f) Show();
    } else {
        if (!shown_) Show();
        p.y += bob - lastBob_;  // only the change, so the start height stays the centre of the bob
    }
    lastBob_ = bob;
    transform().SetPosition(p);
    transform().SetLocalRotation(Transform::Euler({0.0f, 0.0f, swayDegrees * std::sin(0.5f * phase)}));
}

float HelperFlightController::HeightOnScreen(float z, float share) const {
    // The ray through the point `share` of the screen's height from the top, met with the plane
    // of depth z.
    const glm::vec3 ray = forward_ + up_ * (halfTan_ * (1.0f - 2.0f * share));
    if (std::fabs(ray.z) < 1e-4f) return eye_.y;
    const float t = (z - eye_.z) / ray.z;
    return eye_.y + t * ray.y;
}

}  // namespace game
