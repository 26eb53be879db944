#include "game/powerups/PlatformHelpers.h"

#include "engine/core/Scene.h"
#include "game/core/PlatformController.h"

namespace game {
using namespace engine;

namespace {

// The platform's scale as no power-up has changed it. When a widener or narrower is acting on it
// right now, that is the scale the acting one saved; taking the changed scale instead would leave
// the platform wider or narrower for good once both have ended.
glm::vec3 UntouchedScale(Scene& scene, const GameObjectRef& platform, const Component* self) {
    for (auto& o : scene.objects()) {
        if (auto* w = o->GetComponent<PlatformWidener>(); w && w != self && w->isActive && w->platform == platform)
            return w->startingScale;
        if (auto* n = o->GetComponent<PlatformNarrower>(); n && n != self && n->isActive && n->platform == platform)
            return n->startingScale;
    }
    return platform->transform().localScale();
}

}  // namespace

void PlatformWidener::FirstFrame() {
    isActive = false;
    totalTimeActive = DURATION;
    if (!platform) return;
    glm::vec3 s = UntouchedScale(scene(), platform, this);
    startingScale = s;
    auto* pc = platform->GetComponent<PlatformController>();
    const std::string& name = platform->name;
    if (pc && pc->is3D)
        widenedScale = {s.x + s.x * INCREASE_BY_SCALE, s.y, s.z + INCREASE_BY_SCALE * s.z};
    else if (name == "2d_1")
        widenedScale = {s.x, s.y + s.y * INCREASE_BY_SCALE, s.z};
    else if (name == "2d_2")
        widenedScale = {s.x + s.x * INCREASE_BY_SCALE, s.y, s.z};
    else if (name == "2d_3")
        widenedScale = {s.x, s.y, s.z + s.z * INCREASE_BY_SCALE};
    else
        widenedScale = s;  // a board of no known kind keeps its size
}

void PlatformWidener::ApplyEffect() {
    if (platform) platform->transform().SetLocalScale(widenedScale);
}

void PlatformWidener::ReturnToStartPhase() {
    if (platform) platform->transform().SetLocalScale(startingScale);
}

void PlatformNarrower::FirstFrame() {
    isActive = false;
    totalTimeActive = DURATION;
    if (!platform) return;
    glm::vec3 s = UntouchedScale(scene(), platform, this);
    startingScale = s;
    narrowedScale = {s.x - s.x * DECREASE_BY_SCALE, s.y, s.z};
}

void PlatformNarrower::ApplyEffect() {
    if (platform) platform->transform().SetLocalScale(narrowedScale);
}

void PlatformNarrower::ReturnToStartPhase() {
    if (platform) platform->transform().SetLocalScale(startingScale);
}

}  // namespace game
