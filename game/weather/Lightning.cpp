#include "game/weather/Lightning.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/FloatText.h"

namespace game {
using namespace engine;

void Lightning::Awake() { RegisterMessage("FinishLightning", [this] { FinishLightning(); }); }

void Lightning::Start() {
    if (finished_) return;
    time = 0.0f;
    isLightning = false;
    audio = gameObject()->GetComponent<AudioSource>();
    // The board in play. The game's boards are named by their shape ("2d_1", "Cube", ...), so
    // when no object is named "Platform" the active platform handed over at creation stays.
    if (GameObject* named = scene().Find("Platform")) platform = named->ref();
    isActivated = true;
    const std::vector<GameObject*> found = scene().FindGameObjectsWithTag("Lightning");
    Debug::Log("Size lightnings: " + std::to_string(found.size()));
    lightnings = SetUpLightnings(found);
}

void Lightning::Update() {
    if (finished_) return;
    MakeLightning();
    if (!isLightning) return;
    time += Time::deltaTime;
    Debug::Log("Time in lightning: " + FloatText(time));
    if (time >= LIGHTNING_TIME) FinishLightning();
}

void Lightning::MakeLightning() {
    if (!weather::IsShown(gamePanel) || !isActivated) return;
    if (weather::IsSoundOn() && audio) audio->Play();
    isLightning = true;
    isActivated = false;
    StartLightningParticles();
    if (platform)
        shake_ = Tween::ShakePosition(*platform, LIGHTNING_TIME, SHAKE_AMOUNT, gameObject()->ref(), "FinishLightning");
}

void Lightning::FinishLightning() {
    if (finished_) return;
    finished_ = true;
    Debug::Log("Disabling lightning");
    weather::SwitchOff(phenomenonText);
    StopLightningParticles();
    shake_.Cancel();  // ended by its timer or a fall: the platform goes back to where it was
    scene().Destroy(gameObject());
}

std::vector<Ref<ParticleSystem>> Lightning::SetUpLightnings(const std::vector<GameObject*>& objects) {
    std::vector<Ref<ParticleSystem>> out;
    for (GameObject* o : objects)
        if (auto* emitter = o ? o->GetComponent<ParticleSystem>() : nullptr) out.push_back(emitter->ref<ParticleSystem>());
    return out;
}

void Lightning::StartLightningParticles() {
    for (auto& emitter : lightnings) {
        if (!emitter) continue;
        emitter->emissionEnabled = true;
        emitter->prewarm = true;
        emitter->Play();
    }
}

void Lightning::StopLightningParticles() {
    for (auto& emitter : lightnings) {
        if (!emitter) continue;
        emitter->emissionEnabled = false;
        emitter->prewarm = false;
        emitter->Stop();  // flashes already out live out their short lifetime
    }
}

}  // namespace game
