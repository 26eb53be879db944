#pragma once
// Starts one weather phenomenon at a time during play.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class PhenomenonCreator : public engine::Component {
public:
    bool isCreativeActive = false;
    engine::GameObjectRef platform;

    // Ends the running phenomenon, if there is one.
    void DeleteActivePhenomenon();
};

}  // namespace game
