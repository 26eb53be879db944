#pragma once
// Draws a scene's 3D content through the main camera: backgrounds, meshes, sprites and
// particles on the layers the camera sees, from the scene's render list (RenderList.h). Moving
// bodies are drawn between physics steps.
#include <functional>

namespace engine {

class Scene;
class Renderer;

class SceneRenderer {
public:
    // `behind` draws what lies behind the 3D scene (background canvases), after the backgrounds.
    static void Render(Scene& scene, Renderer& renderer, int width, int height,
                       const std::function<void()>& behind = {});
};

}  // namespace engine
