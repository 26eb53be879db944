/*
 * Connects the physics components to the scene's PhysicsSystem and gives Rigidbody its motion
 * interface. Enabling a component registers its whole object. Velocities go straight to the Bullet
 * body once there is one and are kept in pending fields until then, while forces and torques add
 * up in members.
 */
#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
btVector3 Bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 Glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
}  // namespace

void Collider::OnEnable() { scene().GetSystem<PhysicsSystem>().Register(*gameObject()); }
void Rigidbody::OnEnable() { scene().GetSystem<PhysicsSystem>().Register(*gameObject()); }
void ConstantForce::OnEnable() { scene().GetSystem<PhysicsSystem>().Register(*gameObject()); }

glm::vec3 Rigidbody::velocity() const { return body_ ? Glm(body_->getLinearVelocity()) : pendingVelocity_; }

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!Finite(v)) return;
    pendingVelocity_ = v;
    if (body_) {
        body_->setLinearVelocity(Bt(v));
        // Bullet puts resting bodies to sleep; without waking it, the body would not move at the
        // new velocity.
        body_->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    return body_ ? Glm(body_->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!Finite(w)) return;
    pendingAngularVelocity_ = w;
    if (body_) {
        body_->setAngularVelocity(Bt(w));
        body_->activate(true);
    }
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    if (!Finite(f)) return;
    // The floor keeps the impulse division finite for a zero or negative mass.
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: force_ += f * m; break;
        // Impulses act on the velocity at once: 6 on a mass of 2 adds 3, whereas Acceleration 6
        // adds 12 to force_.
        case ForceMode::Impulse: SetVelocity(velocity() + f / m); break;
        case ForceMode::VelocityChange: SetVelocity(velocity() + f); break;
    }
}

void Rigidbody::AddTorque(const glm::vec3& t) {
    if (Finite(t)) torque_ += t;
}

glm::vec3 Rigidbody::InterpolatedPosition(float alpha) const {
    if (!hasPoses_) return transform().position();
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // From x = 1 to x = 3, alpha 0.25 gives 1.5; the clamp prevents overshooting the latest pose.
    return prevPosition_ + (position_ - prevPosition_) * alpha;
}

glm::quat Rigidbody::InterpolatedRotation(float alpha) const {
    if (!hasPoses_) return transform().rotation();
    return glm::slerp(prevRotation_, rotation_, std::clamp(alpha, 0.0f, 1.0f));
}

}  // namespace engine
