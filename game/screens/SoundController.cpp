/*
 * Keeps the sound switch in isSoundOn: Start reads it from the store, a press flips and saves it,
 * and ShowSprite brings the button's picture into line.
 */
#include "game/screens/SoundController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

void SoundController::Start() {
    // With nothing stored the sound is on; a stored value other than 1 counts as off.
    isSoundOn = PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, 1) == 1;
    if (soundButton) {
        ShowSprite();
        soundButton->AddListener([this] { ClickSoundButton(); });
    }
}

void SoundController::ShowSprite() {
    if (!soundButton || !soundButton->targetGraphic) return;
    // A picture that failed to load leaves the one shown before rather than a blank square.
    const auto& sprite = isSoundOn ? soundOnSprite : soundOffSprite;
    if (sprite) soundButton->targetGraphic->sprite = sprite;
}

void SoundController::ClickSoundButton() {
    isSoundOn = !isSoundOn;
    PlayerPrefs::SetInt(GameConstants::IS_SOUND_ON, isSoundOn ? 1 : 0);
    PlayerPrefs::Save();
    Debug::Log(isSoundOn ? "Sound switched on" : "Sound switched off");
    ShowSprite();
}

void SoundController::PlayButtonClickSound() {
    if (!isSoundOn) return;
    if (auto* src = gameObject()->GetComponent<AudioSource>()) src->Play();
}

// Plays only while the switch is off, the reverse of PlayButtonClickSound, so whether a press is
// heard depends on this running before or after ClickSoundButton flips the flag.
void SoundController::PlaySoundButtonClickSound() {
    if (isSoundOn) return;
    if (auto* src = gameObject()->GetComponent<AudioSource>()) src->Play();
}

}  // namespace game
