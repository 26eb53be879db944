/*
 * Turns a board by one of two paths that exclude each other through KeyboardMode: arrow keys in
 * Update, gyroscope rates in FixedUpdate. Both end in Turn, and a pause stops both. Awake must run
 * first, since ResetRotation and FollowGameMode return to the rotation and depth it records.
 */
#include "game/core/PlatformController.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

void StillBoardShape::UseMenuArc(bool menuArc) {
    const int want = menuArc ? 1 : 0;
    auto* collider = gameObject()->GetComponent<MeshCollider>();
    // Without a collider using_ stays as it was, so a later call tries again.
    if (!collider || using_ == want) return;
    const Arc& arc = menuArc ? menu : play;
    collider->SetMesh(arc.vertices, arc.indices);
    using_ = want;
}

bool PlatformController::KeyboardMode() { return !Input::gyroscopePresent(); }

void PlatformController::Awake() {
    startingRotation = transform().localRotation();
    placedDepth_ = transform().localScale().z;
    PlayerPrefs::SetString(GameConstants::PLATFORM_SHAPE, GameConstants::PLATFORM_CYLINDER_SHAPE);
}

void PlatformController::Start() {
    Input::gyro.enabled = true;
    Screen::sleepTimeout = SleepTimeout::NeverSleep;
    rotateXBy = 0.0f;
    rotateZBy = 0.0f;
}

void PlatformController::FollowGameMode(int mode) {
    const bool upgraded = !is3D && mode == 1;
    if (upgraded == tiltsForward) return;
    tiltsForward = upgraded;
    glm::vec3 scale = transform().localScale();
    // A board placed deeper than UPGRADED_DEPTH keeps its depth: placed at 1 it becomes 3, placed
    // at 4 it stays 4.
    scale.z = upgraded ? std::max(placedDepth_, UPGRADED_DEPTH) : placedDepth_;
    transform().SetLocalScale(scale);
}

void PlatformController::Turn(float x, float z) { transform().Rotate({x, 0.0f, z}); }

// Returns only the part of the press's total turn not yet applied. The total is the larger of 5
// degrees and 40 x seconds: the press adds 5, holding adds nothing until 0.125 s, and by 0.2 s the
// total is 8.
float PlatformController::KeyTurn(HeldKey& key, KeyCode code) {
    if (Input::GetKeyDown(code)) {
        key = {true, 0.0f, 0.0f};
    } else if (key.held && Input::GetKey(code)) {
        key.seconds += Time::deltaTime;
    } else {
        key.held = false;
        return 0.0f;
    }
    const float target = std::max(KEY_TAP_DEGREES, KEY_TURN_RATE * key.seconds);
    const float add = target - key.turned;
    key.turned = target;
    return add;
}

void PlatformController::Update() {
    // Runs before the pause check, so a paused board still changes depth with the mode.
    if (!is3D) FollowGameMode(PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0));
    if (isPaused || !KeyboardMode()) {
        left_ = right_ = up_ = down_ = HeldKey{};  // a key held through a pause turns again from a new press
        return;
    }
    // LEFT/RIGHT about z only (the screen's axis), UP/DOWN about x only, on every board that turns so.
    float z = 0.0f, x = 0.0f;
    if (is3D || rotateZ) z = KeyTurn(left_, KeyCode::LeftArrow) - KeyTurn(right_, KeyCode::RightArrow);
    if (TurnsAboutX()) x = KeyTurn(down_, KeyCode::DownArrow) - KeyTurn(up_, KeyCode::UpArrow);
    if (z != 0.0f) Turn(0.0f, z);
    if (x != 0.0f) Turn(x, 0.0f);
}

void PlatformController::FixedUpdate() {
    if (isPaused || KeyboardMode()) return;
    glm::vec3 r = Input::gyro.rotationRateUnbiased;
    if (TurnsAboutX()) {
        // The rate is used as degrees per step with no time factor, so turning speed depends on
        // the physics step rate.
        Turn(r.x / 1.5f, r.z);
        return;
    }
    if (rotateZ) rotateZBy = r.z;
    if (rotateX) rotateXBy = r.z;
    Turn(rotateXBy, rotateZBy);
}

void PlatformController::ResetRotation() { transform().SetLocalRotation(startingRotation); }

}  // namespace game
