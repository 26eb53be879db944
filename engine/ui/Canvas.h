#pragma once
// The root of a UI tree. It scales a portrait reference resolution to fit the screen's safe area
// (keeping the aspect, matched on the smaller ratio), so everything laid out in that resolution
// stays clear of notches and rounded corners; backgrounds stretched over the canvas still fill
// the whole screen.
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{540.0f, 960.0f};
    int sortingOrder = 0;  // higher draws on top and gets the pointer first
    bool behindScene = false;  // drawn before the 3D scene (full-screen background pictures)

    float ScaleFactor() const;   // screen pixels per canvas unit
    Rect CanvasRect() const;     // the whole screen in canvas units
    Rect SafeRect() const;       // the safe area in canvas units

    // The screen's safe area in pixels: the screen less Screen::safeAreaInsets, worked out from
    // the current size and insets each time (so a resize or a rotation refits every canvas at
    // once). Insets that leave no room give the whole screen.
    static Rect ScreenSafeArea();
};

// Fits its object's rectangle to the safe area of the screen, wherever it sits under its canvas.
class SafeArea : public Component {};

}  // namespace engine
