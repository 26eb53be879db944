/*
 * Links a component to its object and scene. Apart from isActiveAndEnabled, these calls go through
 * gameObject_ unchecked, so the component must already be attached.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }

bool Component::isActiveAndEnabled() const {
    return enabled && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::StartCoroutine(Routine routine) { scene().StartRoutine(this, std::move(routine)); }
void Component::StopAllCoroutines() { scene().StopRoutines(this); }

// Handlers under one name add up, each stored with its component.
void Component::RegisterMessage(const std::string& name, std::function<void()> handler) {
    gameObject_->messages_.emplace(name, std::make_pair(this, std::move(handler)));
}

}  // namespace engine
