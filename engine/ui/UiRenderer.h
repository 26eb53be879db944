#pragma once
// Draws the scene's UI over the 3D picture, in drawing order (see UiTree.h).
namespace engine {

class Scene;
class Renderer;

class UiRenderer {
public:
    // behindScene: the background canvases (before the 3D pass), else the rest (after it).
    static void Render(Scene& scene, Renderer& renderer, bool behindScene = false);
};

}  // namespace engine
