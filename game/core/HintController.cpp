#include "game/core/HintController.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"

namespace game {
using namespace engine;

void HintController::Awake() {
    // The first fall of a game stores its best score, so the next visit of the scene has one.
    firstPlay_ = !PlayerPrefs::HasKey(GameConstants::BEST_SCORE);
    if (hint && !firstPlay_) hint->gameObject()->SetActive(false);
}

void HintController::Update() {
    if (!hint || !firstPlay_) return;
    // A gamepad with motion sensors may come and go; the line follows what steers the board now.
    const std::string& text = PlatformController::KeyboardMode() ? KEYS_HINT : GYROSCOPE_HINT;
    if (hint->text != text) hint->text = text;
}

}  // namespace game
