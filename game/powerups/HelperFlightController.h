#pragma once
// Carries a power-up's picture from where it shows up towards the camera (decreasing z) at a
// steady speed, drifting a little towards the middle so that one starting near a side stays on
// a phone's narrow screen, with a gentle bob and sway so it reads as something to catch. The
// picture is hidden until the object's first frame, when the power-up has put it at its start
// position.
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

    void Start() override;
    void Update() override;

private:
    float age_ = 0.0f;
    float lastBob_ = 0.0f;
    bool started_ = false;
    float startX_ = 0.0f;
    float startZ_ = 0.0f;
};

}  // namespace game
