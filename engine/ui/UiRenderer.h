#pragma once
// Draws the scene's UI over the 3D picture, in drawing order (see UiTree.h).
namespace engine {

class Scene;
class Renderer;

class UiRenderer {
public:
    // behindScene: the background canvases (before the 3D pass), else the rest (after it).
    static void Render(Scene& scene, Renderer& renderer, bool behindScene = false);
    // The picture (or plain rectangle) drawn last over the whole width x height screen when it
    // hides everything under it (opaque, square, unturned, untinted by a button's state), else
    // null.
    static const class Image* ScreenCover(Scene& scene, int width, int height);
};

}  // namespace engine
