#pragma once
// A built-in player for demos and tests (--autopilot). Before every frame it looks at the ball
// (where it is on the board and how fast it rolls) and at the active platform (how it is tilted,
// whether it is a 2D or a 3D board), and turns the "phone": it feeds gyroscope rotation rates
// through the input layer, exactly as a player's phone would, to tilt the board so that the ball
// rolls back to the middle. It never presses a button.
#include <glm/vec3.hpp>

namespace engine {
class Scene;
}

namespace game {

class Autopilot {
public:
    // How the wanted lean of the board follows the ball. A rolling ball accelerates by about
    // 5/7 g times the sine of the lean.
    struct Tuning {
        float kp = 0.6f;             // lean per unit of offset from the board's centre
        float kd = 0.7f;             // per unit/s of rolling speed
        float ki = 0.25f;            // per unit*s of lasting offset (leans into a steady wind)
        float integralLimit = 1.5f;
        float maxTilt = 0.45f;       // the steepest lean, as the sine of its angle
        float stepGain = 0.35f;      // share of the remaining lean error made up in one step
        // The platform takes the gyroscope rate in rad/s as degrees per physics step.
        float maxStepDegrees = 1.5f;
        float airborneSpeed = 0.5f;  // speed along the board's up above which the ball is in the air
        float airborneGain = 0.2f;   // share of the step gain left while it is in the air
        float maxAirTilt = 0.33f;    // the steepest lean while it is in the air
        float airKick = 1.0f;        // lean x landing speed allowed in the air (m/s)
    };
    Tuning tuning;

    // Makes the gyroscope present, so the platforms read rates instead of the arrow keys.
    Autopilot();

    // Sets the gyroscope rate for the coming frame from the active scene.
    void BeforeFrame();
    // The same, for a given scene and the length of the frame that has just passed.
    glm::vec3 RateFor(engine::Scene* scene, float frameTime);

private:
    glm::vec3 integral_{0.0f};  // accumulated offset of the ball from the board's centre
    bool hasLast_ = false;
    float lastNormalSpeed_ = 0.0f;  // the ball's speed along the board's up, last frame
    bool flying_ = false;           // between a bounce and the next landing
    float rebound_ = 0.0f;          // speed it left the board with at the last bounce
    int quietFrames_ = 0;
};

}  // namespace game
