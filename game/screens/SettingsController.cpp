/*
 * Flips a settings panel from its button; Start clears the flag without touching the panel, so the
 * panel must begin inactive to match.
 */
#include "game/screens/SettingsController.h"

namespace game {

void SettingsController::Start() {
    isPanelExpanded = false;
    if (settingsButton) settingsButton->AddListener([this] { ExpandOrShrinkPanel(); });
}

void SettingsController::ExpandOrShrinkPanel() {
    bool wasExpanded = isPanelExpanded;
    isPanelExpanded = !isPanelExpanded;
    if (settingsPanel) settingsPanel->SetActive(!wasExpanded);
}

}  // namespace game
