#pragma once
// The two game-mode toggles of the settings: the original mode (wind along x) and the upgraded
// mode (wind along both horizontal axes). The stored mode is the only state.
#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace game {

class UpgradePlatformController : public engine::Component {
public:
    // Set in the scene; expected to be one choose-one group.
    engine::Toggle* originalToggle = nullptr;
    engine::Toggle* upgradeToggle = nullptr;
    engine::Text* description = nullptr;

    void Start() override;

private:
    void SetUpToggles();
    void ShowOrHideDetails();
    void OriginalToggleListener(bool isOn);
    void UpgradeToggleListener(bool isOn);
};

}  // namespace game
