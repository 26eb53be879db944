#pragma once
// Collision shapes. A collider follows its object's transform, world scale included (also when
// the scale changes during play). An object with colliders but no Rigidbody (or a kinematic one)
// is moved by its transform and pushes dynamic bodies as it goes.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsMaterial.h"

namespace engine {

class Collider : public Component {
public:
    std::shared_ptr<PhysicsMaterial> material;  // null: PhysicsMaterial::Default()
    bool isTrigger = false;                     // no contact response and no collision-enter
    glm::vec3 center{0.0f};                     // offset of the shape in the object's local space

    void SetMaterial(std::shared_ptr<PhysicsMaterial> m) { material = std::move(m); }
    const PhysicsMaterial& EffectiveMaterial() const { return material ? *material : PhysicsMaterial::Default(); }

    void OnEnable() override;  // joins the scene's physics
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // times the world scale: a sphere, or an ellipsoid when scaled unevenly
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
};

// Upright along the local y axis, centred on `center`.
class CylinderCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 1.0f;
};

// Upright along the local y axis (tip up), centred on `center`.
class ConeCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 1.0f;
};

// A triangle mesh for static or kinematic objects (curved boards). Set the vertices and indices
// before the object's first physics step, or later through SetMesh.
class MeshCollider : public Collider {
public:
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle

    void SetMesh(std::vector<glm::vec3> v, std::vector<std::uint32_t> i) {
        vertices = std::move(v);
        indices = std::move(i);
        ++revision_;
    }
    unsigned revision() const { return revision_; }

private:
    unsigned revision_ = 0;
};

}  // namespace engine
