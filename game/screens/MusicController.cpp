/*
 * Each frame picks the menu or the play music from the panels on show and stops the other; with
 * the sound off both stop.
 */
#include "game/screens/MusicController.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/screens/SoundController.h"
#include "game/screens/SoundMix.h"

namespace game {
using namespace engine;

namespace {

bool Shown(const GameObjectRef& o) { return o && o->activeInHierarchy(); }

// Safe to call every frame: a source already playing is not restarted, only its volume is
// corrected.
void Keep(AudioSource* source, bool playing, float volume) {
    if (!source) return;
    if (!playing) {
        if (source->isPlaying()) source->Stop();
        return;
    }
    if (source->volume() != volume) source->SetVolume(volume);
    if (!source->isPlaying()) {
        source->loop = true;
        source->Play();
    }
}

}  // namespace

bool MusicController::SoundOn() const {
    return sound ? sound->isSoundOn : PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, 1) == 1;
}

void MusicController::Update() {
    const bool on = SoundOn();
    const bool inPlay = Shown(gamePanel), afterFall = Shown(continuePanel);
    // Without a playMusic source the menu music carries on through play.
    const bool play = playMusic && (inPlay || afterFall);
    Keep(menuMusic, on && !play, mix::MENU_MUSIC);
    Keep(playMusic, on && play, afterFall ? mix::CONTINUE_MUSIC : mix::PLAY_MUSIC);
}

}  // namespace game
