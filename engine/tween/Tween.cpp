#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include <glm/matrix.hpp>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

TweenHandle Tween::ShakePosition(GameObject& obj, float time, glm::vec3 amount, GameObjectRef completeTarget,
                                 std::string completeMethod) {
    auto* shaker = obj.GetComponent<ShakeTween>();
    if (!shaker) shaker = obj.AddComponent<ShakeTween>();
    return shaker->Add(time, amount, std::move(completeTarget), std::move(completeMethod));
}

void TweenHandle::Cancel() {
    if (ShakeTween* s = owner_.get()) s->Cancel(id_);
}

bool TweenHandle::isRunning() const {
    const ShakeTween* s = owner_.get();
    return s && s->Running(id_);
}

TweenHandle ShakeTween::Add(float time, glm::vec3 amount, GameObjectRef target, std::string method) {
    if (shakes_.empty()) {
        origin_ = transform().localPosition();
        lastWritten_ = origin_;
    }
    Shake s{nextId_++, std::max(Finite(time), 0.0f), 0.0f,
            glm::abs(glm::vec3(Finite(amount.x), Finite(amount.y), Finite(amount.z))), std::move(target),
            std::move(method)};
    s.to = glm::vec3(rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f));  // glide out from rest
    shakes_.push_back(std::move(s));
    return TweenHandle(ref<ShakeTween>(), shakes_.back().id);
}

bool ShakeTween::Running(unsigned id) const {
    return std::any_of(shakes_.begin(), shakes_.end(), [id](const Shake& s) { return s.id == id; });
}

void ShakeTween::Cancel(unsigned id) {
    auto it = std::find_if(shakes_.begin(), shakes_.end(), [id](const Shake& s) { return s.id == id; });
    if (it == shakes_.end()) return;
    FollowOutsideMoves();
    shakes_.erase(it);
    if (shakes_.empty()) Place(glm::vec3(0.0f));
    // The others keep their current offsets until the next frame.
}

void ShakeTween::FollowOutsideMoves() {
    glm::vec3 now = transform().localPosition();
    if (now != lastWritten_) origin_ = now;  // put somewhere by other code: that is the new rest place
}

void ShakeTween::Place(glm::vec3 worldOffset) {
    // Work on the local position so the end puts back exactly the stored value; the offset is
    // measured in world units, so turn it into the parent's frame.
    glm::vec3 offset = worldOffset;
    if (Transform* parent = transform().parent(); parent && worldOffset != glm::vec3(0.0f))
        offset = glm::vec3(glm::inverse(parent->localToWorldMatrix()) * glm::vec4(worldOffset, 0.0f));
    lastWritten_ = worldOffset == glm::vec3(0.0f) ? origin_ : origin_ + offset;
    transform().SetLocalPosition(lastWritten_);
}

void ShakeTween::Update() {
    if (shakes_.empty()) return;
    FollowOutsideMoves();
    const float dt = Time::deltaTime;
    if (dt <= 0.0f) return;  // paused: hold the current offset

    std::vector<Shake> done;
    glm::vec3 offset(0.0f);
    for (auto it = shakes_.begin(); it != shakes_.end();) {
        it->elapsed += dt;
        if (it->elapsed >= it->time) {
            done.push_back(std::move(*it));
            it = shakes_.erase(it);
            continue;
        }
        float settle = 1.0f - it->elapsed / it->time;
        it->hop += dt;
        while (it->hop >= kHop) {
            it->hop -= kHop;
            it->from = it->to;
            it->to = glm::vec3(rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f));
        }
        float t = it->hop / kHop;
        t = t * t * (3.0f - 2.0f * t);  // ease in and out of each point
        offset += (it->from + (it->to - it->from) * t) * it->amount * settle;
        ++it;
    }
    Place(offset);

    // Calls last: a completion may start a new shake on this object or destroy things.
    for (Shake& s : done) {
        if (s.method.empty()) continue;
        GameObject* target = s.target.get();
        if (!target || target->IsDestroyed()) continue;
        target->SendMessage(s.method);
    }
}

}  // namespace engine
