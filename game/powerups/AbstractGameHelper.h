#pragma once
// What every power-up (the game calls them game helpers) answers to the spawner.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class AbstractGameHelper : public engine::Component {
public:
    // True from the frame the power-up is collected until its effect ends.
    virtual bool IsHelperActive() = 0;
    // Undoes the effect: puts back what the power-up changed.
    virtual void ReturnToStartPhase() = 0;
    // Removes the power-up's own object once it has passed depth 5; otherwise nothing.
    virtual void Destroy() = 0;
    // Where the power-up shows up: x in [-5, 5), y in [3, 6), z = 20.
    virtual glm::vec3 CreateStartPosition() = 0;
    // The active platform; only the platform power-ups keep it.
    virtual void SetPlatform(engine::GameObjectRef platform) = 0;
};

}  // namespace game
