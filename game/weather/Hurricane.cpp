/*
 * Runs the storm as a one-shot sequence driven by Update: wait for the panel, start, count, undo.
 * MakeHurricane is called each frame but gets past its guard once, and hasCountingStarted then
 * lets the timer run. FinishHurricane is reached from the timer or from Deactivate, and finished_
 * makes later calls do nothing.
 */
#include "game/weather/Hurricane.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/FloatText.h"
#include "game/environment/WindController.h"
#include "game/screens/AudioFadeOut.h"

namespace game {
using namespace engine;

void Hurricane::Start() {
    if (finished_) return;
    audio = gameObject()->GetComponent<AudioSource>();
    GameObject* ballObject = scene().Find("Ball");
    ball = ballObject ? ballObject->ref() : GameObjectRef();
    GameObject* label = scene().FindWithTag("Wind");
    windScoreText = label ? label->ref() : GameObjectRef();
    hasCountingStarted = false;
    isActivated = true;
    timeCounter = 0.0f;
}

void Hurricane::Update() {
    if (finished_) return;
    MakeHurricane();
    if (!hasCountingStarted) return;
    timeCounter += Time::deltaTime;
    // The end is tested before the fade, so a long frame that jumps past TIME_LIMIT finishes
    // without starting a fade on an object being destroyed. Otherwise the fade begins at 5 - 1 = 4
    // seconds.
    if (timeCounter >= TIME_LIMIT) FinishHurricane();
    if (!finished_ && !fadeStarted_ && timeCounter >= TIME_LIMIT - SOUND_FADEOUT_TIME) {
        fadeStarted_ = true;
        StartCoroutine(AudioFadeOut::FadeOut(audio, SOUND_FADEOUT_TIME));
    }
}

void Hurricane::MakeHurricane() {
    // While the panel is hidden isActivated stays true, so the next frame tries again and no storm
    // time is counted.
    if (!weather::IsShown(gamePanel) || !isActivated) return;
    if (weather::IsSoundOn() && audio) {
        audio->Play();
        audio->SetTime(SOUND_START);
    }
    Debug::Log("Hurricane time: " + FloatText(timeCounter));
    isActivated = false;
    hasCountingStarted = true;
    if (!windScoreText)  // the label was hidden on the first frame; it is shown now
        if (GameObject* label = scene().FindWithTag("Wind")) windScoreText = label->ref();
    SetWindColor(STORM_COLOR);
    SetSnowInHurricane();
    SetRainInHurricane();
    if (auto* wind = ball ? ball->GetComponent<WindController>() : nullptr) wind->ActivateHurricane();
}

void Hurricane::FinishHurricane() {
    if (finished_) return;
    finished_ = true;
    weather::SwitchOff(phenomenonText);
    if (hasCountingStarted) {  // before it began there is nothing to undo
        SetWindColor(CALM_COLOR);
        if (auto* wind = ball ? ball->GetComponent<WindController>() : nullptr) wind->DeactivateHurricane();
        StopSnowInHurricane();
        StopRainInHurricane();
    }
    scene().Destroy(gameObject());
}

void Hurricane::SetWindColor(glm::vec4 color) {
    if (auto* label = windScoreText ? windScoreText->GetComponent<Text>() : nullptr) label->color = color;
}

void Hurricane::SetSnowInHurricane() {
    if (!snow) return;
    snow->SetVelocityOverLifetime({-20.0f, -5.0f, 0.0f}, {20.0f, -20.0f, -0.0f});
    snow->speedModifier = 3.0f;
}

void Hurricane::StopSnowInHurricane() {
    if (!snow) return;
    // Fixed calm values, not ones saved when the storm began: an emitter set up differently ends
    // with these.
    snow->SetVelocityOverLifetime({-1.0f, -2.0f, 0.0f}, {1.0f, -10.0f, -0.0f});
    snow->speedModifier = 1.0f;
}

void Hurricane::SetRainInHurricane() {
    if (rain) rain->gravityModifier = 3.5f;
}

void Hurricane::StopRainInHurricane() {
    // Gravity likewise drops from 3.5 to a fixed 2.0, whatever it was before the storm.
    if (rain) rain->gravityModifier = 2.0f;
}

}  // namespace game
