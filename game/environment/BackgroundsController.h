#pragma once
// The four background-set toggles of the settings: shows the stored set and stores the one the
// player picks (it shows from the next visit of the game scene).
#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace game {

class BackgroundsController : public engine::Component {
public:
    // Set in the scene; expected to be one choose-one group.
    engine::Toggle* earthToggle = nullptr;
    engine::Toggle* spaceToggle = nullptr;
    engine::Toggle* paradiseToggle = nullptr;
    engine::Toggle* ancientToggle = nullptr;

    void Start() override;
};

}  // namespace game
