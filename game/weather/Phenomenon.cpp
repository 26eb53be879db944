#include "game/weather/Phenomenon.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"

namespace game::weather {

bool IsSoundOn() { return engine::PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, 1) == 1; }

bool IsShown(const engine::GameObjectRef& panel) { return panel && panel->activeInHierarchy(); }

void SwitchOff(const engine::Ref<engine::Text>& label) {
    if (label) label->gameObject()->SetActive(false);
}

void ImageNotSupported(const std::string& kind) {
    throw NotImplementedError(kind + " does not support SetPhenomenonImage");
}

}  // namespace game::weather
