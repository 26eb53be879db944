#pragma once
// Game time. deltaTime is the scaled frame time (0 while timeScale is 0); the fixed step is 0.02 s.
namespace engine {

class Time {
public:
    static inline float deltaTime = 0.0f;          // scaled seconds since the previous frame
    static inline float unscaledDeltaTime = 0.0f;  // real seconds, clamped to maximumDeltaTime
    static inline float timeScale = 1.0f;          // global; survives scene loads; 0 pauses the game
    static inline float fixedDeltaTime = 0.02f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline double time = 0.0;               // scaled seconds since start
    static inline double unscaledTime = 0.0;
    static inline double fixedTime = 0.0;          // scaled seconds simulated by fixed steps
    static inline long long frameCount = 0;
    static inline float fixedInterpolation = 0.0f; // 0..1 between the last two fixed steps, for drawing
    static inline bool inFixedStep = false;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        timeScale = 1.0f;
        time = unscaledTime = fixedTime = 0.0;
        frameCount = 0;
        fixedInterpolation = 0.0f;
        inFixedStep = false;
    }
};

}  // namespace engine
