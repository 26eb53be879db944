#pragma once
// Draws a scene's 3D content through the main camera: backgrounds, meshes, sprites and
// particles on the layers the camera sees. Moving bodies are drawn between physics steps.
namespace engine {

class Scene;
class Renderer;

class SceneRenderer {
public:
    static void Render(Scene& scene, Renderer& renderer, int width, int height);
};

}  // namespace engine
