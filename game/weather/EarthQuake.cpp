#include "game/weather/EarthQuake.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/screens/AudioFadeOut.h"

namespace game {
using namespace engine;

void EarthQuake::Awake() { RegisterMessage("FinishEarthquake", [this] { FinishEarthquake(); }); }

void EarthQuake::Start() {
    audio = gameObject()->GetComponent<AudioSource>();
    isActivated = true;
    isShaking = false;
}

void EarthQuake::Update() {
    if (finished_) return;
    MakeEarthQuake();
    if (!isShaking) return;
    time += Time::deltaTime;
    if (!fadeStarted_ && time >= EARTHQUAKE_TIME - SOUND_FADEOUT_TIME) {
        fadeStarted_ = true;
        StartCoroutine(AudioFadeOut::FadeOut(audio, SOUND_FADEOUT_TIME));
    }
    // The shake's completion call ends the earthquake. Should no shake be running by then (no
    // platform was handed over, or it went away mid-shake), the earthquake ends on its own time
    // instead of staying forever and holding back every later phenomenon.
    if (time >= EARTHQUAKE_TIME && !shake_.isRunning()) FinishEarthquake();
}

void EarthQuake::MakeEarthQuake() {
    if (!weather::IsShown(gamePanel) || !isActivated) return;
    if (weather::IsSoundOn() && audio) {
        audio->Play();
        audio->SetTime(SOUND_START);
    }
    isActivated = false;
    isShaking = true;
    if (platform)
        shake_ = Tween::ShakePosition(*platform, EARTHQUAKE_TIME, SHAKE_AMOUNT, gameObject()->ref(), "FinishEarthquake");
}

void EarthQuake::FinishEarthquake() {
    if (finished_) return;
    finished_ = true;
    Debug::Log("Disabling phenomenon");
    weather::SwitchOff(phenomenonText);
    shake_.Cancel();  // ended early (a fall): the platform goes straight back to where it was
    scene().Destroy(gameObject());
}

}  // namespace game
