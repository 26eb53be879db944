#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Application.h"

namespace engine {

float Canvas::ScaleFactor() const {
    float sx = Screen::width / referenceResolution.x, sy = Screen::height / referenceResolution.y;
    float s = std::min(sx, sy);
    return s > 0.0f ? s : 1.0f;
}

Rect Canvas::CanvasRect() const {
    float s = ScaleFactor();
    return {0, 0, Screen::width / s, Screen::height / s};
}

Rect Canvas::SafeRect() const {
    Rect safe = screenSafeArea;
    if (safe.w <= 0 || safe.h <= 0) return CanvasRect();
    float s = ScaleFactor();
    return {safe.x / s, safe.y / s, safe.w / s, safe.h / s};
}

}  // namespace engine
