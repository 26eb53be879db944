#pragma once
// A particle emitter for weather and effects: rain streaks, snow flakes, lightning flashes.
// Particles are born inside a box around the object, move with their start velocity plus the
// velocity over lifetime and gravity, and die after their lifetime. Drawn by the scene renderer.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class ParticleSystem : public Component {
public:
    // Emission.
    bool emissionEnabled = true;      // births stop while false; living particles carry on
    float rateOverTime = 50.0f;       // particles per second
    int maxParticles = 1000;
    bool looping = true;
    float duration = 5.0f;            // seconds of one emission cycle (non-looping systems stop after it)
    bool playOnAwake = true;
    bool prewarm = false;             // starts as if it had already run one full cycle
    // Births.
    glm::vec3 shapeBox{1.0f, 0.0f, 1.0f};  // size of the birth box, local to the object
    float startLifetime = 2.0f;
    glm::vec3 startVelocity{0.0f, -5.0f, 0.0f};  // world units per second
    glm::vec3 startVelocityJitter{0.0f};         // +- random per axis
    float startSize = 0.1f;
    float startSizeJitter = 0.0f;
    glm::vec4 startColor{1, 1, 1, 1};
    // Over lifetime.
    glm::vec3 velocityOverLifetime{0.0f};        // added to the velocity, world units per second
    float gravityModifier = 0.0f;                // times the physics gravity
    bool fadeOut = true;                         // alpha falls to 0 over the last quarter of life
    // Look.
    std::shared_ptr<Texture> texture;            // null: soft round dots
    float stretch = 0.0f;                        // > 0 draws streaks along the velocity
    bool additive = false;
    bool rendererEnabled = true;                 // false: nothing is drawn (particles vanish at once)

    void Awake() override;
    void Update() override;

    // Play and Stop act on child systems too unless told otherwise.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);         // stops emitting; living particles finish
    void Clear(bool withChildren = true);        // removes every living particle
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emissionEnabled; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances the system by dt seconds (Update does it with the frame time).
    void Simulate(float dt);

private:
    struct State {
        float age = 0, life = 1;
    };
    void Emit(int count);
    std::vector<Particle> particles_;
    std::vector<State> states_;
    bool playing_ = false;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f;
    unsigned seed_ = 1;
};

}  // namespace engine
