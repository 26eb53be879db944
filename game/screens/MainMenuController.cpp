/*
 * Connects the menu buttons to their handlers, with both settings buttons sharing one toggle that
 * flips a flag and shows or hides the panel to match.
 */
#include "game/screens/MainMenuController.h"

#include "engine/core/Log.h"

namespace game {
using namespace engine;

void MainMenuController::Start() {
    // Only the flag is reset, not the panel, so the panel has to start hidden for the first press
    // to open it.
    isSettingsPanelOpen = false;
    if (playButton) playButton->AddListener([this] { PlayGame(); });
    if (quitButton) quitButton->AddListener([this] { QuitGame(); });
    if (settingsButton) settingsButton->AddListener([this] { OpenOrCloseSettingsPanel(); });
    if (closeSettingsButton) closeSettingsButton->AddListener([this] { OpenOrCloseSettingsPanel(); });
}

void MainMenuController::OpenOrCloseSettingsPanel() {
    bool wasOpen = isSettingsPanelOpen;
    isSettingsPanelOpen = !isSettingsPanelOpen;
    if (wasOpen) {
        Debug::Log("Close");
        if (settingsPanel) settingsPanel->SetActive(false);
    } else {
        Debug::Log("Open");
        if (settingsPanel) settingsPanel->SetActive(true);
    }
}

}  // namespace game
