/*
 * Spawns and moves particles on the CPU, in world space and in steps of at most 1/30 s. Update
 * passes the frame's time to Simulate, which cuts it into Steps; a Step ages and moves the living,
 * then, while playing, works out the births due and hands them to Emit. particles_ and states_ are
 * parallel arrays: index i is the same particle in both, so they must grow, shrink and reorder
 * together. Stopping ends the births only, and the living play out. The SetUp functions fill in
 * settings and start nothing.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// Long steps (prewarm, a big Simulate call) are cut into these so gravity bends paths smoothly.
constexpr float kMaxStep = 1.0f / 30.0f;

float Jitter(Rng& rng, float amount) { return amount == 0.0f ? 0.0f : rng.Range(-amount, amount); }

// How many times a burst at `at` (0 <= at < cycle) falls in [from, to) of a repeating cycle.
int BurstHits(float at, float from, float to, float cycle, bool repeat) {
    // Half-open, so a burst on the border of two steps fires in just one of them. Repeating
    // example: at 0.12, cycle 1.5, from 1.49 to 1.63 gives a = 1 and b = 2, one hit, that of the
    // next cycle.
    if (!repeat || cycle <= 0.0f) return at >= from && at < to ? 1 : 0;
    double a = std::ceil((static_cast<double>(from) - at) / cycle);
    double b = std::ceil((static_cast<double>(to) - at) / cycle);
    return std::max(0, static_cast<int>(b - a));
}
}  // namespace

template <typename F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    // Games call Play every frame while an effect lasts: the list reuses one buffer (a nested
    // call, if ever, simply takes a fresh one).
    static std::vector<ParticleSystem*> spare;
    std::vector<ParticleSystem*> all = std::move(spare);
    all.clear();
    gameObject()->GetComponentsInChildren<ParticleSystem>(all);
    for (ParticleSystem* ps : all) f(*ps);
    spare = std::move(all);
}

// Births come from the rate here; duration, looping, bursts and startColors stay as the caller has
// them.
void ParticleSystem::SetUpRain(glm::vec3 area) {
    shapeBox = area;
    rateOverTime = 220.0f;
    maxParticles = 1500;
    startLifetime = 1.1f;
    startLifetimeJitter = 0.2f;
    startVelocity = {-1.2f, -14.0f, 0.0f};
    startVelocityJitter = {0.3f, 2.0f, 0.0f};
    startSize = 0.035f;
    startSizeJitter = 0.01f;
    startColor = {0.72f, 0.82f, 1.0f, 0.65f};
    SetVelocityOverLifetime(glm::vec3(0.0f));
    speedModifier = 1.0f;
    gravityModifier = 2.0f;
    fadeOut = true;
    texture = nullptr;
    stretch = 0.035f;
    additive = false;
}

void ParticleSystem::SetUpSnow(glm::vec3 area) {
    shapeBox = area;
    rateOverTime = 60.0f;
    maxParticles = 1000;
    startLifetime = 3.0f;
    startLifetimeJitter = 0.5f;
    startVelocity = {0.0f, -0.2f, 0.0f};
    startVelocityJitter = {0.2f, 0.1f, 0.2f};
    startSize = 0.16f;
    startSizeJitter = 0.07f;
    startColor = {1.0f, 1.0f, 1.0f, 0.9f};
    // The same drift the hurricane puts back when it ends, so the snow looks alike before and after.
    SetVelocityOverLifetime({-1.0f, -2.0f, 0.0f}, {1.0f, -10.0f, 0.0f});
    speedModifier = 1.0f;
    gravityModifier = 0.0f;
    fadeOut = true;
    texture = nullptr;
    stretch = 0.0f;
    additive = false;
}

void ParticleSystem::SetUpLightning(glm::vec3 area) {
    shapeBox = area;
    rateOverTime = 0.0f;
    duration = 1.5f;
    // The rate is zero, so these bursts are the only births. Each bolt lives 0.17 to 0.27 s, so
    // the first two overlap and the third flashes alone.
    bursts = {{0.0f, 1}, {0.12f, 1}, {0.9f, 1}};
    maxParticles = 16;
    startLifetime = 0.22f;
    startLifetimeJitter = 0.05f;
    startVelocity = glm::vec3(0.0f);
    startVelocityJitter = glm::vec3(0.0f);
    startSize = 7.0f;
    startSizeJitter = 1.0f;
    startColor = {0.85f, 0.9f, 1.0f, 1.0f};
    SetVelocityOverLifetime(glm::vec3(0.0f));
    speedModifier = 1.0f;
    gravityModifier = 0.0f;
    fadeOut = true;
    texture = BoltTexture();
    stretch = 0.0f;
    additive = true;
}

std::shared_ptr<Texture> ParticleSystem::BoltTexture() {
    static std::shared_ptr<Texture> bolt = [] {
        const int n = 128;
        // A jagged path from the top down to near the bottom, with one side branch; always the same.
        Rng rng(0x5eed1);
        // Every step goes down, the last one ending exactly on `bottom`, so no segment has zero
        // length; Distance divides by that length squared. `lean` shifts x at each step, and the
        // clamp keeps the path in the middle 60% of the picture.
        auto Walk = [&](glm::vec2 from, float bottom, float lean) {
            std::vector<glm::vec2> path{from};
            while (path.back().y < bottom) {
                glm::vec2 last = path.back();
                float x = std::clamp(last.x + lean + rng.Range(-9.0f, 9.0f), n * 0.2f, n * 0.8f);
                path.push_back({x, std::min(bottom, last.y + rng.Range(6.0f, 13.0f))});
            }
            return path;
        };
        std::vector<glm::vec2> trunk = Walk({n * 0.5f, 2.0f}, n * 0.88f, 0.0f);
        std::vector<glm::vec2> branch = Walk(trunk[trunk.size() / 3], n * 0.62f, 3.0f);
        // Distance to the nearest segment. `along` runs from 0 at the start to 1 at the tip,
        // counted in segments rather than length: halfway through the third of ten segments is
        // 0.25.
        auto Distance = [](const std::vector<glm::vec2>& path, glm::vec2 p, float& along) {
            float d = 1e9f;
            for (std::size_t i = 1; i < path.size(); ++i) {
                glm::vec2 a = path[i - 1], ab = path[i] - a;
                float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                float di = glm::length(p - (a + ab * t));
                if (di < d) {
                    d = di;
                    along = (static_cast<float>(i - 1) + t) / static_cast<float>(path.size() - 1);
                }
            }
            return d;
        };
        std::vector<std::uint8_t> px(static_cast<size_t>(n) * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                glm::vec2 p(x + 0.5f, y + 0.5f);
                float at = 0, bt = 0;
                float dt = Distance(trunk, p, at), db = Distance(branch, p, bt);
                // White-hot cores that thin out towards their tips.
                float wt = 1.6f * (1.0f - 0.7f * at), wb = 0.9f * (1.0f - 0.8f * bt);
                // The trunk's width shrinks from 1.6 texels to 0.48, the branch's from 0.9 to
                // 0.18. Taking the larger instead of the sum keeps the fork from becoming a bright
                // blob.
                float core = std::max(std::exp(-dt * dt / (wt * wt)), 0.8f * std::exp(-db * db / (wb * wb)));
                // A glow along the bolt and a wide faint one lighting the sky, both zero at the edges.
                glm::vec2 c = p / static_cast<float>(n) * 2.0f - 1.0f;
                float edge = std::clamp(1.0f - glm::length(c), 0.0f, 1.0f);
                float glow = 0.5f * std::exp(-std::min(dt, db) / 6.0f) + 0.22f;
                // Only the glow is faded by `edge`; the core keeps its strength up to the trunk's
                // top, where `edge` is almost zero.
                float a = std::clamp(core + glow * edge * edge, 0.0f, 1.0f);
                std::uint8_t* q = &px[(static_cast<size_t>(y) * n + x) * 4];
                // White even where transparent, so filtering between texels brings in no dark
                // fringe; the shape is all in alpha.
                q[0] = q[1] = q[2] = 255;
                q[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
            }
        auto t = Texture::FromPixels(n, n, std::move(px));
        t->name = "lightning bolt";
        return t;
    }();
    return bolt;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play(false);  // children start from their own Awake
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        // A system already playing keeps its clock, so repeated calls do not restart it.
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.time_ = 0.0f;
        ps.emitDebt_ = 0.0f;
        if (ps.prewarm && ps.looping && std::isfinite(ps.duration) && ps.duration > 0.0f) {
            // Runs one whole cycle ahead. playing_ must already be set, since Step emits nothing
            // without it, and an endless duration would never leave this loop.
            for (float t = 0.0f; t < ps.duration; t += kMaxStep) ps.Step(std::min(kMaxStep, ps.duration - t));
            ps.time_ = 0.0f;
        }
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.playing_ = false; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.particles_.clear();
        ps.states_.clear();
    });
}

void ParticleSystem::Simulate(float dt) {
    // An infinite dt would loop forever below; zero, as in a pause, changes nothing.
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    while (dt > 0.0f) {
        float step = std::min(dt, kMaxStep);
        Step(step);
        dt -= step;
    }
}

void ParticleSystem::Advance(std::size_t i, float dt) {
    State& s = states_[i];
    Particle& p = particles_[i];
    // Gravity builds up in s.velocity alone. `extra` stays constant, and speedModifier scales the
    // result without being stored, so it does not compound from step to step.
    s.velocity += gravity * gravityModifier * dt;
    glm::vec3 v = (s.velocity + s.extra) * speedModifier;
    p.position += v * dt;
    p.velocity = v;
    float a = s.alpha;
    if (fadeOut && s.life > 0.0f) {
        float t = s.age / s.life;
        // Fades over the last quarter of life: at age 1.8 of 2, t is 0.9 and alpha is multiplied
        // by 0.4. It starts from s.alpha each time, not from the already faded colour.
        if (t > 0.75f) a *= std::max(0.0f, (1.0f - t) / 0.25f);
    }
    p.color.a = a;
}

void ParticleSystem::Step(float dt) {
    for (std::size_t i = 0; i < particles_.size();) {
        states_[i].age += dt;
        if (states_[i].age >= states_[i].life) {
            // The last particle fills the gap, so order is not kept; `i` stays put because the one
            // moved in has not been aged yet.
            particles_[i] = particles_.back();
            states_[i] = states_.back();
            particles_.pop_back();
            states_.pop_back();
            continue;
        }
        Advance(i, dt);
        ++i;
    }
    if (!playing_) return;

    const bool cycled = std::isfinite(duration) && duration > 0.0f;
    float emitDt = dt;
    bool ends = false;
    if (!looping && (!cycled || time_ + dt >= duration)) {
        // The final step emits only for the time left: with duration 1.5 and time_ 1.49, that is
        // 0.01 s.
        emitDt = cycled ? std::max(0.0f, duration - time_) : 0.0f;
        ends = true;
    }
    if (emissionEnabled) {
        int births = 0;
        if (std::isfinite(rateOverTime) && rateOverTime > 0.0f) {
            // Fractions of a birth carry over: 220 a second over 1/30 s is 7.33, so 7 are born and
            // 0.33 waits. The cap keeps the cast within int's range.
            emitDebt_ += rateOverTime * emitDt;
            births = static_cast<int>(std::min(emitDebt_, 1e6f));
            emitDebt_ -= static_cast<float>(births);
        }
        for (const Burst& b : bursts)
            if (b.count > 0 && std::isfinite(b.time) && b.time >= 0.0f && (!cycled || b.time < duration))
                births += b.count * BurstHits(b.time, time_, time_ + emitDt, cycled ? duration : 0.0f, looping);
        Emit(births, emitDt);
    }
    time_ += emitDt;
    if (looping && cycled) time_ = std::fmod(time_, duration);
    if (ends) playing_ = false;
}

void ParticleSystem::Emit(int count, float frameDt) {
    if (count <= 0 || !gameObject()) return;
    const glm::mat4 world = transform().localToWorldMatrix();
    // Births beyond the room are dropped, not postponed, as their debt is already paid.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    for (int n = 0; n < count; ++n) {
        State s;
        s.life = startLifetime + Jitter(rng_, startLifetimeJitter);
        if (!std::isfinite(s.life) || s.life <= 0.0f) continue;
        glm::vec3 local(rng_.Range(-0.5f, 0.5f) * shapeBox.x, rng_.Range(-0.5f, 0.5f) * shapeBox.y,
                        rng_.Range(-0.5f, 0.5f) * shapeBox.z);
        Particle p;
        // Placed in world space at birth, so moving the emitter later does not drag living
        // particles along.
        p.position = glm::vec3(world * glm::vec4(local, 1.0f));
        p.size = std::max(0.0f, startSize + Jitter(rng_, startSizeJitter));
        p.color = startColor;
        if (!startColors.empty()) p.color *= startColors[static_cast<std::size_t>(rng_.Range(0, static_cast<int>(startColors.size())))];
        s.alpha = p.color.a;
        s.velocity = startVelocity + glm::vec3(Jitter(rng_, startVelocityJitter.x), Jitter(rng_, startVelocityJitter.y),
                                               Jitter(rng_, startVelocityJitter.z));
        if (velocityOverLifetimeRandom) {
            for (int axis = 0; axis < 3; ++axis) {
                float a = velocityOverLifetime[axis], b = velocityOverLifetimeMax[axis];
                // The ends may come in either order: -2 and -10 draw from -10 to -2.
                s.extra[axis] = a == b ? a : rng_.Range(std::min(a, b), std::max(a, b));
            }
        } else {
            s.extra = velocityOverLifetime;
        }
        // Born at some moment within this step, so fast drops do not come out in sheets.
        s.age = frameDt > 0.0f ? rng_.Range(0.0f, frameDt) : 0.0f;
        if (s.age >= s.life) continue;
        particles_.push_back(p);
        states_.push_back(s);
        // Moves the newborn through the part of the step it has already lived. Both arrays must
        // hold it first, since Advance finds it by index.
        Advance(particles_.size() - 1, s.age);
    }
}

}  // namespace engine
