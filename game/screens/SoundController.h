#pragma once
// The game's one sound switch: shown on its button, flipped and stored when pressed.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class SoundController : public engine::Component {
public:
    std::shared_ptr<engine::Texture> soundOnSprite;
    std::shared_ptr<engine::Texture> soundOffSprite;
    engine::Button* soundButton = nullptr;  // may be absent
    bool isSoundOn = true;

    void Start() override;

    void ClickSoundButton();
    void PlayButtonClickSound();
    void PlaySoundButtonClickSound();

private:
    void ShowSprite();
};

}  // namespace game
