/*
 * Computes a widget's rectangle on demand by recursing through its parents until a canvas or safe
 * area supplies a fixed one. Screen pixels are that result times the canvas scale, so moving a
 * parent needs no update of its children.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

Rect RectTransform::CanvasRect() const {
    GameObject* go = gameObject();
    Rect parent;
    Transform* pt = go->transform().parent();
    if (auto* canvas = go->GetComponent<Canvas>()) return canvas->CanvasRect();
    if (go->GetComponent<SafeArea>()) {
        // Canvas units share one origin at every depth, so the canvas's safe rectangle is ours.
        for (Transform* t = pt; t; t = t->parent())
            if (auto* canvas = t->gameObject()->GetComponent<Canvas>()) return canvas->SafeRect();
    }
    if (pt) {
        if (auto* prt = pt->gameObject()->GetComponent<RectTransform>()) parent = prt->CanvasRect();
    }
    Rect r;
    // In a 540 x 960 parent at the origin, centre anchors with position (0, 100) and size (200,
    // 80) give centre (270, 580) and the rectangle (170, 540, 200, 80).
    float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
    float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
    r.w = (ax1 - ax0) + size.x;
    r.h = (ay1 - ay0) + size.y;
    float cx = (ax0 + ax1) * 0.5f + position.x, cy = (ay0 + ay1) * 0.5f + position.y;
    r.x = cx - r.w * 0.5f;
    r.y = cy - r.h * 0.5f;
    return r;
}

Rect RectTransform::ScreenRect() const {
    // Find the canvas above (or on) this object for its scale.
    float scale = 1.0f;
    for (Transform* t = &gameObject()->transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) {
            scale = c->ScaleFactor();
            break;
        }
    Rect r = CanvasRect();
    return {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
}

}  // namespace engine
