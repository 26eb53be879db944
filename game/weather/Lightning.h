#pragma once
// Lightning: once the in-game panel is shown, the scene's lightning emitters (objects tagged
// "Lightning") flash, the thunder plays and the platform shakes harder than in an earthquake,
// for LIGHTNING_TIME seconds. Its own timer or the shake's completion call, "FinishLightning",
// ends it, whichever comes first.
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "game/weather/Phenomenon.h"

namespace game {

class Lightning : public LoudPhenomenon {
public:
    Lightning() : LoudPhenomenon("Lightning") {}

    static constexpr float LIGHTNING_TIME = 5.0f;
    static constexpr glm::vec3 SHAKE_AMOUNT{0.6f, 0.4f, 0.0f};

    engine::GameObjectRef platform;
    std::vector<engine::Ref<engine::ParticleSystem>> lightnings;
    float time = 0.0f;
    bool isLightning = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void SetPlatform(engine::GameObjectRef p) override { platform = std::move(p); }
    void Deactivate() override { FinishLightning(); }

    void MakeLightning();
    void FinishLightning();
    // The emitter of each object, in the order given (objects without one are left out).
    static std::vector<engine::Ref<engine::ParticleSystem>> SetUpLightnings(const std::vector<engine::GameObject*>& objects);
    void StartLightningParticles();
    void StopLightningParticles();

private:
    engine::TweenHandle shake_;
    bool finished_ = false;
};

}  // namespace game
