#include "game/environment/BackgroundsController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

void BackgroundsController::Start() {
    const std::string stored = PlayerPrefs::GetString(GameConstants::BACKGROUNDS, GameConstants::EARTH_BACKGROUND);
    Toggle* shown = ancientToggle;
    if (stored == GameConstants::EARTH_BACKGROUND)
        shown = earthToggle;
    else if (stored == GameConstants::SPACE_BACKGROUND)
        shown = spaceToggle;
    else if (stored == GameConstants::PARADISE_BACKGROUND)
        shown = paradiseToggle;
    for (Toggle* t : {earthToggle, spaceToggle, paradiseToggle, ancientToggle})
        if (t) t->interactable = true;
    if (shown) shown->SetIsOn(true);

    // Attached after the stored set is shown, so showing it stores nothing. Every change stores
    // its set; the toggle switched on reports after the one switched off, so its set wins.
    auto store = [](Toggle* t, const std::string& value) {
        if (t) t->AddListener([value](bool isOn) {
            PlayerPrefs::SetString(GameConstants::BACKGROUNDS, value);
            PlayerPrefs::Save();
            if (isOn) Debug::Log("Background set chosen: " + value);
        });
    };
    store(earthToggle, GameConstants::EARTH_BACKGROUND);
    store(spaceToggle, GameConstants::SPACE_BACKGROUND);
    store(paradiseToggle, GameConstants::PARADISE_BACKGROUND);
    store(ancientToggle, GameConstants::ANCIENT_BACKGROUND);
}

}  // namespace game
