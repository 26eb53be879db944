#pragma once
// The power-ups that act on the active platform (handed over by the spawner): a tenth wider
// along its width axis or axes, or a tenth narrower along x, for 5 seconds.
#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "game/powerups/GameHelper.h"

namespace game {

class PlatformWidener : public GameHelper {
public:
    static constexpr float DURATION = 5.0f;
    static constexpr float INCREASE_BY_SCALE = 0.1f;
    engine::GameObjectRef platform;
    glm::vec3 startingScale{1.0f};
    glm::vec3 widenedScale{1.0f};

    PlatformWidener() : GameHelper(Collection::PressBegan, true, "Deactivate") {}
    void SetPlatform(engine::GameObjectRef p) override { platform = std::move(p); }
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

// A finger already on the screen collects it, and it does not count as collected by the player.
class PlatformNarrower : public GameHelper {
public:
    bool HelpsThePlayer() const override { return false; }
    static constexpr float DURATION = 5.0f;
    static constexpr float DECREASE_BY_SCALE = 0.1f;
    engine::GameObjectRef platform;
    glm::vec3 startingScale{1.0f};
    glm::vec3 narrowedScale{1.0f};

    PlatformNarrower() : GameHelper(Collection::PointerDown, false) {}
    void SetPlatform(engine::GameObjectRef p) override { platform = std::move(p); }
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

}  // namespace game
