/*
 * Narrows the main camera's culling mask while the fog lasts, then restores it. Start saves the
 * mask, Update reapplies the fog mask each frame and counts the time, and FinishFog puts the saved
 * mask back and destroys the object.
 */
#include "game/weather/Fog.h"

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace game {
using namespace engine;

std::uint32_t Fog::FogMask() {
    std::uint32_t mask = 0;
    for (const char* name : {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Fog"}) {
        const int layer = LayerMask::NameToLayer(name);
        // A name with no layer gives a negative number, which must not reach the shift. Layer 4,
        // for example, adds 1u << 4 = 16.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

void Fog::Start() {
    if (finished_) return;
    started_ = true;
    Camera* cam = Camera::main(scene());
    mainCamera = cam ? cam->ref<Camera>() : Ref<Camera>();
    if (mainCamera) originalCullMask = static_cast<std::int32_t>(mainCamera->cullingMask);
    isActivated = true;
}

void Fog::Update() {
    if (finished_) return;
    MakeFog();
    time += Time::deltaTime;
    if (time >= FOG_TIME) FinishFog();
}

void Fog::MakeFog() {
    isActivated = false;
    isFoggy = true;
    if (mainCamera) mainCamera->cullingMask = FogMask();
}

void Fog::FinishFog() {
    if (finished_) return;
    finished_ = true;
    // Before the first frame nothing was changed, so there is nothing to put back.
    if (started_ && mainCamera) mainCamera->cullingMask = static_cast<std::uint32_t>(originalCullMask);
    scene().Destroy(gameObject());
}

}  // namespace game
