/*
 * Gives the phenomena their shared sound, panel and label helpers, and the loud ones their
 * throwing picture setter.
 */
#include "game/weather/Phenomenon.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game::weather {

// A stored number other than 1, such as 2, counts as off.
bool IsSoundOn() { return engine::PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, 1) == 1; }

bool IsShown(const engine::GameObjectRef& panel) { return panel && panel->activeInHierarchy(); }

void SwitchOff(const engine::Ref<engine::Text>& label) {
    if (label) label->gameObject()->SetActive(false);
}

}  // namespace game::weather

namespace game {

void LoudPhenomenon::SetPhenomenonImage(std::shared_ptr<engine::Texture>) {
    throw NotImplementedError(kind_ + " does not support SetPhenomenonImage");
}

}  // namespace game
