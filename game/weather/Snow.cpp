/*
 * Keeps snow falling and the ball slippery until SNOW_TIME has passed. Update repeats MakeSnow
 * each frame before adding to the time, and FinishSnow works whether or not Start has run, since
 * found_ tells it if the scene objects still have to be looked up.
 */
#include "game/weather/Snow.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/BallController.h"

namespace game {
using namespace engine;

void Snow::FindSceneObjects() {
    found_ = true;
    GameObject* ballObject = scene().FindWithTag("Ball");
    ball = ballObject ? ballObject->ref() : GameObjectRef();
    GameObject* snowObject = scene().FindWithTag("Snow");
    // The object stays active afterwards: FinishSnow stops the emitter but does not hide its
    // object.
    if (snowObject) snowObject->SetActive(true);
    auto* emitter = snowObject ? snowObject->GetComponent<ParticleSystem>() : nullptr;
    snow = emitter ? emitter->ref<ParticleSystem>() : Ref<ParticleSystem>();
}

void Snow::Start() {
    if (finished_) return;
    FindSceneObjects();
    if (snow) {
        snow->emissionEnabled = false;
        snow->prewarm = true;
    }
    isActivated = true;
}

void Snow::Update() {
    if (finished_) return;
    MakeSnow();
    if (!isSnowy) return;
    time += Time::deltaTime;
    if (time >= SNOW_TIME) FinishSnow();
}

void Snow::MakeSnow() {
    if (snow) {
        snow->emissionEnabled = true;
        snow->Play();
    }
    if (auto* b = ball ? ball->GetComponent<BallController>() : nullptr) b->MakeBallSnowSlippery();
    isActivated = false;
    isSnowy = true;
}

void Snow::FinishSnow() {
    if (finished_) return;
    finished_ = true;
    if (!found_) FindSceneObjects();  // ended before its first frame
    if (snow) {
        snow->emissionEnabled = false;
        snow->prewarm = false;
        snow->Stop();  // flakes already out live out their lifetime
    }
    // The ball gets its normal surface outright, not whatever surface it had before the snow.
    if (auto* b = ball ? ball->GetComponent<BallController>() : nullptr) b->MakeBallNotSlippery();
    scene().Destroy(gameObject());
}

}  // namespace game
