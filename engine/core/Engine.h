#pragma once
// One frame of the game, in the engine's fixed order:
//   (input, fed by the platform before) -> Start of new components -> fixed steps (FixedUpdate,
//   physics, collision-enter) as many as the scaled time allows -> Update -> routines ->
//   destroys take effect -> render -> a finished scene load replaces the scene.
#include <functional>

namespace engine {

class Scene;

class Engine {
public:
    // realDeltaTime: seconds since the previous frame (NaN or negative counts as 0; clamped to 1/3 s).
    static void RunFrame(float realDeltaTime, const std::function<void(Scene&)>& render = {});
    static void ResetClock();  // forget the fixed-step remainder (new session, tests)
    // The scaled time not yet simulated by a fixed step (a replay records and restores it).
    static double Remainder();
    static void SetRemainder(double seconds);
};

}  // namespace engine
