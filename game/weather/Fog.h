#pragma once
// Fog: for FOG_TIME seconds the main camera draws only the engine's own layers and the game's
// "Fog" layer, which holds the fog itself (hidden from the camera otherwise). The mask saved on
// the fog's first frame is put back at the end. No sound; the ball and platform are not touched.
#include <cstdint>

#include "engine/render/SceneComponents.h"
#include "game/weather/Phenomenon.h"

namespace game {

class Fog : public QuietPhenomenon {
public:
    static constexpr float FOG_TIME = 1.0f;

    engine::Ref<engine::Camera> mainCamera;
    std::int32_t originalCullMask = 0;
    float time = 0.0f;
    bool isFoggy = false;

    // Default, TransparentFX, Ignore Raycast, Water, UI and Fog, each found by its name.
    static std::uint32_t FogMask();

    void Start() override;
    void Update() override;

    void Deactivate() override { FinishFog(); }

    void MakeFog();
    void FinishFog();

private:
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace game
