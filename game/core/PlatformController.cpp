#include "game/core/PlatformController.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

bool PlatformController::KeyboardMode() { return !Input::gyroscopePresent(); }

void PlatformController::Awake() {
    startingRotation = transform().localRotation();
    PlayerPrefs::SetString(GameConstants::PLATFORM_SHAPE, GameConstants::PLATFORM_CYLINDER_SHAPE);
}

void PlatformController::Start() {
    Input::gyro.enabled = true;
    Screen::sleepTimeout = SleepTimeout::NeverSleep;
    rotateXBy = 0.0f;
    rotateZBy = 0.0f;
}

void PlatformController::Turn(float x, float z) { transform().Rotate({x, 0.0f, z}); }

void PlatformController::FixedUpdate() {
    if (isPaused) return;
    if (!KeyboardMode()) {
        glm::vec3 r = Input::gyro.rotationRateUnbiased;
        if (is3D) {
            Turn(r.x / 1.5f, r.z);
        } else {
            if (rotateZ) rotateZBy = r.z;
            if (rotateX) rotateXBy = r.z;
            Turn(rotateXBy, rotateZBy);
        }
        return;
    }
    if (rotateZ) rotateZBy = 5.0f;
    if (rotateX) rotateXBy = 5.0f;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) Turn(rotateXBy, rotateZBy);
    if (Input::GetKeyDown(KeyCode::RightArrow)) Turn(-rotateXBy, -rotateZBy);
    if (is3D) {
        if (Input::GetKeyDown(KeyCode::UpArrow)) Turn(-5.0f, 0.0f);
        if (Input::GetKeyDown(KeyCode::DownArrow)) Turn(5.0f, 0.0f);
    }
}

void PlatformController::ResetRotation() { transform().SetLocalRotation(startingRotation); }

}  // namespace game
