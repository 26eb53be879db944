/*
 * Derives the canvas measurements from the current screen size and insets, keeping no copy. The
 * safe area is found in pixels, the scale is fitted to it, and both canvas-unit rectangles divide
 * pixels by that scale.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"

namespace engine {
namespace {

float Inset(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

Rect Canvas::ScreenSafeArea() {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    const ScreenInsets& in = Screen::safeAreaInsets;
    const float l = Inset(in.left), t = Inset(in.top), r = Inset(in.right), b = Inset(in.bottom);
    if (w - l - r < 1.0f || h - t - b < 1.0f) return {0, 0, w, h};
    return {l, t, w - l - r, h - t - b};
}

float Canvas::ScaleFactor() const {
    const Rect safe = ScreenSafeArea();
    // A 1080 x 2400 screen without insets gives min(1080/540, 2400/960) = 2, so the canvas is 540
    // x 1200 units.
    const float s = std::min(safe.w / referenceResolution.x, safe.h / referenceResolution.y);
    return s > 0.0f ? s : 1.0f;
}

Rect Canvas::CanvasRect() const {
    float s = ScaleFactor();
    return {0, 0, Screen::width / s, Screen::height / s};
}

Rect Canvas::SafeRect() const {
    const Rect safe = ScreenSafeArea();
    const float s = ScaleFactor();
    return {safe.x / s, safe.y / s, safe.w / s, safe.h / s};
}

}  // namespace engine
