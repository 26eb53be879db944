#pragma once
// A button that expands and shrinks a settings panel, silently.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class SettingsController : public engine::Component {
public:
    engine::Button* settingsButton = nullptr;
    engine::GameObjectRef settingsPanel;
    bool isPanelExpanded = false;

    void Start() override;

    void ExpandOrShrinkPanel();
};

}  // namespace game
