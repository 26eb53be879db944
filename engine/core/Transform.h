#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    // Local values (relative to the parent).
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; Touch(); }
    void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); Touch(); }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; Touch(); }

    // World values.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);
    glm::mat4 localToWorldMatrix() const;

    // Turns about the object's own axes by Euler angles in degrees: z first, then x, then y.
    void Rotate(const glm::vec3& eulerDegrees);
    static glm::quat Euler(const glm::vec3& eulerDegrees);
    glm::vec3 eulerAngles() const;  // degrees, world rotation: Euler(eulerAngles()) == rotation()

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    void SetParent(Transform* parent, bool keepWorld = false);
    Transform* Find(const std::string& childName) const;  // direct children only

    // Increases whenever this transform or an ancestor is moved by code (physics watches it).
    unsigned long long version() const;

private:
    void Touch() { ++version_; }

    GameObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    unsigned long long version_ = 1;
};

}  // namespace engine
