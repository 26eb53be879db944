/*
 * Compares the source's picture with the last one seen and, on a change, cross-fades by drawing
 * the old picture on the overlay with falling opacity.
 */
#include "game/environment/BackgroundFadeController.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace game {
using namespace engine;

void BackgroundFadeController::Start() {
    if (source) shown_ = source->sprite;
    if (overlay) overlay->color.a = 0.0f;
}

void BackgroundFadeController::Update() {
    if (!source || !overlay) return;
    if (source->sprite != shown_) {
        // The first picture simply appears; later ones fade in over the one before.
        if (shown_) {
            // A change during a fade restarts it from the picture just replaced.
            overlay->sprite = shown_;
            t_ = 0.0f;
        }
        shown_ = source->sprite;
    }
    // Unscaled time keeps the fade independent of the game's time scale.
    if (t_ < DURATION) t_ = std::min(DURATION, t_ + Time::unscaledDeltaTime);
    const float k = t_ / DURATION;
    overlay->color = source->color;
    // Smoothstep easing: halfway, k = 0.5 leaves half the source's alpha.
    overlay->color.a *= 1.0f - k * k * (3.0f - 2.0f * k);
    if (overlay->color.a <= 0.0f) overlay->sprite.reset();
}

}  // namespace game
