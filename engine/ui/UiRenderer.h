#pragma once
// Draws the scene's UI over the 3D picture, in drawing order (see UiTree.h).
#include <string_view>

namespace engine {

class Scene;
class Renderer;
class Font;

class UiRenderer {
public:
    // behindScene: the background canvases (before the 3D pass), else the rest (after it).
    static void Render(Scene& scene, Renderer& renderer, bool behindScene = false);
    // The picture (or plain rectangle) drawn last over the whole width x height screen when it
    // hides everything under it (opaque, square, unturned, untinted by a button's state), else
    // null.
    static const class Image* ScreenCover(Scene& scene, int width, int height);
    // The size a label's text is drawn at: its own (pixelSize), or smaller when a word of it
    // (a long number, say) is wider than the label, so that the whole word fits the width.
    static float FitPixelSize(std::string_view text, const Font& font, float pixelSize, float width);
};

}  // namespace engine
