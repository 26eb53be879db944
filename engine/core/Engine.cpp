/*
 * Advances the clocks and the active scene by one frame, cutting variable frame time into equal
 * physics steps. Scaled time too short for a step stays in a file-wide remainder, which carries
 * over between frames and scenes until reset or restored.
 */
#include "engine/core/Engine.h"

#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
double accumulator = 0.0;
}

void Engine::ResetClock() { accumulator = 0.0; }
double Engine::Remainder() { return accumulator; }
void Engine::SetRemainder(double seconds) { accumulator = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0; }

void Engine::RunFrame(float realDt, const std::function<void(Scene&)>& render) {
    if (!std::isfinite(realDt) || realDt < 0.0f) realDt = 0.0f;
    if (realDt > Time::maximumDeltaTime) realDt = Time::maximumDeltaTime;
    // A negative or non-finite scale counts as paused: scaled time stands still while unscaled
    // time runs on.
    float scale = std::isfinite(Time::timeScale) && Time::timeScale > 0.0f ? Time::timeScale : 0.0f;

    ++Time::frameCount;
    Time::unscaledDeltaTime = realDt;
    Time::deltaTime = realDt * scale;
    Time::unscaledTime += realDt;
    Time::time += Time::deltaTime;

    Scene* scene = SceneManager::Active();
    if (scene) {
        scene->RunStarts();

        accumulator += Time::deltaTime;
        const float frameDt = Time::deltaTime;
        const double step = Time::fixedDeltaTime;
        // The tolerance keeps rounding from delaying a due step. With a step of 0.02, 0.05
        // accumulated runs two steps and leaves 0.01, an interpolation of 0.5.
        while (accumulator + 1e-9 >= step) {
            accumulator -= step;
            Time::inFixedStep = true;
            Time::deltaTime = Time::fixedDeltaTime;
            Time::fixedTime += step;
            scene->RunFixedStep(Time::fixedDeltaTime);
            Time::inFixedStep = false;
        }
        // A step taken within the tolerance can leave a tiny negative remainder.
        if (accumulator < 0.0) accumulator = 0.0;
        Time::deltaTime = frameDt;
        Time::fixedInterpolation = static_cast<float>(accumulator / step);

        scene->RunUpdates();
        scene->RunRoutines(Time::deltaTime);
        scene->FlushDestroyed();
        if (render) render(*scene);
    }
    SceneManager::ApplyPendingLoad();
}

}  // namespace engine
