#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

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
    std::vector<ParticleSystem*> all;
    gameObject()->GetComponentsInChildren<ParticleSystem>(all);
    for (ParticleSystem* ps : all) f(*ps);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play(false);  // children start from their own Awake
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.time_ = 0.0f;
        ps.emitDebt_ = 0.0f;
        if (ps.prewarm && ps.looping && std::isfinite(ps.duration) && ps.duration > 0.0f) {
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
    s.velocity += gravity * gravityModifier * dt;
    glm::vec3 v = (s.velocity + s.extra) * speedModifier;
    p.position += v * dt;
    p.velocity = v;
    float a = s.alpha;
    if (fadeOut && s.life > 0.0f) {
        float t = s.age / s.life;
        if (t > 0.75f) a *= std::max(0.0f, (1.0f - t) / 0.25f);
    }
    p.color.a = a;
}

void ParticleSystem::Step(float dt) {
    for (std::size_t i = 0; i < particles_.size();) {
        states_[i].age += dt;
        if (states_[i].age >= states_[i].life) {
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
        emitDt = cycled ? std::max(0.0f, duration - time_) : 0.0f;
        ends = true;
    }
    if (emissionEnabled) {
        int births = 0;
        if (std::isfinite(rateOverTime) && rateOverTime > 0.0f) {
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
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    for (int n = 0; n < count; ++n) {
        State s;
        s.life = startLifetime + Jitter(rng_, startLifetimeJitter);
        if (!std::isfinite(s.life) || s.life <= 0.0f) continue;
        glm::vec3 local(rng_.Range(-0.5f, 0.5f) * shapeBox.x, rng_.Range(-0.5f, 0.5f) * shapeBox.y,
                        rng_.Range(-0.5f, 0.5f) * shapeBox.z);
        Particle p;
        p.position = glm::vec3(world * glm::vec4(local, 1.0f));
        p.size = std::max(0.0f, startSize + Jitter(rng_, startSizeJitter));
        p.color = startColor;
        s.alpha = startColor.a;
        s.velocity = startVelocity + glm::vec3(Jitter(rng_, startVelocityJitter.x), Jitter(rng_, startVelocityJitter.y),
                                               Jitter(rng_, startVelocityJitter.z));
        if (velocityOverLifetimeRandom) {
            for (int axis = 0; axis < 3; ++axis) {
                float a = velocityOverLifetime[axis], b = velocityOverLifetimeMax[axis];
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
        Advance(particles_.size() - 1, s.age);
    }
}

}  // namespace engine
