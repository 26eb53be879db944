#pragma once
// Walks the UI in drawing order: canvases by sortingOrder, then each canvas depth-first.
// What is drawn later is on top, and gets the pointer first.
#include <functional>
#include <vector>

namespace engine {

class Scene;
class Canvas;
class Graphic;

struct UiItem {
    Graphic* graphic;
    Canvas* canvas;
};

// Active graphics of the scene, bottom first.
void CollectUi(Scene& scene, std::vector<UiItem>& out);
// Only the canvases drawn behind (or in front of) the 3D scene.
void CollectUi(Scene& scene, std::vector<UiItem>& out, bool behindScene);

}  // namespace engine
