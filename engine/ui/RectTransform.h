#pragma once
// Where a widget sits inside its parent's rectangle, in canvas units (a portrait phone canvas is
// 540 wide by default), origin top-left, y down. The anchors pick a region of the parent (0..1);
// the rectangle is that region grown by `size` and moved by `position`.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 position{0.0f};  // offset of the centre from the anchored region's centre
    glm::vec2 size{100.0f, 100.0f};  // added to the anchored region's size

    // Helpers for builders.
    RectTransform& Anchor(glm::vec2 min, glm::vec2 max) { anchorMin = min; anchorMax = max; return *this; }
    RectTransform& At(glm::vec2 anchor, glm::vec2 pos, glm::vec2 sz) {
        anchorMin = anchorMax = anchor; position = pos; size = sz; return *this;
    }
    RectTransform& Stretch(float inset = 0.0f) {
        anchorMin = {0, 0}; anchorMax = {1, 1}; position = {0, 0}; size = {-2 * inset, -2 * inset}; return *this;
    }

    // The rectangle in canvas units, computed through the parents up to the canvas.
    Rect CanvasRect() const;
    // The rectangle in screen pixels.
    Rect ScreenRect() const;
};

}  // namespace engine
