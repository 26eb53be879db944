#include "game/powerups/BallHelpers.h"

#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"

namespace game {
using namespace engine;

namespace {
Rigidbody* Body(const GameObjectRef& ball) { return ball ? ball->GetComponent<Rigidbody>() : nullptr; }
}  // namespace

void HeavyBall::FirstFrame() {
    GameObject* b = scene().Find("Ball");
    ball = b ? b->ref() : GameObjectRef{};
    isActive = false;
    newBallWeight = 50.0f;
    originalWeight = 5.0f;
    totalTimeActive = DURATION;
}

void HeavyBall::ApplyEffect() {
    if (auto* body = Body(ball)) body->mass = newBallWeight;
}

void HeavyBall::ReturnToStartPhase() {
    if (auto* body = Body(ball)) body->mass = originalWeight;
}

void SmallerBallMaker::FirstFrame() {
    GameObject* b = scene().Find("Ball");
    ball = b ? b->ref() : GameObjectRef{};
    isActive = false;
    totalTimeActive = DURATION;
    glm::vec3 s = ball ? ball->transform().localScale() : glm::vec3(1.0f);
    // Another one already acting has shrunk the ball: the size to come back to is the one it
    // saved, or the ball would stay small for good after both have ended.
    for (auto& o : scene().objects()) {
        auto* other = o->GetComponent<SmallerBallMaker>();
        if (other && other != this && other->isActive && other->ball == ball) {
            s = other->startingScale;
            break;
        }
    }
    startingScale = s;
    narrowedScale = {s.x - s.x * INCREASE_BY_SCALE, s.y - s.y * INCREASE_BY_SCALE, s.z};
}

void SmallerBallMaker::ApplyEffect() {
    if (ball) ball->transform().SetLocalScale(narrowedScale);
}

void SmallerBallMaker::ReturnToStartPhase() {
    if (ball) ball->transform().SetLocalScale(startingScale);
}

}  // namespace game
