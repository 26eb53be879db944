/*
 * Builds the flat list of graphics that drawing and pointer hits share, so both agree on what is
 * on top. The enabled, active canvases are picked and sorted first, then each one's object tree is
 * walked into the caller's list. The shorter overloads only choose which canvases take part.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {
// Stable insertion sort for the few items drawn in order (std::stable_sort would take a
// temporary buffer from the heap every frame).
template <typename T, typename Less>
void SortFew(std::vector<T>& v, Less less) {
    // The strict less never moves an item past an equal one, so canvases with the same
    // sortingOrder keep their scene order.
    for (std::size_t i = 1; i < v.size(); ++i) {
        T x = v[i];
        std::size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = x;
    }
}

void Walk(GameObject& o, Canvas* canvas, std::vector<UiItem>& out) {
    // Returning here leaves out the whole subtree, so the children need no test of their parents.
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
    static std::vector<Canvas*> canvases;  // kept from frame to frame
    canvases.clear();
    for (auto& o : scene.objects())
        if (auto* c = o->GetComponent<Canvas>(); c && c->enabled && o->activeInHierarchy() &&
                                                  (c->behindScene ? behind : front))
            canvases.push_back(c);
    SortFew(canvases, [](Canvas* a, Canvas* b) {
        // Background canvases sort first whatever their sortingOrder, matching their place under
        // the 3D scene.
        if (a->behindScene != b->behindScene) return a->behindScene;
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : canvases) Walk(*c->gameObject(), c, out);
}

}  // namespace engine
