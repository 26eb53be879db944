#pragma once
// A particle emitter for weather and effects: rain streaks, snow flakes, lightning flashes.
// Particles are born inside a box around the object, move with their start velocity plus the
// velocity over lifetime and gravity, and die after their lifetime. Drawn by the scene renderer.
//
// Births happen in the object's local box; the particles then live in world space, so moving
// the emitter does not drag the ones already out. Time is the scaled frame time: a paused game
// freezes its particles. Each system draws its randomness from its own generator (engine::Rng),
// so a run with --seed repeats itself.
//
// The settings are read as the system runs; a system made in a scene builder or a template is
// configured before its Awake, where playOnAwake starts it. One added to a live object starts
// at once with the defaults, so set it up and call Clear() and Play() again if prewarm matters.
//
// Recipes: rain = fast downward start velocity, stretch ~0.03 (streaks), gravity modifier 1..2;
// snow = slow fall, untextured soft dots, velocity over lifetime random between two constants
// (each flake drifts its own way); lightning = few large additive particles with a short life,
// from bursts or a low rate.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class ParticleSystem : public Component {
public:
    // A number of particles born at once, `time` seconds into every emission cycle.
    struct Burst {
        float time = 0.0f;
        int count = 1;
    };

    // Emission.
    bool emissionEnabled = true;      // births stop while false; living particles carry on
    float rateOverTime = 50.0f;       // particles per second
    std::vector<Burst> bursts;        // extra births each cycle (only while emission is on)
    int maxParticles = 1000;
    bool looping = true;
    float duration = 5.0f;            // seconds of one emission cycle (non-looping systems stop after it)
    bool playOnAwake = true;
    bool prewarm = false;             // starts as if it had already run one full cycle (looping systems)
    // Births.
    glm::vec3 shapeBox{1.0f, 0.0f, 1.0f};  // size of the birth box, local to the object
    float startLifetime = 2.0f;
    float startLifetimeJitter = 0.0f;            // +- random
    glm::vec3 startVelocity{0.0f, -5.0f, 0.0f};  // world units per second
    glm::vec3 startVelocityJitter{0.0f};         // +- random per axis
    float startSize = 0.1f;
    float startSizeJitter = 0.0f;
    glm::vec4 startColor{1, 1, 1, 1};
    std::vector<glm::vec4> startColors;          // not empty: each particle takes one at random (times startColor)
    // Over lifetime.
    // Added to the velocity, world units per second: this constant, or, with
    // velocityOverLifetimeRandom, a value each particle picks per axis at birth between
    // velocityOverLifetime and velocityOverLifetimeMax (in either order).
    glm::vec3 velocityOverLifetime{0.0f};
    glm::vec3 velocityOverLifetimeMax{0.0f};
    bool velocityOverLifetimeRandom = false;
    float speedModifier = 1.0f;                  // times the whole velocity of every particle
    float gravityModifier = 0.0f;                // times the physics gravity
    bool fadeOut = true;                         // alpha falls to 0 over the last quarter of life
    // Look.
    std::shared_ptr<Texture> texture;            // null: soft round dots
    float stretch = 0.0f;                        // > 0 draws streaks along the velocity
    bool additive = false;
    bool rendererEnabled = true;                 // false: nothing is drawn (particles vanish at once)

    // The physics gravity that gravityModifier scales.
    static inline glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    void SetVelocityOverLifetime(glm::vec3 constant) {
        velocityOverLifetime = velocityOverLifetimeMax = constant;
        velocityOverLifetimeRandom = false;
    }
    void SetVelocityOverLifetime(glm::vec3 a, glm::vec3 b) {
        velocityOverLifetime = a;
        velocityOverLifetimeMax = b;
        velocityOverLifetimeRandom = true;
    }

    // Ready-made looks for the weather. Each sets the births, motion and look fields for an
    // emitter spread over `area` (the birth box, local to the object; put the object above what
    // it covers) and leaves emission, playing, looping and prewarm alone.
    // Rain: fast, slightly slanted blue-white streaks pulled by gravity.
    void SetUpRain(glm::vec3 area = {12.0f, 0.0f, 4.0f});
    // Snow: soft white flakes, each falling and drifting its own way.
    void SetUpSnow(glm::vec3 area = {12.0f, 0.0f, 4.0f});
    // Lightning: jagged bright bolts with a glow, a few additive flashes in a 1.5 s cycle.
    void SetUpLightning(glm::vec3 area = {8.0f, 1.0f, 0.0f});
    // The bolt picture SetUpLightning uses (white on transparent, made once).
    static std::shared_ptr<Texture> BoltTexture();

    void Awake() override;
    void OnEnable() override { RenderList::Join(*this); }
    void OnDisable() override { RenderList::Leave(*this); }
    void OnSceneAdopted() override { RenderList::Join(*this); }
    void Update() override;

    // Play and Stop act on the systems of child objects too unless told otherwise.
    // Play on a playing system changes nothing; on a stopped one it starts a new cycle (filled
    // first when prewarm is on).
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);         // stops emitting; living particles finish
    void Clear(bool withChildren = true);        // removes every living particle
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emissionEnabled; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }         // seconds into the current cycle

    // Advances the system by dt seconds (Update does it with the frame time).
    void Simulate(float dt);
    // Restarts this system's random sequence (tests, replays).
    void SetSeed(std::uint64_t seed) { rng_ = Rng(seed); }

private:
    struct State {
        float age = 0, life = 1;
        glm::vec3 velocity{0.0f};  // start velocity plus gravity so far
        glm::vec3 extra{0.0f};     // velocity over lifetime picked at birth
        float alpha = 1.0f;        // start alpha
    };
    void Emit(int count, float frameDt);
    void Advance(std::size_t i, float dt);  // moves particle i by dt (already aged)
    void Step(float dt);
    template <typename F>
    void ForEach(bool withChildren, F&& f);
    std::vector<Particle> particles_;
    std::vector<State> states_;
    bool playing_ = false;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f;
    Rng rng_;
};

}  // namespace engine
