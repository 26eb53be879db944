#pragma once
// Turns its platform with the phone's gyroscope in every physics step (the arrow keys stand in
// when there is no gyroscope). A 2D platform turns about the axes its flags pick, all by the z
// rate; a 3D one about x (rate x / 1.5) and z.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace game {

class PlatformController : public engine::Component {
public:
    glm::quat startingRotation{1, 0, 0, 0};
    bool is3D = false;
    bool rotateX = false;
    bool rotateZ = false;
    float rotateXBy = 0.0f;  // degrees, this step
    float rotateZBy = 0.0f;

    bool isPaused = false;  // while true the platform does not turn

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void ResetRotation();

    // True where the arrow keys replace the gyroscope (a machine without one).
    static bool KeyboardMode();

private:
    void Turn(float x, float z);
};

}  // namespace game
