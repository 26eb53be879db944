// The position shake the earthquake and the lightning use: bounded random offsets in scaled
// time, back exactly at the start, then one named call on a target that still exists.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

// Counts its calls in a counter that outlives it, so a test can look after it is destroyed.
struct Finisher : Component {
    // The message handler captures a copy of this pointer, and a test may hold another, so the
    // count can still be read once the component is gone.
    std::shared_ptr<int> counter = std::make_shared<int>(0);
    // A reference to the shared integer, not a second count: setting calls to 0 also resets what
    // the handler increments. It must stay declared after counter, because members are initialised
    // in declaration order.
    int& calls = *counter;
    void Awake() override { RegisterMessage("FinishEarthquake", [c = counter] { ++*c; }); }
};

// Builds a scene with an object to shake and a separate object that receives the finishing call.
// The raw pointers are filled by the scene builder while LoadNow runs, and each is valid only
// until its object is destroyed.
class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(3);  // the same shake path every run
        SceneManager::Register("T", [this](Scene& s) {
            platform = s.CreateGameObject("Platform");
            platform->transform().SetPosition(start);
            quake = s.CreateGameObject("EarthQuake");
            finisher = quake->AddComponent<Finisher>();
        });
        scene = &SceneManager::LoadNow("T");
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Time::Reset();
        Rng::ClearProcessSeed();
    }
    static void Frame(float dt = 0.1f) { Engine::RunFrame(dt); }
    TweenHandle Shake(float time = 1.0f) {
        return Tween::ShakePosition(*platform, time, amount, quake->ref(), "FinishEarthquake");
    }
    glm::vec3 Pos() const { return platform->transform().position(); }

    const glm::vec3 start{0.3f, -1.7f, 2.1f};
    // The zero z lets a test demand that z does not move at all, while x and y are only bounded.
    const glm::vec3 amount{0.4f, 0.2f, 0.0f};
    Scene* scene = nullptr;
    GameObject* platform = nullptr;
    GameObject* quake = nullptr;
    Finisher* finisher = nullptr;
};

TEST_F(ShakeTest, MovesWithinTheAmountThenEndsExactlyAtTheStartWithOneCall) {
    TweenHandle h = Shake(1.0f);
    bool moved = false;
    // Nine frames of 0.1 s reach 0.9 s, so the shake of 1.0 s is still running at every check in
    // the loop.
    for (int i = 0; i < 9; ++i) {
        Frame();
        glm::vec3 d = Pos() - start;
        EXPECT_LE(std::fabs(d.x), amount.x + 1e-5f);
        EXPECT_LE(std::fabs(d.y), amount.y + 1e-5f);
        EXPECT_EQ(d.z, 0.0f);
        // Collected over all frames, since a single random offset may happen to lie close to zero.
        moved = moved || glm::length(d) > 0.01f;
        EXPECT_EQ(finisher->calls, 0) << "frame " << i;
        EXPECT_TRUE(h.isRunning());
    }
    EXPECT_TRUE(moved);
    Frame();  // 1.0 s of shaking
    EXPECT_EQ(Pos(), start);
    EXPECT_EQ(finisher->calls, 1);
    EXPECT_FALSE(h.isRunning());
    // Frames past the end would expose a second call or a late offset.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Pos(), start);
    EXPECT_EQ(finisher->calls, 1);
}

TEST_F(ShakeTest, TargetWhoseDestructionTookEffectGetsNoCall) {
    Shake(0.5f);
    Frame();
    // The finisher goes with its object, so its count is not read after this. The seven frames in
    // total make 0.7 s, which carries the shake past its 0.5 s end with the target already gone.
    scene->Destroy(quake);
    Frame();
    ASSERT_EQ(scene->Find("EarthQuake"), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Pos(), start);
}

TEST_F(ShakeTest, TargetMarkedForDestructionInTheLastFrameGetsNoCall) {
    // A phenomenon that ended itself by its own timer must not run its finish step twice.
    Shake(0.5f);
    for (int i = 0; i < 4; ++i) Frame();
    // Copied before the destruction, because the finisher pointer must not be followed once the
    // next frame has removed the object.
    auto calls = finisher->counter;
    scene->Destroy(quake);  // takes effect at the end of the next frame, in which the shake ends
    Frame();
    EXPECT_EQ(Pos(), start);
    EXPECT_EQ(*calls, 0);
}

TEST_F(ShakeTest, DestroyingTheShakenObjectEndsTheShakeWithoutACall) {
    TweenHandle h = Shake(0.5f);
    Frame();
    scene->Destroy(platform);
    // The platform pointer is dead after these frames, so the test looks only at the handle and
    // the finisher.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(h.isRunning());
    EXPECT_EQ(finisher->calls, 0);
    h.Cancel();  // harmless on a shake that is gone
}

TEST_F(ShakeTest, PausedTimeHoldsTheShakeAndItsClock) {
    Shake(0.5f);
    Frame();
    Frame();
    glm::vec3 held = Pos();
    Time::timeScale = 0.0f;
    // Thirty frames would be 3 s of unscaled time, far beyond the 0.5 s shake, so a clock that
    // ignored timeScale would finish here. Afterwards 0.2 s already played plus four frames gives
    // 0.6 s, enough to end it.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Pos(), held);
    EXPECT_EQ(finisher->calls, 0);
    Time::timeScale = 1.0f;
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(finisher->calls, 1);
    EXPECT_EQ(Pos(), start);
}

TEST_F(ShakeTest, CancelPutsTheObjectBackAndMakesNoCall) {
    TweenHandle h = Shake(1.0f);
    Frame();
    Frame();
    h.Cancel();
    EXPECT_EQ(Pos(), start);
    EXPECT_FALSE(h.isRunning());
    // With the two frames before the cancel this makes 1.4 s, so a shake that was still alive
    // would have ended and made its call.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(finisher->calls, 0);
    EXPECT_EQ(Pos(), start);
}

TEST_F(ShakeTest, AMoveByOtherCodeDuringTheShakeIsKept) {
    Shake(0.5f);
    Frame();
    Frame();
    // The shake must notice that the position is no longer the one it wrote: it neither restores
    // the start nor adds offsets, yet still makes its call on time.
    platform->transform().SetPosition(glm::vec3(5, 0, 0));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(finisher->calls, 1);
    EXPECT_EQ(Pos(), glm::vec3(5, 0, 0));
}

TEST_F(ShakeTest, ChildOfAScaledParentShakesInWorldUnitsAndEndsOnItsLocalPosition) {
    GameObject* parent = scene->CreateGameObject("Holder");
    parent->transform().SetLocalScale(glm::vec3(4.0f));
    parent->transform().SetLocalPosition(glm::vec3(1, 2, 3));
    platform->transform().SetParent(&parent->transform(), false);
    // Both positions are read after the parenting, as the world position now includes the parent's
    // offset and scale. Were the amount applied in local units, an x offset of 0.4 would become
    // 1.6 in the world and break the bound below.
    const glm::vec3 local = platform->transform().localPosition();
    const glm::vec3 world = Pos();
    Shake(0.5f);
    for (int i = 0; i < 4; ++i) {
        Frame();
        glm::vec3 d = Pos() - world;
        EXPECT_LE(std::fabs(d.x), amount.x + 1e-4f);
        EXPECT_LE(std::fabs(d.y), amount.y + 1e-4f);
    }
    Frame();
    EXPECT_EQ(finisher->calls, 1);
    EXPECT_EQ(platform->transform().localPosition(), local);
}

TEST_F(ShakeTest, ZeroOrBadTimeEndsOnTheNextFrameWithoutMoving) {
    // The same finisher serves all three times, so its count is reset on each pass. The NaN in the
    // amount makes any applied offset visible, because a NaN position never compares equal to the
    // start.
    for (float t : {0.0f, -2.0f, NAN}) {
        SCOPED_TRACE(t);
        finisher->calls = 0;
        Tween::ShakePosition(*platform, t, glm::vec3(NAN, 1, 1), quake->ref(), "FinishEarthquake");
        Frame();
        EXPECT_EQ(Pos(), start);
        EXPECT_EQ(finisher->calls, 1);
    }
}

}  // namespace
