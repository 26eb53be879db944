#pragma once
// What rain and snow share: on its first frame it finds the ball and the scene's emitter for its
// kind, then every frame it keeps the emitter falling and the ball slippery until its time is up
// (or it is deactivated), when it stops the emission, gives the ball its normal surface back and
// destroys its own object. Rain and Snow say how they differ (Traits) and name their emitter and
// running flag.
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/weather/Phenomenon.h"

namespace game {

class BallController;

class Precipitation : public QuietPhenomenon {
public:
    engine::GameObjectRef ball;  // tagged "Ball"
    float time = 0.0f;           // seconds it has run

    void Start() override;
    void Update() override;

protected:
    struct Traits {
        const char* tag;      // of the scene object that carries the emitter
        float duration;       // seconds
        bool showEmitter;     // make the emitter's object active when it is found
        bool prewarmEachFrame;
        bool stopAtFinish;    // stop the emitter at the end (what is in the air lives out its lifetime)
        void (BallController::*makeSlippery)();
    };
    explicit Precipitation(const Traits& traits) : traits_(traits) {}

    virtual engine::Ref<engine::ParticleSystem>& Emitter() = 0;
    virtual bool& IsFalling() = 0;

    void Fall();    // emission on and playing, the ball slippery
    void Finish();  // emission off, the ball not slippery, own object destroyed

private:
    void FindSceneObjects();
    BallController* Ball() const;

    Traits traits_;
    bool found_ = false;
    bool finished_ = false;
};

}  // namespace game
