#pragma once
// A simulated body. Its pose is written to the transform after every physics step; moving the
// transform from game code teleports the body before the next step, keeping its velocity.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

class btRigidBody;

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
public:
    float mass = 1.0f;         // may change during play; values below 1e-4 count as 1e-4
    float drag = 0.0f;         // linear damping
    float angularDrag = 0.05f; // angular damping
    bool useGravity = true;
    bool isKinematic = false;  // moved only through its transform

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const glm::vec3& w);

    // Force and Acceleration act during the next physics step; Impulse and VelocityChange at once.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque);  // world axes, during the next physics step

    // The pose of the latest physics step and the one before it; alpha 0..1 blends between them
    // (Time::fixedInterpolation) for smooth drawing.
    glm::vec3 InterpolatedPosition(float alpha) const;
    glm::quat InterpolatedRotation(float alpha) const;

    btRigidBody* body() const { return body_; }  // null until the first physics step
    void OnEnable() override;

private:
    friend class PhysicsSystem;
    btRigidBody* body_ = nullptr;
    glm::vec3 pendingVelocity_{0.0f};
    glm::vec3 pendingAngularVelocity_{0.0f};
    glm::vec3 force_{0.0f};
    glm::vec3 torque_{0.0f};
    bool hasPoses_ = false;
    glm::vec3 prevPosition_{0.0f}, position_{0.0f};
    glm::quat prevRotation_{1, 0, 0, 0}, rotation_{1, 0, 0, 0};
};

// Pushes its object's Rigidbody with the same world force (and torque) in every physics step.
class ConstantForce : public Component {
public:
    glm::vec3 force{0.0f};
    glm::vec3 torque{0.0f};
    void OnEnable() override;
};

}  // namespace engine
