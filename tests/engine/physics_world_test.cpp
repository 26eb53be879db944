// The physics the game stands on: a ball on a board the player tilts, wind, power-ups that scale
// and weigh things, weather that changes the surfaces, an earthquake that shakes the board.
// Everything runs through real frames (Engine::RunFrame) and real Bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// Builds a small scene with one board and one ball, advances it frame by frame through the engine,
// and checks where the ball goes, how fast it moves and which contacts it reports. Load registers
// and loads that scene and hands back raw pointers, Steps and Seconds drive frames of this length,
// and each test compares the result with hand-worked mechanics. A per-frame callback runs after
// its frame, so a pose or mass set there is first simulated in the next frame. Gravity, the clock,
// the loaded scene and the placed-speed limit are process-wide, so the fixtures set or restore
// them around each test.
constexpr float kStep = 0.02f;  // one frame of this length runs exactly one physics step

// Stores a copy of each enter event in arrival order, so a test can count touches and inspect them
// long after the callback has returned. Attach it inside Load's extra hook, before the first
// frame, or an early touch could be missed.
struct ContactLog : Component {
    std::vector<Collision> enters;
    void OnCollisionEnter(const Collision& c) override { enters.push_back(c); }
};

// Handles into the loaded scene. The raw pointers own nothing and are usable only while that scene
// is loaded. The material is held by shared pointer, so a test can change its values after loading
// and the ball's collider sees the change.
struct World {
    Scene* scene = nullptr;
    GameObject* board = nullptr;
    GameObject* ball = nullptr;
    Rigidbody* body = nullptr;
    std::shared_ptr<PhysicsMaterial> ballMaterial = std::make_shared<PhysicsMaterial>();
};

class PhysicsTest : public ::testing::Test {
protected:
    // These are statics that outlive a test, so a leftover clock or altered gravity would leak
    // into the next one and shift every expected height and speed.
    void SetUp() override {
        Time::Reset();
        Engine::ResetClock();
        Physics::gravity = {0.0f, -9.81f, 0.0f};
    }
    // The scene goes first, then the registry, whose builder still refers to a local variable of
    // the finished Load call and must not be run again.
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Time::Reset();
    }

    // A 10 x 1 x 10 board whose top is at y = 0.5 and a ball (radius 0.5, mass 5) above it.
    World Load(glm::vec3 ballAt, std::function<void(World&)> extra = {}) {
        World w;
        // The builder captures w and extra by reference, so it is valid only while Load is on the
        // stack. LoadNow below runs it before Load returns, which is what fills in the pointers.
        SceneManager::Register("T", [&](Scene& s) {
            w.scene = &s;
            w.board = s.CreateGameObject("Platform");
            w.board->AddComponent<BoxCollider>()->size = {10.0f, 1.0f, 10.0f};
            w.ball = s.CreateGameObject("Ball");
            w.ball->transform().SetPosition(ballAt);
            w.ball->AddComponent<SphereCollider>()->SetMaterial(w.ballMaterial);
            w.body = w.ball->AddComponent<Rigidbody>();
            w.body->mass = 5.0f;
            // Runs last, so a test can override anything set above, such as the mass of 5, and
            // still be ahead of the first physics step.
            if (extra) extra(w);
        });
        SceneManager::LoadNow("T");
        return w;
    }
    static void Steps(int n, const std::function<void()>& each = {}) {
        for (int i = 0; i < n; ++i) {
            Engine::RunFrame(kStep);
            if (each) each();
        }
    }
    // Rounds instead of truncating because 0.02 has no exact float form. A quotient landing just
    // under 25 for half a second would otherwise lose a step.
    static void Seconds(float s, const std::function<void()>& each = {}) { Steps(int(std::lround(s / kStep)), each); }

    // Drops the ball from `height` (its bottom above the board) and returns how high its bottom
    // climbs after the first touch.
    static float Rebound(World& w) {
        float lowest = 1e9f;
        bool rising = false;
        float top = 0.0f;
        for (int i = 0; i < 400; ++i) {
            Steps(1);
            // The centre of a touching ball sits at 1.0, which is the board top at 0.5 plus the
            // radius of 0.5.
            const float y = w.ball->transform().position().y - 1.0f;  // ball bottom above the board top
            const float vy = w.body->velocity().y;
            lowest = std::min(lowest, y);
            // Upward speed alone is not enough: the ball must also have come within 0.05 of the
            // board, so motion before the touch is not taken for a rebound.
            if (!rising && vy > 0.0f && lowest < 0.05f) rising = true;
            if (rising) {
                top = std::max(top, y);
                if (vy < 0.0f) break;
            }
        }
        return top;
    }
};

glm::vec3 Pos(GameObject* o) { return o->transform().position(); }

// --- bounciness -------------------------------------------------------------------------------

struct BounceCase {
    const char* name;
    friend void PrintTo(const BounceCase& c, std::ostream* os) { *os << c.name; }
    float ballBounciness;
    PhysicsMaterialCombine ballCombine;
    float boardBounciness;
    PhysicsMaterialCombine boardCombine;
    float combined;  // what the contact should use
};

class BounceTest : public PhysicsTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(BounceTest, ReboundHeightFollowsTheCombinedBounciness) {
    const BounceCase& c = GetParam();
    const float drop = 2.0f;
    World w = Load({0.0f, 1.0f + drop, 0.0f}, [&](World& w) {
        auto boardMat = std::make_shared<PhysicsMaterial>();
        boardMat->bounciness = c.boardBounciness;
        boardMat->bounceCombine = c.boardCombine;
        w.board->GetComponent<BoxCollider>()->SetMaterial(boardMat);
    });
    // Set after loading but before any frame runs, so the first contact already uses these values.
    w.ballMaterial->bounciness = c.ballBounciness;
    w.ballMaterial->bounceCombine = c.ballCombine;
    const float rebound = Rebound(w);
    // A fall from height h arrives at speed sqrt(2gh) and leaves at e times that, so it climbs to
    // e squared times h. For the "half" row this is 0.5 x 0.5 x 2 = 0.5, and for "multiply beats
    // average" 0.45 x 0.45 x 2 = 0.405. The tolerance is 0.24 for the 2-unit drop.
    const float expected = c.combined * c.combined * drop;
    EXPECT_NEAR(rebound, expected, 0.12f * drop) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Materials, BounceTest,
    ::testing::Values(
        BounceCase{"dead", 0.0f, PhysicsMaterialCombine::Maximum, 0.0f, PhysicsMaterialCombine::Average, 0.0f},
        BounceCase{"half", 0.5f, PhysicsMaterialCombine::Maximum, 0.0f, PhysicsMaterialCombine::Average, 0.5f},
        BounceCase{"lively", 0.97f, PhysicsMaterialCombine::Maximum, 0.0f, PhysicsMaterialCombine::Average, 0.97f},
        BounceCase{"average", 0.8f, PhysicsMaterialCombine::Average, 0.0f, PhysicsMaterialCombine::Average, 0.4f},
        BounceCase{"board minimum loses to ball maximum", 0.9f, PhysicsMaterialCombine::Maximum, 0.1f,
                   PhysicsMaterialCombine::Minimum, 0.9f},
        BounceCase{"multiply beats average", 0.9f, PhysicsMaterialCombine::Average, 0.5f,
                   PhysicsMaterialCombine::Multiply, 0.45f}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and these
        // names contain spaces. They must also stay distinct after the replacement.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PhysicsTest, ALivelyBallKeepsBouncingOnAPlainBoard) {
    World w = Load({0.0f, 3.0f, 0.0f});
    w.ballMaterial->bounciness = 0.97f;  // the menu ball; the board has no material at all
    w.board->GetComponent<BoxCollider>()->material = nullptr;
    // Five ideal touches leave 2 x 0.97^10, about 1.47, of the starting height, so 0.8 leaves room
    // for losses in the solver while still failing if the missing board material deadens the
    // bounce.
    float topInLastSecond = 0.0f;
    Seconds(6.0f);
    Seconds(1.0f, [&] { topInLastSecond = std::max(topInLastSecond, Pos(w.ball).y - 1.0f); });
    EXPECT_GT(topInLastSecond, 0.8f);
}

TEST_F(PhysicsTest, ABouncinessChangeAppliesAtTheNextContact) {
    World w = Load({0.0f, 3.0f, 0.0f});
    w.ballMaterial->bounciness = 0.8f;
    // With 0.8 the ideal climb is 0.64 x 2 = 1.28. Rebound returns just as the ball starts down
    // again, so the material change below happens well clear of the board.
    const float first = Rebound(w);  // ends at the top of the first rebound
    EXPECT_GT(first, 0.9f);
    w.ballMaterial->bounciness = 0.0f;  // the same shared material, changed in the air
    EXPECT_LT(Rebound(w), 0.05f);
}

// --- the board moved through its transform ---------------------------------------------------

TEST_F(PhysicsTest, TiltingTheBoardRollsARestingBallOff) {
    World w = Load({0.0f, 1.0f, 0.0f});
    Seconds(0.5f);
    // The ball must be at rest before the tilt starts, otherwise a leftover bounce could carry it
    // off and the test would prove nothing about tilting.
    ASSERT_NEAR(Pos(w.ball).y, 1.0f, 0.02f);
    float angle = 0.0f;
    Seconds(6.0f, [&] {
        // Half a degree per frame reaches 20 degrees after 40 frames, and the rest of the 300
        // frames leave time to roll past the edge at x = -5 and fall.
        angle = std::min(angle + 0.5f, 20.0f);  // the player tilts over 0.8 s, then holds
        w.board->transform().SetRotation(Transform::Euler({0.0f, 0.0f, angle}));
    });
    EXPECT_LT(Pos(w.ball).x, -5.0f);  // rolled downhill (a turn about z lowers -x) and off
    EXPECT_LT(Pos(w.ball).y, -1.0f);
}

// A board motion written as a function of the step number, so each pose is absolute and does not
// build up rounding error from the previous one.
struct CarryCase {
    const char* name;
    friend void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Transform&, int)> move;  // the board's motion at step i
    glm::vec3 ballStart;
    float minRise;  // how far up the ball must be carried
};

class CarryTest : public PhysicsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, ASlowlyMovedBoardCarriesTheBallWithoutLettingItThrough) {
    const CarryCase& c = GetParam();
    World w = Load(c.ballStart);
    Seconds(0.5f);
    const float startY = Pos(w.ball).y;
    int step = 0;
    float worstGap = 0.0f;
    Seconds(1.5f, [&] {
        c.move(w.board->transform(), step++);
        // Height of the ball's centre above the board's top face, along the board's up.
        Transform& t = w.board->transform();
        // Projecting on the board's own up axis keeps the measure right when the board is tilted.
        // The first 0.5 is half the board's thickness, the second the ball's radius. The board has
        // just moved and the ball has not yet reacted, so one frame of motion is included: 0.01
        // for the lift and up to 0.02 for the shake, both inside the 0.05 limit.
        const float gap = glm::dot(Pos(w.ball) - t.position(), t.up()) - 0.5f - 0.5f;
        worstGap = std::max(worstGap, std::abs(gap));
    });
    EXPECT_LT(worstGap, 0.05f) << c.name;
    // The lift raises the board by 75 x 0.01 = 0.75, against a required 0.6. The shake passes -1,
    // since it may end at any phase and only the gap matters there.
    EXPECT_GT(Pos(w.ball).y - startY, c.minRise) << c.name;
}

// In the tilted case the ball starts at x = 3, where 7.5 degrees raises the board by about 0.39.
// The required 0.2 leaves room for the ball rolling back towards the middle.
INSTANTIATE_TEST_SUITE_P(
    Motions, CarryTest,
    ::testing::Values(
        CarryCase{"lifted", [](Transform& t, int i) { t.SetPosition({0.0f, 0.01f * float(i + 1), 0.0f}); },
                  {0.0f, 1.0f, 0.0f}, 0.6f},
        CarryCase{"tilted_up_under_the_ball",
                  [](Transform& t, int i) { t.SetRotation(Transform::Euler({0.0f, 0.0f, 0.1f * float(i + 1)})); },
                  {3.0f, 1.0f, 0.0f}, 0.2f},
        CarryCase{"shaken_up_and_down",
                  [](Transform& t, int i) {
                      t.SetPosition({0.0f, 0.2f * std::sin(0.1f * float(i + 1)), 0.0f});  // an earthquake
                  },
                  {0.0f, 1.0f, 0.0f}, -1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AShakenBoardPushesTheBallSideways) {
    World w = Load({0.0f, 1.0f, 0.0f});
    Seconds(0.5f);
    int i = 0;
    Seconds(1.0f, [&] { w.board->transform().SetPosition({0.4f * std::sin(0.5f * float(i++)), 0.0f, 0.0f}); });
    // Speed and displacement are added because the ball may be momentarily slow or back near its
    // start when the shake ends, but hardly both.
    EXPECT_GT(std::abs(w.body->velocity().x) + std::abs(Pos(w.ball).x), 0.05f);
    EXPECT_NEAR(Pos(w.ball).y, 1.0f, 0.05f);  // pushed along, never through
}

// A board whose pose jumps by many units a second (a strong shake, a new point every step) hands
// a resting ball no more than the placed-speed limit and never lets it through; without the limit
// the same shake bats the ball away.
struct ViolentShakeCase {
    const char* name;
    friend void PrintTo(const ViolentShakeCase& c, std::ostream* os) { *os << c.name; }
    float limit;
    float ballBounciness;
    bool thrown;  // the ball comes away faster than a shaking floor would send it
};

class ViolentShakeTest : public PhysicsTest, public ::testing::WithParamInterface<ViolentShakeCase> {
protected:
    // The base fixture does not touch this limit, so it is put back here before the shared
    // clean-up; otherwise later tests would run with the last row's value.
    void TearDown() override {
        Physics::placedSpeedLimit = kDefaultLimit;
        PhysicsTest::TearDown();
    }
    // Read once during static initialisation, before a test body can change the limit, so it holds
    // the engine's own default.
    static inline const float kDefaultLimit = Physics::placedSpeedLimit;
};

TEST_P(ViolentShakeTest, TheBoardHandsTheBallAtMostTheLimit) {
    const ViolentShakeCase& c = GetParam();
    Physics::placedSpeedLimit = c.limit;
    World w = Load({0.0f, 1.0f, 0.0f});
    w.ballMaterial->bounciness = c.ballBounciness;
    Seconds(0.5f);
    float top = 0.0f, lowestGap = 1e9f;
    int i = 0;
    // The ball's speed is sampled every frame and its peak kept, because a throw can be over long
    // before the two seconds end.
    Seconds(2.0f, [&] {
        // 0.3 up and 0.4 across and back every other step: 15 to 20 units a second.
        const float side = (i % 2) ? 1.0f : -1.0f;
        w.board->transform().SetPosition({0.2f * side, 0.15f * side, 0.0f});
        ++i;
        top = std::max(top, glm::length(w.body->velocity()));
        // Taken after the board has jumped but before the ball responds, so an upward jump of 0.3
        // alone gives about -0.3. The bound of -0.35 therefore allows only about 0.05 of real
        // sinking.
        lowestGap = std::min(lowestGap, Pos(w.ball).y - w.board->transform().position().y - 1.0f);
    });
    EXPECT_GT(lowestGap, -0.35f) << "the ball went into the board";
    // A limit of 0 stands for no limit, so that row must exceed 6. With a limit of 1 the ceilings
    // are 2.0 for the dead ball and 2.7 for the one with bounciness 0.7.
    if (c.thrown) {
        EXPECT_GT(top, 6.0f);
    } else {
        // (1 + bounciness) x the limit, and a little for the push back out of the board.
        EXPECT_LT(top, (1.0f + c.ballBounciness) * c.limit + 1.0f);
        EXPECT_GT(top, 0.2f) << "jostled, not still";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ViolentShakeTest,
    ::testing::Values(ViolentShakeCase{"limited", 1.0f, 0.0f, false},
                      ViolentShakeCase{"limited_lively_ball", 1.0f, 0.7f, false},
                      ViolentShakeCase{"no_limit", 0.0f, 0.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- collision-enter ---------------------------------------------------------------------------

TEST_F(PhysicsTest, CollisionEnterFiresOnceWhenTheBallLandsAndStays) {
    ContactLog *ballLog = nullptr, *boardLog = nullptr;
    World w = Load({0.0f, 2.0f, 0.0f}, [&](World& w) {
        ballLog = w.ball->AddComponent<ContactLog>();
        boardLog = w.board->AddComponent<ContactLog>();
    });
    Seconds(3.0f);
    ASSERT_EQ(ballLog->enters.size(), 1u);
    ASSERT_EQ(boardLog->enters.size(), 1u);
    EXPECT_EQ(ballLog->enters[0].gameObject.get(), w.board);
    EXPECT_EQ(boardLog->enters[0].gameObject.get(), w.ball);
    EXPECT_GT(ballLog->enters[0].normal.y, 0.9f);   // from the board towards the ball
    EXPECT_LT(boardLog->enters[0].normal.y, -0.9f);
    // The ball falls one unit and arrives at about 4.4 downwards. Seen from the ball the board
    // comes up, so the sign is positive.
    EXPECT_GT(ballLog->enters[0].relativeVelocity.y, 3.0f);  // the board as the falling ball sees it
    EXPECT_NEAR(ballLog->enters[0].point.y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, CollisionEnterFiresAgainOnlyAfterTheBallLeftTheBoard) {
    ContactLog* log = nullptr;
    World w = Load({0.0f, 2.5f, 0.0f}, [&](World& w) { log = w.ball->AddComponent<ContactLog>(); });
    w.ballMaterial->bounciness = 0.7f;
    // Landings are counted independently from the ball's height, with 0.02 of slack above the
    // resting height of 1.0. From 1.5 units up with bounciness 0.7 the touches fall near 0.55 s
    // and 1.33 s, so 1.6 s covers two clear bounces and ends before they become too small to tell
    // apart.
    int landings = 0;
    bool airborne = true;
    Seconds(1.6f, [&] {
        const bool nowAirborne = Pos(w.ball).y > 1.02f;
        if (airborne && !nowAirborne) ++landings;
        airborne = nowAirborne;
    });
    // At least two landings are required, or the comparison below could pass without a second
    // touch ever happening.
    ASSERT_GE(landings, 2);
    EXPECT_EQ(int(log->enters.size()), landings);
}

// --- scale -----------------------------------------------------------------------------------

struct ScaleCase {
    const char* name;
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
    float ballScaleAtLoad;
    float ballScaleLater;  // a power-up during play
    float expectedRestY;   // centre of the resting ball
};

class BallScaleTest : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(BallScaleTest, AScaledBallRestsOnItsScaledRadius) {
    const ScaleCase& c = GetParam();
    World w = Load({0.0f, 3.0f, 0.0f}, [&](World& w) { w.ball->transform().SetLocalScale(glm::vec3(c.ballScaleAtLoad)); });
    // The ball settles at its load scale first, so the later change is applied to a ball already
    // in contact and must resize its live shape.
    Seconds(1.5f);
    w.ball->transform().SetLocalScale(glm::vec3(c.ballScaleLater));
    Seconds(1.5f);
    EXPECT_NEAR(Pos(w.ball).y, c.expectedRestY, 0.02f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scales, BallScaleTest,
                         ::testing::Values(ScaleCase{"plain", 1.0f, 1.0f, 1.0f},
                                           ScaleCase{"big_from_the_start", 2.0f, 2.0f, 1.5f},
                                           ScaleCase{"shrunk_during_play", 1.0f, 0.4f, 0.7f},
                                           ScaleCase{"grown_during_play", 1.0f, 3.0f, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AWidenedBoardHoldsABallBeyondItsOldEdge) {
    World w = Load({7.0f, 2.0f, 0.0f});
    // The half-width grows from 5 to 10, which puts the ball at x = 7 over the board. Shrinking it
    // again leaves the same ball beyond the edge.
    w.board->transform().SetLocalScale({2.0f, 1.0f, 1.0f});  // the platform power-up
    Seconds(1.5f);
    EXPECT_NEAR(Pos(w.ball).y, 1.0f, 0.02f);
    w.board->transform().SetLocalScale({1.0f, 1.0f, 1.0f});  // back to normal: the ball drops
    Seconds(1.5f);
    EXPECT_LT(Pos(w.ball).y, -2.0f);
}

// --- mass, forces, teleports -------------------------------------------------------------------

struct MassCase {
    const char* name;
    friend void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }
    float massAtLoad;
    float massAfterHalfASecond;
    float expectedSpeed;  // after one second under a 10 N push
};

class MassTest : public PhysicsTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(MassTest, TheSameWindMovesAHeavierBallProportionallySlower) {
    const MassCase& c = GetParam();
    World w = Load({0.0f, 10.0f, 0.0f}, [&](World& w) {
        // Without gravity and ten units up, the ball never meets the board, so the push is the
        // only thing changing its speed.
        w.body->useGravity = false;
        w.body->mass = c.massAtLoad;
        w.body->angularDrag = 0.0f;
        w.ball->AddComponent<ConstantForce>()->force = {10.0f, 0.0f, 0.0f};
    });
    Seconds(0.5f);
    w.body->mass = c.massAfterHalfASecond;
    Seconds(0.5f);
    EXPECT_NEAR(w.body->velocity().x, c.expectedSpeed, 0.02f * c.expectedSpeed) << c.name;
    EXPECT_NEAR(w.body->velocity().y, 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Masses, MassTest,
                         ::testing::Values(MassCase{"light", 5.0f, 5.0f, 2.0f},
                                           MassCase{"heavy", 50.0f, 50.0f, 0.2f},
                                           MassCase{"made_heavy_in_flight", 5.0f, 50.0f, 1.1f},
                                           MassCase{"made_light_in_flight", 50.0f, 5.0f, 1.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, GravityPullsEveryMassAlike) {
    World w = Load({20.0f, 10.0f, 0.0f});  // beside the board, falling freely
    w.body->mass = 50.0f;
    Seconds(0.5f);
    // A gravity force kept from the 50 mass would pull the lighter ball ten times too hard in the
    // second half and end near -54 instead of -9.81.
    w.body->mass = 5.0f;
    Seconds(0.5f);
    EXPECT_NEAR(w.body->velocity().y, -9.81f, 0.1f);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBallAndKeepsItsVelocity) {
    World w = Load({20.0f, 10.0f, 0.0f}, [](World& w) { w.body->useGravity = false; });
    w.body->SetVelocity({3.0f, -1.0f, 0.0f});
    Steps(10);
    w.ball->transform().SetPosition({0.0f, 5.0f, 0.0f});  // the game puts the ball back
    // One frame after the move the ball should be exactly one step along its old velocity from the
    // new place: 0.06 across and 0.02 down. Landing elsewhere would mean the physics body kept its
    // old pose.
    Steps(1);
    EXPECT_NEAR(Pos(w.ball).x, 3.0f * kStep, 1e-3f);
    EXPECT_NEAR(Pos(w.ball).y, 5.0f - kStep, 1e-3f);
    EXPECT_NEAR(w.body->velocity().x, 3.0f, 1e-4f);
    EXPECT_NEAR(w.body->velocity().y, -1.0f, 1e-4f);
}

TEST_F(PhysicsTest, InterpolationBlendsTheLastTwoSteps) {
    World w = Load({20.0f, 10.0f, 0.0f}, [](World& w) { w.body->useGravity = false; });
    w.body->SetVelocity({5.0f, 0.0f, 0.0f});
    // Several steps run first so that there is a real previous position to blend from. At speed 5
    // the last two lie 0.1 apart, with 0 giving the older, 1 the newer and 0.5 the middle.
    Steps(3);
    const float now = Pos(w.ball).x;
    EXPECT_NEAR(w.body->InterpolatedPosition(1.0f).x, now, 1e-4f);
    EXPECT_NEAR(w.body->InterpolatedPosition(0.0f).x, now - 5.0f * kStep, 1e-4f);
    EXPECT_NEAR(w.body->InterpolatedPosition(0.5f).x, now - 2.5f * kStep, 1e-4f);
}

// --- tunnelling --------------------------------------------------------------------------------

struct FastCase {
    const char* name;
    friend void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }
    bool meshBoard;
};

class FastBallTest : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastBallTest, AFastSmallBallDoesNotPassThroughAThinBoard) {
    World w = Load({0.0f, 40.0f, 0.0f}, [&](World& w) {
        w.ball->transform().SetLocalScale(glm::vec3(0.3f));  // the shrink power-up
        w.board->GetComponent<BoxCollider>()->enabled = false;
        if (GetParam().meshBoard) {
            // The two triangles are wound so that their right-hand normals both point up, towards
            // the incoming ball.
            w.board->AddComponent<MeshCollider>()->SetMesh(
                {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
        } else {
            w.board->AddComponent<BoxCollider>()->size = {10.0f, 0.04f, 10.0f};
        }
    });
    w.body->SetVelocity({0.0f, -120.0f, 0.0f});  // 2.4 m per step against a 0.04 m board
    // The ball needs about a third of a second to arrive, so the remaining time shows whether it
    // stayed on top.
    Seconds(1.5f);
    EXPECT_GT(Pos(w.ball).y, 0.0f) << GetParam().name;
    EXPECT_LT(Pos(w.ball).y, 40.0f);
}

INSTANTIATE_TEST_SUITE_P(Boards, FastBallTest, ::testing::Values(FastCase{"box", false}, FastCase{"mesh", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- curved boards -----------------------------------------------------------------------------

TEST_F(PhysicsTest, ABallRollsAcrossAFinelyMeshedBoardWithoutHopping) {
    // The mesh surface is at y = 0, so the ball starts 0.1 above its resting height. With z = 0.3
    // it runs inside a row of cells and crosses edges and diagonals instead of following one seam.
    World w = Load({-4.0f, 0.6f, 0.3f}, [](World& w) {
        w.board->GetComponent<BoxCollider>()->enabled = false;
        std::vector<glm::vec3> v;
        std::vector<std::uint32_t> idx;
        const int n = 20;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x) v.push_back({-5.0f + 10.0f * x / n, 0.0f, -5.0f + 10.0f * z / n});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // Corners of one cell in a grid of 21 vertices per row. For x = 1 and z = 2 they
                // are 43, 44, 64 and 65, and both triangles are wound to face up.
                const std::uint32_t a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        auto* mesh = w.board->AddComponent<MeshCollider>();
        mesh->vertices = v;
        mesh->indices = idx;
    });
    Seconds(0.3f);
    w.body->SetVelocity({6.0f, 0.0f, 0.0f});
    // At radius 0.5 a spin of 12 matches the speed of 6, so the contact point is still and
    // friction adds no kick. Vertical speed seen afterwards then comes from crossing the mesh
    // edges.
    w.body->SetAngularVelocity({0.0f, 0.0f, -12.0f});  // rolling, not sliding
    float worstVy = 0.0f;
    Seconds(1.0f, [&] { worstVy = std::max(worstVy, std::abs(w.body->velocity().y)); });
    EXPECT_GT(Pos(w.ball).x, 0.0f);
    EXPECT_LT(worstVy, 0.05f);
}

// --- activation and destruction ----------------------------------------------------------------

struct RemovalCase {
    const char* name;
    friend void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(World&)> remove;
    std::function<void(World&)> restore;  // may be empty
};

class BoardRemovalTest : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(BoardRemovalTest, ABoardThatIsGoneNoLongerHoldsTheBall) {
    const RemovalCase& c = GetParam();
    World w = Load({0.0f, 1.0f, 0.0f});
    Seconds(0.5f);
    c.remove(w);
    Seconds(0.3f);
    // Free fall for 0.3 s drops the ball about 0.44, from 1.0 to roughly 0.56.
    EXPECT_LT(Pos(w.ball).y, 0.7f) << c.name;
    if (c.restore) {
        // The ball is lifted clear and stopped before the board returns, so the board cannot
        // reappear around it and the fall so far does not count. The destroyed case has no
        // restore, so w.board is not used again there.
        w.ball->transform().SetPosition({0.0f, 2.0f, 0.0f});
        w.body->SetVelocity(glm::vec3(0.0f));
        c.restore(w);
        Seconds(1.5f);
        EXPECT_NEAR(Pos(w.ball).y, 1.0f, 0.02f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BoardRemovalTest,
    ::testing::Values(RemovalCase{"deactivated_then_back", [](World& w) { w.board->SetActive(false); },
                                  [](World& w) { w.board->SetActive(true); }},
                      RemovalCase{"collider_disabled_then_back",
                                  [](World& w) { w.board->GetComponent<BoxCollider>()->enabled = false; },
                                  [](World& w) { w.board->GetComponent<BoxCollider>()->enabled = true; }},
                      RemovalCase{"destroyed", [](World& w) { w.scene->Destroy(w.board); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AnInactiveBallStaysPutAndCarriesOnWhenBack) {
    World w = Load({20.0f, 10.0f, 0.0f}, [](World& w) { w.body->useGravity = false; });
    w.body->SetVelocity({2.0f, 0.0f, 0.0f});
    Steps(5);
    w.ball->SetActive(false);
    const float x = Pos(w.ball).x;
    Steps(20);
    EXPECT_FLOAT_EQ(Pos(w.ball).x, x);
    w.ball->SetActive(true);
    Steps(5);
    // Five steps at speed 2 cover 0.2, which shows that the velocity survived the pause and that
    // the 20 inactive frames were not caught up afterwards.
    EXPECT_NEAR(Pos(w.ball).x, x + 10.0f * kStep, 1e-3f);
}

TEST_F(PhysicsTest, AKinematicBallHoldsStillUntilItIsReleased) {
    World w = Load({0.0f, 4.0f, 0.0f}, [](World& w) { w.body->isKinematic = true; });
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(Pos(w.ball).y, 4.0f);
    w.body->isKinematic = false;
    Seconds(0.3f);
    // A fall from rest covers about 0.44 in this time, so 0.3 proves the release took effect.
    EXPECT_LT(Pos(w.ball).y, 4.0f - 0.3f);
}

TEST_F(PhysicsTest, ATriggerBoardNeitherHoldsTheBallNorReportsATouch) {
    ContactLog* log = nullptr;
    World w = Load({0.0f, 2.0f, 0.0f}, [&](World& w) {
        w.board->GetComponent<BoxCollider>()->isTrigger = true;
        log = w.ball->AddComponent<ContactLog>();
    });
    Seconds(1.0f);
    // Without support the ball falls 4.9 in one second, from 2.0 to about -2.9, well below the
    // board.
    EXPECT_LT(Pos(w.ball).y, -1.0f);
    EXPECT_TRUE(log->enters.empty());
}

// --- robustness --------------------------------------------------------------------------------

TEST_F(PhysicsTest, NothingTurnsIntoNaNWhateverThePlayDoes) {
    LogCapture quiet;
    Debug::SetStderrEnabled(false);
    ContactLog* log = nullptr;
    World w = Load({0.0f, 3.0f, 0.0f}, [&](World& w) {
        w.ball->AddComponent<ConstantForce>()->force = {3.0f, 0.0f, 1.0f};
        log = w.ball->AddComponent<ContactLog>();
        GameObject* cone = w.scene->CreateGameObject("Spike");
        cone->transform().SetPosition({2.0f, 1.0f, 2.0f});
        cone->AddComponent<ConeCollider>();
        GameObject* drum = w.scene->CreateGameObject("Drum");
        drum->transform().SetPosition({-2.0f, 1.0f, -2.0f});
        drum->AddComponent<CylinderCollider>()->center = {0.0f, 0.1f, 0.0f};
    });
    w.ballMaterial->bounciness = 0.97f;
    int i = 0;
    bool finite = true;
    Seconds(12.0f, [&] {
        ++i;
        Transform& board = w.board->transform();
        board.SetRotation(Transform::Euler({8.0f * std::sin(0.05f * i), 0.0f, 8.0f * std::cos(0.07f * i)}));
        board.SetPosition({0.2f * std::sin(1.3f * i), 0.1f * std::sin(1.7f * i), 0.0f});  // earthquake
        board.SetLocalScale({1.0f + 0.5f * std::sin(0.01f * i), 1.0f, 1.0f});
        // The disturbances use different periods so that they meet in changing combinations over
        // the 600 frames. The scale switches to 0 at frame 70, back to 1 at 140, and so on.
        if (i % 50 == 0) w.body->mass = w.body->mass == 5.0f ? 50.0f : 5.0f;
        if (i % 70 == 0) w.ball->transform().SetLocalScale(glm::vec3(i % 140 == 0 ? 1.0f : 0.0f));  // degenerate
        if (i % 90 == 0) w.body->AddForce(glm::vec3(NAN, 0.0f, 0.0f));
        if (i % 120 == 0) w.ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
        w.ballMaterial->dynamicFriction = 0.1f + 0.5f * float(i % 3);  // weather
        const glm::vec3 p = Pos(w.ball), v = w.body->velocity();
        const glm::quat q = w.ball->transform().rotation();
        // One NaN or infinity makes the whole sum non-finite, and opposite infinities give NaN, so
        // a single check covers all the components. The flag is sticky, so a brief bad frame still
        // fails the test.
        finite = finite && std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z + q.w + q.x + q.y + q.z);
        for (const Collision& c : log->enters)
            finite = finite && std::isfinite(c.point.x + c.point.y + c.point.z + c.normal.x + c.normal.y + c.normal.z);
    });
    Debug::SetStderrEnabled(true);
    EXPECT_TRUE(finite);
    // Without any recorded contact the point and normal checks above would have had nothing to
    // look at.
    EXPECT_FALSE(log->enters.empty());
}

}  // namespace
