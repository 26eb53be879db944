/*
 * Shows the stored game mode on two toggles and writes the player's choice back to the
 * preferences. Start sets the toggles from the stored value and only then attaches the listeners,
 * which store 0 or 1 and save. A toggle or text that is not set in the scene is skipped.
 */
#include "game/environment/UpgradePlatformController.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

void UpgradePlatformController::Start() {
    SetUpToggles();
    // Attached after the set-up, so showing the stored mode neither stores nor logs a click.
    if (originalToggle) originalToggle->AddListener([this](bool on) { OriginalToggleListener(on); });
    if (upgradeToggle) upgradeToggle->AddListener([this](bool on) { UpgradeToggleListener(on); });
    ShowOrHideDetails();
}

void UpgradePlatformController::SetUpToggles() {
    if (originalToggle) originalToggle->interactable = true;
    if (upgradeToggle) upgradeToggle->interactable = true;
    // Every stored value other than 0 shows as the upgraded mode; with nothing stored the default
    // 0 selects the original one.
    if (PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0) != 0) {
        Debug::Log("Upgrade toggle is on");
        if (upgradeToggle) upgradeToggle->SetIsOn(true);
    } else {
        if (originalToggle) originalToggle->SetIsOn(true);
        Debug::Log("Original toggle is on");
    }
}

void UpgradePlatformController::ShowOrHideDetails() {
    if (description) description->text = "You have both game modes available. Choose whichever you like!";
}

void UpgradePlatformController::OriginalToggleListener(bool isOn) {
    // In a choose-one group the toggle going off may report too, so only the one going on writes
    // the mode.
    if (isOn) PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0);
    PlayerPrefs::Save();
    Debug::Log("Original toggle clicked");
}

void UpgradePlatformController::UpgradeToggleListener(bool isOn) {
    if (isOn) PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 1);
    PlayerPrefs::Save();
    Debug::Log("Upgrade toggle clicked");
}

}  // namespace game
