/*
 * Keeps raw pointers to a scene's drawing components in vectors, appended when a component joins
 * and erased when it leaves. Nothing is owned here, so a component has to leave before it dies.
 * Meshes, sprites and particle systems share one vector, which preserves their joining order
 * across the three kinds.
 */
#include "engine/render/RenderList.h"

#include <algorithm>

#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneComponents.h"

namespace engine {
namespace {

template <typename T>
void AddOnce(std::vector<T*>& list, T* c) {
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

template <typename T>
void Erase(std::vector<T*>& list, const Component* c) {
    list.erase(std::remove_if(list.begin(), list.end(), [c](T* x) { return x == c; }), list.end());
}

}  // namespace

void RenderList::Add(Camera* camera) { AddOnce(cameras_, camera); }
void RenderList::Add(Light* light) { AddOnce(lights_, light); }
void RenderList::Add(ScreenBackground* background) { AddOnce(backgrounds_, background); }
void RenderList::Add(MeshRenderer* mesh) { AddItem({Item::Kind::Mesh, mesh}); }
void RenderList::Add(SpriteRenderer* sprite) { AddItem({Item::Kind::Sprite, sprite}); }
void RenderList::Add(ParticleSystem* particles) { AddItem({Item::Kind::Particles, particles}); }

void RenderList::AddItem(Item item) {
    // Compared by component alone: a particle system joins from both OnEnable and OnSceneAdopted,
    // and a second entry would have it listed twice.
    for (const Item& i : items_)
        if (i.component == item.component) return;
    items_.push_back(item);
}

void RenderList::Remove(const Component* c) {
    Erase(cameras_, c);
    Erase(lights_, c);
    Erase(backgrounds_, c);
    items_.erase(std::remove_if(items_.begin(), items_.end(), [c](const Item& i) { return i.component == c; }),
                 items_.end());
}

void RenderList::Leave(const Component& component) {
    if (RenderList* list = component.scene().FindSystem<RenderList>()) list->Remove(&component);
}

}  // namespace engine
