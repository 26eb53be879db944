/*
 * Turns the rain on and off and keeps the ball slippery in between. Start looks up the emitter and
 * the ball, Update calls MakeRain each frame and adds up the time, and FinishRain reverses the
 * effects and destroys the object.
 */
#include "game/weather/Rain.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/BallController.h"

namespace game {
using namespace engine;

void Rain::FindSceneObjects() {
    found_ = true;
    GameObject* rainObject = scene().FindWithTag("Rain");
    GameObject* ballObject = scene().FindWithTag("Ball");
    ball = ballObject ? ballObject->ref() : GameObjectRef();
    auto* emitter = rainObject ? rainObject->GetComponent<ParticleSystem>() : nullptr;
    rain = emitter ? emitter->ref<ParticleSystem>() : Ref<ParticleSystem>();
}

void Rain::Start() {
    if (finished_) return;
    FindSceneObjects();
    if (rain) {
        rain->emissionEnabled = false;
        rain->prewarm = true;
    }
    isActivated = true;
}

void Rain::Update() {
    if (finished_) return;
    MakeRain();
    if (!isRainy) return;
    time += Time::deltaTime;
    // MakeRain has already run by now, so even a first frame longer than RAIN_TIME rains once.
    // With frames of 0.5 seconds the sixth Update reaches 3 seconds and ends it.
    if (time >= RAIN_TIME) FinishRain();
}

void Rain::MakeRain() {
    if (rain) {
        rain->emissionEnabled = true;
        rain->prewarm = true;
        rain->Play();
    }
    if (auto* b = ball ? ball->GetComponent<BallController>() : nullptr) b->MakeBallRainSlippery();
    isActivated = false;
    isRainy = true;
}

void Rain::FinishRain() {
    // The timer and Deactivate can both lead here; the second call returns.
    if (finished_) return;
    finished_ = true;
    if (!found_) FindSceneObjects();  // ended before its first frame
    if (rain) {
        rain->emissionEnabled = false;  // drops in the air fall on and die out
        rain->prewarm = false;
    }
    if (auto* b = ball ? ball->GetComponent<BallController>() : nullptr) b->MakeBallNotSlippery();
    scene().Destroy(gameObject());
}

}  // namespace game
