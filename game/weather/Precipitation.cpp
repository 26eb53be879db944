/*
 * Runs the sequence common to both kinds, reading the differences from traits_ and reaching the
 * emitter and running flag through virtual accessors. Start prepares the scene objects, Update
 * calls Fall and counts time, and Finish, called by the timer or a subclass, undoes the effects
 * once.
 */
#include "game/weather/Precipitation.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/BallController.h"

namespace game {
using namespace engine;

void Precipitation::FindSceneObjects() {
    found_ = true;
    GameObject* ballObject = scene().FindWithTag("Ball");
    ball = ballObject ? ballObject->ref() : GameObjectRef();
    GameObject* emitterObject = scene().FindWithTag(traits_.tag);
    if (emitterObject && traits_.showEmitter) emitterObject->SetActive(true);
    auto* emitter = emitterObject ? emitterObject->GetComponent<ParticleSystem>() : nullptr;
    // Emitter() returns a reference to the subclass's own field, so this assignment stores the
    // result there.
    Emitter() = emitter ? emitter->ref<ParticleSystem>() : Ref<ParticleSystem>();
}

BallController* Precipitation::Ball() const { return ball ? ball->GetComponent<BallController>() : nullptr; }

void Precipitation::Start() {
    if (finished_) return;
    FindSceneObjects();
    if (auto& e = Emitter()) {
        // Emission stays off until the first Fall.
        e->emissionEnabled = false;
        e->prewarm = true;
    }
    isActivated = true;
}

void Precipitation::Update() {
    if (finished_) return;
    Fall();
    if (!IsFalling()) return;
    time += Time::deltaTime;
    if (time >= traits_.duration) Finish();
}

void Precipitation::Fall() {
    if (auto& e = Emitter()) {
        e->emissionEnabled = true;
        if (traits_.prewarmEachFrame) e->prewarm = true;
        e->Play();
    }
    // Calls the ball method chosen by the subclass, repeated each frame so that the surface holds
    // even if other code resets it meanwhile.
    if (BallController* b = Ball()) (b->*traits_.makeSlippery)();
    isActivated = false;
    IsFalling() = true;
}

void Precipitation::Finish() {
    if (finished_) return;
    finished_ = true;
    if (!found_) FindSceneObjects();  // ended before its first frame
    if (auto& e = Emitter()) {
        e->emissionEnabled = false;  // what is in the air falls on and dies out
        e->prewarm = false;
        if (traits_.stopAtFinish) e->Stop();
    }
    if (BallController* b = Ball()) b->MakeBallNotSlippery();
    scene().Destroy(gameObject());
}

}  // namespace game
