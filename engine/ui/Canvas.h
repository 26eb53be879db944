#pragma once
// The root of a UI tree. It scales a portrait reference resolution to the screen (keeping the
// aspect, matched on the smaller ratio) and keeps its children inside the screen's safe area.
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

    // Screen safe area in pixels (notches, rounded corners); the whole screen on desktop.
    static inline Rect screenSafeArea{0, 0, 0, 0};  // w == 0 means the whole screen
};

// Fits its object's rectangle to the safe area of the screen.
class SafeArea : public Component {};

}  // namespace engine
