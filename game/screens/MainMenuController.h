#pragma once
// The main menu's own buttons: the settings button opens and closes the settings panel; play and
// quit are left to the scene controller and SceneChanger.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class MainMenuController : public engine::Component {
public:
    engine::Button* playButton = nullptr;
    engine::Button* quitButton = nullptr;
    engine::Button* settingsButton = nullptr;
    // The settings panel covers the menu, so it carries its own close button; it works the same
    // toggle, so the two buttons never disagree about whether the panel is open.
    engine::Button* closeSettingsButton = nullptr;
    engine::GameObjectRef settingsPanel;
    bool isSettingsPanelOpen = false;

    void Start() override;

    void OpenOrCloseSettingsPanel();
    void PlayGame() {}
    void QuitGame() {}
};

}  // namespace game
