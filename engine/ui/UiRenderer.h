#pragma once
// Draws the scene's UI over the 3D picture, in drawing order (see UiTree.h).
namespace engine {

class Scene;
class Renderer;

class UiRenderer {
public:
    static void Render(Scene& scene, Renderer& renderer);
};

}  // namespace engine
