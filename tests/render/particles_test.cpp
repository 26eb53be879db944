// Particle simulation (no GL): emission and its switch, bursts, prewarm, play and stop with
// children, births in the local box, world-space motion, velocity over lifetime, gravity,
// paused time and repeatable randomness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

namespace {

// The tests run a ParticleSystem in a real scene without drawing it. A test sets the system's
// fields, starts it, then moves time on either through whole engine frames with Frames or through
// one exact step with Simulate, and checks the result through particleCount() and particles().
// Expected counts follow from rate, lifetime and elapsed seconds. The clock and the process seed
// are shared by the whole process, so the fixture resets them around each test.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Engine::ResetClock();
        SceneManager::Register("P", [](Scene&) {});
        scene = &SceneManager::LoadNow("P");
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Time::Reset();
        // The last test sets a process seed, which would otherwise still decide the randomness of
        // tests that run after it.
        Rng::ClearProcessSeed();
    }
    // A stopped system on a new object, with gravity and drift off.
    ParticleSystem* Make(const char* name = "Emitter", GameObject* parent = nullptr) {
        GameObject* o = scene->CreateGameObject(name, parent);
        auto* ps = o->AddComponent<ParticleSystem>();
        // A newly added system plays without being asked, which the seeded case at the end of the
        // file relies on. Passing false keeps the call to this one system.
        ps->Stop(false);
        ps->Clear(false);
        // A fixed seed makes the spreads and tolerances checked below come out the same on every
        // run.
        ps->SetSeed(7);
        return ps;
    }
    // dt is in seconds before Time::timeScale is applied, so with a scale of 0 the frames still
    // run but particles get no time.
    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Engine::RunFrame(dt);
    }
    Scene* scene = nullptr;
};

TEST_F(ParticlesTest, EmitsAtItsRateWhileEmissionIsOnAndLetsTheLivingFinish) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 30;
    ps->startLifetime = 10;
    ps->Play();
    Frames(60);
    // 60 frames are 1 s, so 30 births are due. The margin of 1 covers rounding at the last frame,
    // and with a 10 s lifetime nobody has died.
    EXPECT_NEAR(ps->particleCount(), 30, 1);
    EXPECT_TRUE(ps->isEmitting());

    ps->emissionEnabled = false;
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    int before = ps->particleCount();
    Frames(60);
    EXPECT_EQ(ps->particleCount(), before);  // no births, nobody has died yet
    // The youngest particle was born at 1 s and the clock now reaches 12 s, past its 10 s
    // lifetime.
    Frames(60 * 10);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, StopEndsBirthsButNotTheParticlesAlreadyOut) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 100;
    ps->startLifetime = 1;
    ps->Play();
    Frames(30);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    int out = ps->particleCount();
    // Half a second at 100 per second is about 50 births.
    EXPECT_GT(out, 40);
    Frames(45);  // 1.25 s after the first births
    EXPECT_GT(ps->particleCount(), 0);
    // Particles born in the first quarter second are over their 1 s lifetime by now, while those
    // born later still live, so roughly half remain.
    EXPECT_LT(ps->particleCount(), out);
    Frames(20);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, PrewarmFillsAStoppedSystemWhenItStartsPlaying) {
    for (bool prewarm : {false, true}) {
        SCOPED_TRACE(prewarm);
        ParticleSystem* ps = Make();
        ps->rateOverTime = 40;
        ps->startLifetime = 2;
        // The cycle is longer than the lifetime, so births and deaths have balanced by its end: 40
        // per second times 2 s is 80.
        ps->duration = 5;
        ps->prewarm = prewarm;
        ps->Play();
        // A full cycle: as many alive as are born in one lifetime.
        if (prewarm) EXPECT_NEAR(ps->particleCount(), 80, 4);
        else EXPECT_EQ(ps->particleCount(), 0);
        // Playing again while playing does not fill it a second time.
        int n = ps->particleCount();
        ps->Play();
        EXPECT_EQ(ps->particleCount(), n);
    }
}

TEST_F(ParticlesTest, PlayAndStopReachChildSystemsUnlessToldNot) {
    ParticleSystem* parent = Make("Lightning");
    ParticleSystem* child = Make("Bolt", parent->gameObject());
    ParticleSystem* grandchild = Make("Glow", child->gameObject());
    parent->Play();
    EXPECT_TRUE(parent->isPlaying() && child->isPlaying() && grandchild->isPlaying());
    parent->Stop(false);
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    // The parent is already stopped here, so the call has to reach the children whatever the
    // parent's own state is.
    parent->Stop();
    EXPECT_FALSE(child->isPlaying() || grandchild->isPlaying());
    child->Play(false);
    EXPECT_TRUE(child->isPlaying());
    EXPECT_FALSE(grandchild->isPlaying() || parent->isPlaying());
}

TEST_F(ParticlesTest, BornInsideTheLocalBoxThenLeftBehindWhenTheEmitterMoves) {
    ParticleSystem* ps = Make();
    Transform& t = ps->transform();
    t.SetPosition({10, 20, 30});
    t.SetLocalScale({2, 1, 1});
    t.SetLocalRotation(Transform::Euler({0, 90, 0}));  // local x turns into world -z
    ps->shapeBox = {4, 0, 1};                          // world: 8 along z, 1 along x
    ps->startVelocity = glm::vec3(0);
    ps->startLifetime = 100;
    ps->rateOverTime = 0;
    ps->bursts = {{0.0f, 200}};
    ps->Play();
    Frames(1);
    // The rate is 0, so all 200 come from the burst at time 0, which the first frame already
    // reaches.
    ASSERT_EQ(ps->particleCount(), 200);
    float minZ = 1e9f, maxZ = -1e9f;
    for (const Particle& p : ps->particles()) {
        EXPECT_NEAR(p.position.y, 20, 1e-4f);
        // Each bound is half the world size around the emitter: 1 / 2 along x, and 4 * 2 / 2 = 4
        // along z. The box has no height, so y stays at 20.
        EXPECT_NEAR(p.position.x, 10, 0.5f + 1e-4f);
        EXPECT_NEAR(p.position.z, 30, 4.0f + 1e-4f);
        minZ = std::min(minZ, p.position.z);
        maxZ = std::max(maxZ, p.position.z);
    }
    EXPECT_GT(maxZ - minZ, 6.0f);  // spread over the box, not a point
    glm::vec3 first = ps->particles()[0].position;
    t.SetPosition({-50, 0, 0});
    Frames(3);
    EXPECT_EQ(ps->particles()[0].position, first);  // still where it was born (velocity 0)
}

TEST_F(ParticlesTest, VelocityOverLifetimeGravityAndSpeedModifierMoveAParticle) {
    struct Case {
        const char* name;
        glm::vec3 start, extra;
        float gravityModifier, speedModifier;
    } cases[] = {
        {"drift", {0, 0, 0}, {2, 0, 0}, 0.0f, 1.0f},
        {"falling rain", {0, -5, 0}, {0, 0, 0}, 2.0f, 1.0f},
        {"hurried drift", {0, -1, 0}, {1, 0, 0}, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Make();
        ps->shapeBox = glm::vec3(0);
        ps->startVelocity = c.start;
        ps->SetVelocityOverLifetime(c.extra);
        ps->gravityModifier = c.gravityModifier;
        ps->speedModifier = c.speedModifier;
        ps->startLifetime = 10;
        ps->rateOverTime = 0;
        ps->bursts = {{0.0f, 1}};
        ps->Play();
        // A tiny first step gives birth to the particle with almost no motion, so the next step
        // measures exactly one second from a known position.
        ps->Simulate(1e-6f);  // born at the origin
        ASSERT_EQ(ps->particleCount(), 1);
        glm::vec3 p0 = ps->particles()[0].position;
        ps->Simulate(1.0f);
        glm::vec3 g = ParticleSystem::gravity * c.gravityModifier;
        // Distance is v * t + g * t * t / 2 with t = 1, all scaled by the speed modifier. The
        // hurried drift moves by (1, -1, 0) * 3 = (3, -3, 0).
        glm::vec3 expected = p0 + ((c.start + c.extra) * 1.0f + 0.5f * g) * c.speedModifier;
        glm::vec3 got = ps->particles()[0].position;
        EXPECT_NEAR(got.x, expected.x, 0.4f);
        EXPECT_NEAR(got.y, expected.y, 0.4f);
        EXPECT_NEAR(got.z, expected.z, 1e-4f);
        EXPECT_NEAR(ps->particles()[0].velocity.y, (c.start.y + c.extra.y + g.y) * c.speedModifier, 0.05f);
        scene->Destroy(ps->gameObject());
    }
}

TEST_F(ParticlesTest, RandomVelocityOverLifetimeIsPickedPerParticleBetweenTheTwoConstants) {
    ParticleSystem* ps = Make();
    ps->startVelocity = glm::vec3(0);
    // The y constants are given with the larger one first, so picking must work in either order: y
    // has to fall between -20 and -5.
    ps->SetVelocityOverLifetime({-20, -5, 0}, {20, -20, -0.0f});
    ps->rateOverTime = 0;
    ps->bursts = {{0.0f, 300}};
    ps->Play();
    ps->Simulate(1e-4f);
    ASSERT_EQ(ps->particleCount(), 300);
    float lo = 1e9f, hi = -1e9f;
    for (const Particle& p : ps->particles()) {
        EXPECT_GE(p.velocity.x, -20.0f);
        EXPECT_LE(p.velocity.x, 20.0f);
        EXPECT_GE(p.velocity.y, -20.0f);
        EXPECT_LE(p.velocity.y, -5.0f);
        // Negative zero compares equal to zero, so the -0.0f above does not disturb this check.
        EXPECT_EQ(p.velocity.z, 0.0f);
        lo = std::min(lo, p.velocity.x);
        hi = std::max(hi, p.velocity.x);
    }
    // 300 picks over a range 40 wide should spread well past 30; one value shared by all particles
    // would give 0.
    EXPECT_GT(hi - lo, 30.0f);
    // Each keeps its own drift.
    glm::vec3 v = ps->particles()[5].velocity;
    ps->Simulate(0.5f);
    EXPECT_NEAR(ps->particles()[5].velocity.x, v.x, 1e-4f);
}

TEST_F(ParticlesTest, ABurstComesOnceEachCycleAndANonLoopingSystemStopsAfterItsDuration) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 0;
    ps->startLifetime = 100;
    ps->duration = 1.0f;
    ps->bursts = {{0.0f, 3}, {0.5f, 2}};
    ps->Play();
    Frames(150, 0.02f);  // 3 s: three cycles
    // Three cycles of 3 + 2 births, with a lifetime long enough that none has died.
    EXPECT_EQ(ps->particleCount(), 15);
    ps->looping = false;
    ps->Stop();
    ps->Clear();
    ps->Play();
    // 2 s is twice the duration, so a system that still looped would give 10 particles instead of
    // 5.
    Frames(100, 0.02f);
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticlesTest, PausedTimeFreezesParticlesAndCapsAreKept) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 1000;
    ps->maxParticles = 25;
    ps->Play();
    Frames(30);
    // Half a second at 1000 per second asks for 500 births, and the cap holds them at 25.
    EXPECT_EQ(ps->particleCount(), 25);
    std::vector<Particle> held = ps->particles();
    Time::timeScale = 0.0f;
    Frames(30);
    ASSERT_EQ(ps->particleCount(), 25);
    // The count would stay at 25 through the cap even if time went on, so the positions are what
    // prove the freeze.
    for (std::size_t i = 0; i < held.size(); ++i) EXPECT_EQ(ps->particles()[i].position, held[i].position);
}

TEST_F(ParticlesTest, ParticlesFadeOutAtTheEndOfTheirLife) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 0;
    ps->bursts = {{0.0f, 1}};
    ps->startLifetime = 1.0f;
    ps->startColor = {1, 1, 1, 0.8f};
    ps->Play();
    ps->Simulate(1e-4f);
    ps->Simulate(0.5f);
    // Halfway through life the alpha is still the full start value; the fade belongs to the last
    // part only.
    EXPECT_NEAR(ps->particles()[0].color.a, 0.8f, 1e-5f);
    ps->Simulate(0.375f);  // 7/8 of the way: half faded
    EXPECT_NEAR(ps->particles()[0].color.a, 0.4f, 0.02f);
}

TEST_F(ParticlesTest, TheSameSeedGivesTheSameParticles) {
    std::vector<Particle> runs[2];
    for (auto& run : runs) {
        ParticleSystem* ps = Make();
        ps->startVelocityJitter = {1, 1, 1};
        ps->startSizeJitter = 0.05f;
        // Replaces the seed from Make, and comes before Play so that it covers every random draw
        // of the run.
        ps->SetSeed(42);
        ps->Play();
        ps->Simulate(0.5f);
        run = ps->particles();
        scene->Destroy(ps->gameObject());
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    ASSERT_FALSE(runs[0].empty());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].position, runs[1][i].position);
        EXPECT_EQ(runs[0][i].size, runs[1][i].size);
    }
    // Without an explicit seed the process seed decides (--seed N).
    float first[2];
    for (float& f : first) {
        // Set again on each pass before the component is added, so both systems start from the
        // same random state.
        Rng::SetProcessSeed(5);
        GameObject* o = scene->CreateGameObject("Seeded");
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->Simulate(0.1f);
        ASSERT_GT(ps->particleCount(), 0);
        f = ps->particles()[0].position.x;
    }
    EXPECT_EQ(first[0], first[1]);
}

}  // namespace
