/*
 * Turns the collected UI graphics into rectangle and text draws, bottom first, so that later ones
 * cover earlier ones. Render takes each graphic's screen rectangle, multiplies its colour by the
 * tint of the button or toggle it belongs to, and then draws it as an image or as a label. Labels
 * pass through FitPixelSize, whose result is stored in the label itself. ScreenCover walks the
 * same list but looks only at its last item, to tell whether that picture hides the rest. Both
 * keep their item list in a static buffer, so they belong on one thread.
 */
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTree.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {

// A button's look follows its state: pressed darker, not interactable faded.
glm::vec4 StateTint(const Graphic& g) {
    // Climbs from the graphic to its canvas; the nearest Selectable decides. Only that one's
    // targetGraphic is tinted, so a label inside a button keeps its own colour.
    for (Transform* t = &g.gameObject()->transform(); t; t = t->parent()) {
        if (auto* s = t->gameObject()->GetComponent<Selectable>()) {
            if (s->targetGraphic != &g) return {1, 1, 1, 1};
            // Disabled wins over pressed, and pressed over focused.
            if (!s->interactable) return s->disabledColor;
            if (s->isPressed()) return s->pressedColor;
            return s->isFocused() ? s->focusedColor : s->normalColor;
        }
        if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return {1, 1, 1, 1};
}

}  // namespace

float UiRenderer::FitPixelSize(std::string_view text, const Font& font, float pixelSize, float width) {
    // Written as negations so that NaN is caught too; there is nothing to fit then, and the size
    // comes back unchanged.
    if (!(pixelSize > 0.0f) || !(width > 0.0f)) return pixelSize;
    float widest = 0.0f;
    std::size_t from = 0;
    // After the last word `from` becomes size + 1, which ends the loop. An empty text makes one
    // pass and measures nothing.
    while (from <= text.size()) {
        std::size_t to = text.find_first_of(" \n", from);
        if (to == std::string_view::npos) to = text.size();
        if (to > from) widest = std::max(widest, font.Measure(text.substr(from, to - from), pixelSize).x);
        from = to + 1;
    }
    const float room = width * 0.96f;  // a little air at the ends
    // Assumes that width grows in step with size. In a label 200 wide the room is 192; a word
    // measuring 240 at size 40 brings the size down to 40 * 192 / 240 = 32.
    return widest > room ? pixelSize * room / widest : pixelSize;
}

const Image* UiRenderer::ScreenCover(Scene& scene, int width, int height) {
    static std::vector<UiItem> items;
    CollectUi(scene, items, false);
    if (items.empty()) return nullptr;
    const Graphic* g = items.back().graphic;
    const auto* img = dynamic_cast<const Image*>(g);
    const auto* rt = g->gameObject()->GetComponent<RectTransform>();
    // The tint must be exactly white: a focused or pressed button's picture does not count as a
    // cover.
    if (!img || !rt || StateTint(*g) != glm::vec4(1.0f)) return nullptr;
    // Each of these can let something show through or leave part of the rectangle bare. `cover` is
    // not among them, since it still fills the whole rectangle.
    if (img->color.a < 1.0f || img->fillAmount < 1.0f || img->rotation != 0.0f || img->cornerRadius > 0.0f ||
        img->preserveAspect)
        return nullptr;
    const Rect sr = rt->ScreenRect();
    if (sr.x > 0.0f || sr.y > 0.0f || sr.x + sr.w < static_cast<float>(width) || sr.y + sr.h < static_cast<float>(height))
        return nullptr;
    // Without a sprite the rectangle is plain colour, and its alpha has already been checked.
    return !img->sprite || img->sprite->Opaque() ? img : nullptr;
}

void UiRenderer::Render(Scene& scene, Renderer& r, bool behindScene) {
    static std::vector<UiItem> items;
    CollectUi(scene, items, behindScene);
    for (const UiItem& it : items) {
        Graphic* g = it.graphic;
        auto* rt = g->gameObject()->GetComponent<RectTransform>();
        if (!rt) continue;
        Rect sr = rt->ScreenRect();
        float scale = it.canvas->ScaleFactor();
        // The keyboard focus ring, around the focused button's hit area.
        if (auto* sel = g->gameObject()->GetComponent<Selectable>(); sel && sel->isFocused()) {
            float pad = 6.0f * scale;
            // Half the shorter side plus the pad gives fully round ends: a 200 x 60 button at
            // scale 1 gets a ring of 212 x 72 with radius 36. It is drawn before the graphic,
            // which then covers its middle.
            float radius = std::min(sr.w, sr.h) * 0.5f + pad;
            r.DrawRect({sr.x - pad, sr.y - pad, sr.w + 2 * pad, sr.h + 2 * pad}, {1, 1, 1, 0.85f}, nullptr, {0, 0, 1, 1},
                       0.0f, radius);
        }
        glm::vec4 color = g->color * StateTint(*g);
        if (color.a <= 0.0f) continue;
        if (auto* img = dynamic_cast<Image*>(g)) {
            glm::vec4 rect{sr.x, sr.y, sr.w, sr.h};
            glm::vec4 uv{0, 0, 1, 1};
            float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
            if (fill <= 0.0f) continue;
            // The rectangle and the texture range shrink together, so a partly filled picture is
            // cut off at the right, not squeezed.
            rect.z *= fill;
            uv.z = fill;
            if (img->cover && img->sprite && img->sprite->width > 2 && img->sprite->height > 2 && rect.z > 0.0f &&
                rect.w > 0.0f) {
                // The picture keeps its proportions and fills the rect; what overflows is cut off
                // evenly on both sides (a picture of two by two texels is a gradient: stretched).
                const float aspect = static_cast<float>(img->sprite->width) / img->sprite->height;
                const float shape = rect.z / rect.w;
                // The rectangle is wider than the picture, so top and bottom are cropped. A square
                // picture in a full 200 x 100 rectangle has f = 0.5 and shows v from 0.25 to 0.75.
                if (shape > aspect) {
                    const float f = aspect / shape;
                    uv.y = 0.5f * (1.0f - f);
                    uv.w = uv.y + f;
                } else {
                    const float f = shape / aspect;
                    uv.x = 0.5f * (1.0f - f);
                    uv.z = uv.x + f * fill;
                }
            }
            if (img->preserveAspect && img->sprite && img->sprite->height > 0) {
                float aspect = static_cast<float>(img->sprite->width) / img->sprite->height;
                float w = rect.z, h = rect.w;
                // Shrinks one side and centres the result: a 200 x 100 picture in a 100 x 100
                // rectangle becomes 100 x 50, moved down by 25.
                if (w / h > aspect) w = h * aspect; else h = w / aspect;
                rect = {rect.x + (rect.z - w) * 0.5f, rect.y + (rect.w - h) * 0.5f, w, h};
            }
            // The overlay turns counter-clockwise; image rotation is clockwise on screen.
            r.DrawRect(rect, color, img->sprite.get(), uv, -img->rotation, img->cornerRadius * scale);
        } else if (auto* txt = dynamic_cast<Text*>(g)) {
            if (txt->text.empty()) continue;
            auto font = Font::Default(txt->bold);
            if (!font) continue;
            glm::vec4 rect{sr.x, sr.y, sr.w, sr.h};
            float px = txt->fontSize * scale;
            // Measuring every word each frame would be wasteful. The stored size starts at -1, so
            // a label with a positive size is always fitted the first time; px includes the canvas
            // scale, so a resized screen fits it again.
            if (txt->text != txt->fittedText_ || px != txt->fittedFor_.x || sr.w != txt->fittedFor_.y) {
                txt->fittedText_ = txt->text;
                txt->fittedFor_ = {px, sr.w};
                txt->fittedSize_ = FitPixelSize(txt->text, *font, px, sr.w);
            }
            px = txt->fittedSize_;
            if (txt->shadowColor.a > 0.0f) {
                // The shadow follows the fitted size: at 50 pixels it lies 3 pixels to the right
                // and down. It is drawn first, to lie under the glyphs.
                glm::vec4 off = rect + glm::vec4(0.06f * px, 0.06f * px, 0, 0);
                r.DrawText(txt->text, *font, px, txt->shadowColor, off, txt->alignment, txt->verticalAlignment, true);
            }
            // An outline keeps the label readable on any background: a ring of the outline's
            // width round the glyphs, drawn with them in one pass.
            glm::vec4 ink = txt->outlineColor;
            // The outline fades with its label: alpha 0.8 on a label at 0.5 is drawn at 0.4.
            ink.a *= color.a;
            r.DrawText(txt->text, *font, px, color, rect, txt->alignment, txt->verticalAlignment, true, ink,
                       txt->outlineWidth * px);
        }
    }
}

}  // namespace engine
