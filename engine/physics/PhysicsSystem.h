#pragma once
// The scene's Bullet world. Physics components register themselves when they become enabled;
// every fixed step the system brings the bodies in line with their objects (activation, shape,
// scale, mass, moved transforms), steps the world once and reports new contacts.
//
// Collision-enter: sent once to both objects when two non-trigger colliders begin touching
// (again only after they came apart). Collision::normal points from the other object towards the
// one told, Collision::relativeVelocity is the other object's velocity minus this one's just
// before the touch, Collision::point is where they meet.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Scene.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace engine {

class Physics {
public:
    static inline glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // read before every step
    // A body moved through its transform (colliders without a Rigidbody, or a kinematic one) is
    // placed where its transform says at every step. To the bodies it touches it hands its
    // turning as it is, but its shift only up to this speed (units per second): a board shaken
    // back and forth several times a second jostles a resting ball, as a shaking floor would,
    // instead of batting it off at the many units a second its pose jumps by. A ball the shift
    // pushes into the board is moved back out (Bullet's split impulse), not given speed.
    // Read before every step; 0 or less, or not finite: no limit.
    static inline float placedSpeedLimit = 1.0f;
};

class PhysicsSystem : public SceneSystem, public PoseSource {
public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void FixedStep(float dt) override;
    void BeforeDestroy(GameObject& obj) override;

    // A physics component of `obj` became enabled (or was added): look the object over again.
    void Register(GameObject& obj);

    // Moving bodies are drawn between their last two step poses.
    bool InterpolatedMatrix(const GameObject& obj, float alpha, glm::mat4& out) const override;

    btDiscreteDynamicsWorld& world();
    btRigidBody* BodyOf(const GameObject& obj) const;  // null when it has none (yet)

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
