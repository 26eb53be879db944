#include "game/environment/Autopilot.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/PlatformController.h"

namespace game {
using namespace engine;

namespace {

PlatformController* ActiveBoard(Scene& scene) {
    if (GameObject* o = scene.FindWithTag("Platform"))
        if (auto* p = o->GetComponent<PlatformController>()) return p;
    for (const auto& o : scene.objects())
        if (o->activeInHierarchy())
            if (auto* p = o->GetComponent<PlatformController>()) return p;
    return nullptr;
}

glm::vec2 ClampLength(glm::vec2 v, float max) {
    float l = glm::length(v);
    return l > max ? v * (max / l) : v;
}

}  // namespace

Autopilot::Autopilot() {
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate(glm::vec3(0.0f));
}

void Autopilot::BeforeFrame() {
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate(RateFor(SceneManager::Active(), Time::deltaTime));
}

glm::vec3 Autopilot::RateFor(Scene* scene, float frameTime) {
    PlatformController* board = scene ? ActiveBoard(*scene) : nullptr;
    GameObject* ball = scene ? scene->Find("Ball") : nullptr;
    if (!board || !ball || board->isPaused) {
        integral_ = glm::vec3(0.0f);  // between games: start the next one afresh
        hasLast_ = false;
        return glm::vec3(0.0f);
    }
    const Transform& bt = board->transform();
    glm::vec3 offset = ball->transform().position() - bt.position();
    if (offset.y < -0.5f) return glm::vec3(0.0f);  // below the board: nothing left to save
    auto* body = ball->GetComponent<Rigidbody>();
    glm::vec3 velocity = body ? body->velocity() : glm::vec3(0.0f);

    glm::quat q = bt.rotation();
    glm::vec3 up = q * glm::vec3(0, 1, 0);
    // A ball in the air is not steered by the board; a steep or fast-turning board only throws
    // it when it lands (by about (1 + bounce) x landing speed x lean), so then the board moves
    // gently and leans the less the harder the ball will land.
    const float vn = glm::dot(velocity, up);
    if (!hasLast_) {
        flying_ = true;  // dropped in at the start of play
        rebound_ = 0.0f;
        quietFrames_ = 0;
    } else if (lastNormalSpeed_ < -0.3f && vn > lastNormalSpeed_ + 0.8f) {
        rebound_ = std::max(vn, 0.0f);  // it has just bounced
        flying_ = rebound_ > tuning.airborneSpeed;
    }
    quietFrames_ = std::abs(vn) < tuning.airborneSpeed ? quietFrames_ + 1 : 0;
    if (quietFrames_ >= 8) flying_ = false;  // rolling (a bounce's top passes quicker)
    lastNormalSpeed_ = vn;
    hasLast_ = true;
    const bool airborne = flying_ || std::abs(vn) > tuning.airborneSpeed;
    const float landing = flying_ ? std::max(std::abs(vn), rebound_) : std::abs(vn);
    const float airTilt = std::min(tuning.maxAirTilt, tuning.airKick / std::max(landing, 1.0f));

    glm::vec2 off{offset.x, offset.z}, vel{velocity.x, velocity.z};
    if (!board->is3D) off.y = vel.y = 0.0f;  // a 2D board only tilts left and right
    if (std::isfinite(frameTime) && frameTime > 0.0f) {
        integral_.x = std::clamp(integral_.x + off.x * frameTime, -tuning.integralLimit, tuning.integralLimit);
        integral_.z = std::clamp(integral_.z + off.y * frameTime, -tuning.integralLimit, tuning.integralLimit);
    }
    glm::vec2 lasting{integral_.x, integral_.z};

    // The board's up direction should lean towards the centre (the ball rolls the way it leans).
    glm::vec2 lean = ClampLength(-(tuning.kp * off + tuning.kd * vel + tuning.ki * lasting),
                                 airborne ? airTilt : tuning.maxTilt);
    glm::vec3 wanted{lean.x, std::sqrt(std::max(0.0f, 1.0f - glm::dot(lean, lean))), lean.y};

    // The turn from the current up to the wanted one, in the board's own axes, in degrees.
    glm::vec3 axis = glm::cross(up, wanted);
    float s = glm::length(axis);
    if (s < 1e-7f) return glm::vec3(0.0f);
    glm::vec3 turn = glm::inverse(q) * (axis * (glm::degrees(std::asin(std::min(s, 1.0f))) / s));
    const float gain = airborne ? tuning.stepGain * tuning.airborneGain : tuning.stepGain;
    float ax = std::clamp(gain * turn.x, -tuning.maxStepDegrees, tuning.maxStepDegrees);
    float az = std::clamp(gain * turn.z, -tuning.maxStepDegrees, tuning.maxStepDegrees);
    // A 3D board turns by (x / 1.5, 0, z) per step; a 2D one about z only, by the z rate.
    if (board->is3D) return {ax * 1.5f, 0.0f, az};
    return {0.0f, 0.0f, az};
}

}  // namespace game
