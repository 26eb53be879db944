#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {
void Walk(GameObject& o, Canvas* canvas, std::vector<UiItem>& out) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled) out.push_back({g, canvas});
    for (Transform* child : o.transform().children()) Walk(*child->gameObject(), canvas, out);
}
}  // namespace

void CollectUi(Scene& scene, std::vector<UiItem>& out, bool behind, bool front);

void CollectUi(Scene& scene, std::vector<UiItem>& out) { CollectUi(scene, out, true, true); }

void CollectUi(Scene& scene, std::vector<UiItem>& out, bool behindScene) { CollectUi(scene, out, behindScene, !behindScene); }

void CollectUi(Scene& scene, std::vector<UiItem>& out, bool behind, bool front) {
    out.clear();
    std::vector<Canvas*> canvases;
    for (auto& o : scene.objects())
        if (auto* c = o->GetComponent<Canvas>(); c && c->enabled && o->activeInHierarchy() &&
                                                  (c->behindScene ? behind : front))
            canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
        if (a->behindScene != b->behindScene) return a->behindScene;
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : canvases) Walk(*c->gameObject(), c, out);
}

}  // namespace engine
