#pragma once
// Surface properties shared by colliders. Several colliders may hold the same material; a change
// to its values is picked up at the next contact (the physics reads the live values whenever
// Bullet creates or refreshes a contact point).
#include <memory>
#include <string>

namespace engine {

// How two surfaces' values are combined. When the two materials ask for different modes the
// one later in this list wins: Average < Minimum < Multiply < Maximum.
enum class PhysicsMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicsMaterial {
public:
    PhysicsMaterial() = default;
    PhysicsMaterial(float bounciness_, float dynamicFriction_, float staticFriction_ = 0.6f)
        : bounciness(bounciness_), dynamicFriction(dynamicFriction_), staticFriction(staticFriction_) {}

    std::string name;
    float bounciness = 0.0f;       // 0 = no rebound, 1 = keeps all its speed
    float dynamicFriction = 0.6f;  // the coefficient Bullet uses for sliding and rolling contacts
    float staticFriction = 0.6f;   // kept for the game's data; Bullet has a single coefficient
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    // Maximum, so a lively ball keeps its bounce on any board whatever the board's material says.
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Maximum;

    static float Combine(float a, PhysicsMaterialCombine modeA, float b, PhysicsMaterialCombine modeB) {
        const PhysicsMaterialCombine mode = modeA > modeB ? modeA : modeB;
        switch (mode) {
            case PhysicsMaterialCombine::Minimum: return a < b ? a : b;
            case PhysicsMaterialCombine::Multiply: return a * b;
            case PhysicsMaterialCombine::Maximum: return a > b ? a : b;
            case PhysicsMaterialCombine::Average: break;
        }
        return 0.5f * (a + b);
    }

    // What a collider without a material of its own uses.
    static const PhysicsMaterial& Default() {
        static const PhysicsMaterial m;
        return m;
    }
};

}  // namespace engine
