#pragma once
// Carries a power-up's picture from where it shows up towards the camera (decreasing z) at a
// steady speed, drifting a little towards the middle so that one starting near a side stays on
// a phone's narrow screen, at a height that keeps it below the in-game labels and above the
// board, with a gentle bob and sway so it reads as something to catch. The picture is hidden
// until it has dropped from its start position into that band.
#include <limits>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace game {

class HelperFlightController : public engine::Component {
public:
    static constexpr float DEFAULT_SPEED = 4.0f;  // world units per second towards the camera

    float speed = DEFAULT_SPEED;
    float bobHeight = 0.15f;    // world units up and down
    float bobPerSecond = 0.8f;  // bobs per second
    float swayDegrees = 8.0f;   // turns a little to and fro about the view axis
    float driftToMiddle = 0.4f; // share of the start x given up by the time it reaches depth 5

    // It flies in the band of the screen between the in-game panel's labels and the board (shares
    // of the screen's height from the top), where nothing covers it and a finger reaches it.
    static constexpr float BAND_TOP = 0.34f;     // where it shows up, far away
    static constexpr float BAND_BOTTOM = 0.40f;  // where it passes out of play, near
    static constexpr float DROP_SECONDS = 0.25f;  // from its start height into the band

    void Start() override;
    void Update() override;

private:
    float HeightOnScreen(float z, float share) const;
    void Show();
    bool shown_ = false;
    float startY_ = 0.0f;
    glm::vec3 eye_{0.0f}, forward_{0, 0, 1}, up_{0, 1, 0};
    float halfTan_ = 0.5f;
    float bandTop_ = std::numeric_limits<float>::quiet_NaN();  // no camera: it keeps its start height
    float bandBottom_ = 0.0f;
    float startShare_ = 0.0f;
    float age_ = 0.0f;
    float lastBob_ = 0.0f;
    bool started_ = false;
    float startX_ = 0.0f;
    float startZ_ = 0.0f;
};

}  // namespace game
