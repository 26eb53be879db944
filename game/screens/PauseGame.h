#pragma once
// The pause button of the running game: stops game time and the platform, and starts them again.
// The game also pauses this way when the app goes to the background (or the desktop window loses
// focus) during play, and stays paused when it comes back.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class PauseGame : public engine::Component {
public:
    engine::Button* pauseButton = nullptr;
    engine::GameObjectRef platform;              // carries the PlatformController paused with the game
    // When set, the platform paused is the one this scene controller plays on (it picks the
    // level's platform on its first frame).
    engine::GameObjectRef menuAndGameController;
    bool isPaused = false;

    // The button's look: its icon shows pause while running and play while paused, and a label
    // says the game is paused.
    engine::Image* pauseIcon = nullptr;
    std::shared_ptr<engine::Texture> pauseSprite;
    std::shared_ptr<engine::Texture> resumeSprite;
    engine::GameObjectRef pausedLabel;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Pause();
    // The app goes to the background (true) or comes back (false).
    void OnFocusChanged(bool toBackground);

    // The game is being played (the pause button is on screen).
    bool IsGameRunning() const;

private:
    void ShowState();
};

}  // namespace game
