#pragma once
// The background music: the menu's track while a menu is shown, the play track in play (softer
// on the continue panel). Both loop; the sound switch silences them at once.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class SoundController;

class MusicController : public engine::Component {
public:
    engine::AudioSource* menuMusic = nullptr;  // "music_menu"
    engine::AudioSource* playMusic = nullptr;  // "music_play"; may be absent (scenes without play)
    SoundController* sound = nullptr;          // its switch; without one the stored switch is read
    engine::GameObjectRef gamePanel;           // shown in play
    engine::GameObjectRef continuePanel;       // shown after a fall

    void Update() override;

    bool SoundOn() const;
};

}  // namespace game
