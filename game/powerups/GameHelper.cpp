/*
 * Runs a power-up from its appearance to its removal. Start places it and lets the kind set itself
 * up; Update then watches for the collecting press, applies the effect while time is left, and at
 * the end undoes it, tells the feedback controller and removes the object. The active flag and the
 * remaining time carry the state from frame to frame.
 */
#include "game/powerups/GameHelper.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/powerups/PowerupFeedbackController.h"

namespace game {
using namespace engine;

void GameHelper::Destroy() {
    if (transform().position().z < PASSED_DEPTH) scene().Destroy(gameObject());
}

glm::vec3 GameHelper::CreateStartPosition() {
    float x = GameConstants::GenerateRandomFloat(static_cast<float>(MIN_POS_X), static_cast<float>(MAX_POS_X));
    float y = GameConstants::GenerateRandomFloat(static_cast<float>(MIN_POS_Y), static_cast<float>(MAX_POS_Y));
    return {x, y, START_DEPTH};
}

void GameHelper::MakeObjectInvisible() {
    std::vector<SpriteRenderer*> pictures;
    gameObject()->GetComponentsInChildren(pictures);
    for (SpriteRenderer* p : pictures) p->color.a = 0.0f;
}

void GameHelper::Start() {
    transform().SetPosition(CreateStartPosition());
    FirstFrame();
}

void GameHelper::Update() {
    // Removed earlier in this frame (its effect already undone when the ball fell): acting again
    // before the removal takes effect would leave the effect behind for good.
    if (gameObject()->IsDestroyed()) return;
    bool collected = collection_ == Collection::PressBegan ? Input::GetMouseButtonDown(0) : Input::GetMouseButton(0);
    if (collected) {
        if (countsCollection_) {
            // Counts up to the largest stored number and stays there.
            const int count = PlayerPrefs::GetInt(GameConstants::GAME_HELPER_COUNT, 0);
            if (count < std::numeric_limits<int>::max())
                PlayerPrefs::SetInt(GameConstants::GAME_HELPER_COUNT, count + 1);
        }
        // A finger held down or a later press comes through here again during the effect; only the
        // first one is reported to the feedback controller.
        const bool first = !isActive;
        isActive = true;
        MakeObjectInvisible();
        if (first)
            if (auto* feedback = scene().FindObjectOfType<PowerupFeedbackController>()) feedback->Collected(*this);
    }
    if (isActive) {
        // Applied before the expiry check, so in the last frame the undo below has the final word.
        ApplyEffect();
        totalTimeActive -= Time::deltaTime;
    }
    if (totalTimeActive < 0.0f) {
        if (!endLog_.empty()) Debug::Log(endLog_);
        ReturnToStartPhase();
        if (auto* feedback = scene().FindObjectOfType<PowerupFeedbackController>()) feedback->Ended(*this);
        isActive = false;
        scene().Destroy(gameObject());
    }
    // An acting power-up is kept even beyond the passed depth, since its own Update has to undo
    // the effect.
    if (!isActive) Destroy();
}

}  // namespace game
