#include "game/core/HintController.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"

namespace game {
using namespace engine;

void HintController::Awake() {
    // The first fall of a game stores its best score, so the next visit of the scene has one.
    firstPlay_ = !PlayerPrefs::HasKey(GameConstants::BEST_SCORE);
    if (!firstPlay_) Show(false);
}

void HintController::Show(bool on) {
    if (hint && hint->gameObject()->activeSelf() != on) hint->gameObject()->SetActive(on);
    if (backing && backing->gameObject()->activeSelf() != on) backing->gameObject()->SetActive(on);
}

void HintController::Update() {
    if (!hint || !firstPlay_) return;
    const bool keyboard = PlatformController::KeyboardMode();
    // The boards that tilt forwards and back too: the 3D ones, and the 2D ones in the upgraded mode.
    const bool bothWays = PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0) == 1;
    if (Time::deltaTime > 0.0f && !learnt_) {
        const bool steering = keyboard ? Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::RightArrow) ||
                                             Input::GetKey(KeyCode::UpArrow) || Input::GetKey(KeyCode::DownArrow)
                                       : glm::length(Input::gyro.rotationRateUnbiased) > 0.2f;
        if (steering) steered_ += Time::deltaTime;
        learnt_ = steered_ >= STEERED_SECONDS;
    }
    // Hidden while paused, so nothing lies under the pause banner.
    Show(!learnt_ && Time::timeScale > 0.0f);
    const std::string& text = keyboard ? (bothWays ? KEYS_BOTH_WAYS_HINT : KEYS_HINT)
                                       : (bothWays ? GYROSCOPE_BOTH_WAYS_HINT : GYROSCOPE_HINT);
    if (hint->text != text) {
        hint->text = text;
        // The backing hugs the line.
        auto font = Font::Default(hint->bold);
        auto* rt = backing ? backing->gameObject()->GetComponent<RectTransform>() : nullptr;
        if (font && rt) rt->size.x = std::min(font->Measure(text, hint->fontSize).x + 44.0f, MAX_BACKING_WIDTH);
    }
}

}  // namespace game
