#pragma once
// Drops collectable power-ups during play.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class GameHelperCreator : public engine::Component {
public:
    bool isCreatorActive = false;
    engine::GameObjectRef activePlatform;

    // Ends the newest power-up, if one is running.
    void DeleteActiveHelper();
};

}  // namespace game
