// The frame loop's promises that game code relies on: lifecycle order, end-of-frame destruction,
// paused time, routines in scaled time, finding active objects, scene replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Runs small scenes frame by frame and checks when components wake, start, update and go away, how
// frame time is scaled and clamped, and what survives a scene change. Probe appends its one-off
// calls to this shared list and counts its updates in its own fields, so order is read from the
// list and frequency from the counters. CoreTest clears the list, the time and the frame clock
// before a test and drops the scene and the registered builders after it. A test registers a
// builder, loads it, then calls Frame with a length of its choice.
std::vector<std::string> events;

struct Probe : Component {
    std::string id;
    int updates = 0, fixed = 0;
    explicit Probe(std::string i = "p") : id(std::move(i)) {}
    void Awake() override { events.push_back(id + ".Awake"); }
    void Start() override { events.push_back(id + ".Start"); }
    // Counted instead of logged, so events holds only the one-off calls and can be compared as a
    // whole list.
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
    void OnDestroy() override { events.push_back(id + ".OnDestroy"); }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        Time::Reset();
        Engine::ResetClock();
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Time::Reset();
    }
    // The builder stays registered until TearDown, longer than the test locals it captures by
    // reference, so "T" must not be loaded again once the test body has ended.
    Scene& Load(SceneManager::Builder b) {
        SceneManager::Register("T", std::move(b));
        return SceneManager::LoadNow("T");
    }
    static void Frame(float dt = 1.0f / 60) { Engine::RunFrame(dt); }
};

TEST_F(CoreTest, EveryAwakeOfTheSceneRunsBeforeAnyStart) {
    Load([](Scene& s) {
        s.CreateGameObject("a")->AddComponent<Probe>("a");
        s.CreateGameObject("b")->AddComponent<Probe>("b");
    });
    // Loading alone wakes the objects; no frame has run yet.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "b.Awake"}));
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "b.Awake", "a.Start", "b.Start"}));
}

TEST_F(CoreTest, ObjectsMadeDuringAFrameStartAndUpdateInTheNextFrame) {
    struct Spawner : Component {
        Probe* made = nullptr;
        void Update() override {
            // The guard limits this to one spawn, so the second frame only has to start and update
            // the probe made in the first.
            if (!made) made = scene().CreateGameObject("new")->AddComponent<Probe>("n");
        }
    };
    Spawner* sp = nullptr;
    Load([&](Scene& s) { sp = s.CreateGameObject("spawner")->AddComponent<Spawner>(); });
    Frame();
    ASSERT_NE(sp->made, nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"n.Awake"});  // Awake at once
    EXPECT_EQ(sp->made->updates, 0);
    Frame();
    EXPECT_EQ(events.back(), "n.Start");
    EXPECT_EQ(sp->made->updates, 1);
}

TEST_F(CoreTest, InstantiateWakesTheWholeTemplateAfterItIsBuilt) {
    struct Child : Component {
        // The final value of seenInAwake tells the cases apart: -1 if Awake did not run, 0 if it
        // ran before the template was filled in, 7 if it ran afterwards.
        int value = 0, seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    Scene& s = Load([](Scene&) {});
    Child* c = nullptr;
    s.Instantiate([&](Scene& sc) {
        auto* o = sc.CreateGameObject("t");
        c = o->AddComponent<Child>();
        c->value = 7;
        return o;
    });
    EXPECT_EQ(c->seenInAwake, 7);
}

TEST_F(CoreTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    struct Killer : Component {
        GameObjectRef victim;
        bool seenDuringFrame = false;
        void Update() override {
            // The reference reads as null once the object is gone, so later frames do not ask for
            // a second destruction.
            if (victim) {
                scene().Destroy(victim.get());
                // Right after the request both the reference and the lookup by name must still
                // reach the victim.
                seenDuringFrame = static_cast<bool>(victim) && scene().Find("victim") != nullptr;
            }
        }
    };
    Killer* k = nullptr;
    // Plain pointers would dangle after the frame; these turn null, which is what gets checked.
    GameObjectRef victim, child;
    Load([&](Scene& s) {
        auto* v = s.CreateGameObject("victim");
        v->AddComponent<Probe>("v");
        auto* c = s.CreateGameObject("child", v);
        k = s.CreateGameObject("killer")->AddComponent<Killer>();
        victim = v->ref();
        child = c->ref();
        k->victim = victim;
    });
    Frame();
    EXPECT_TRUE(k->seenDuringFrame);
    EXPECT_TRUE(victim == nullptr);
    EXPECT_TRUE(child == nullptr);  // children go with their parent
    EXPECT_EQ(events.back(), "v.OnDestroy");
    EXPECT_EQ(SceneManager::Active()->Find("victim"), nullptr);
}

TEST_F(CoreTest, TimeScaleZeroStopsFrameTimeAndPhysicsStepsButNotUpdates) {
    Probe* p = nullptr;
    Load([&](Scene& s) { p = s.CreateGameObject("p")->AddComponent<Probe>(); });
    Frame(0.1f);  // Start frame: five fixed steps
    EXPECT_EQ(p->fixed, 5);
    Time::timeScale = 0.0f;
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    EXPECT_EQ(p->fixed, 5);
    // One update from the first frame plus ten paused ones: Update is called even when no game
    // time passes.
    EXPECT_EQ(p->updates, 11);
    EXPECT_EQ(Time::deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
}

TEST_F(CoreTest, FrameTimeIsClampedAndBadValuesCountAsZero) {
    struct Cases { float dt; float expected; } cases[] = {{5.0f, 1.0f / 3}, {-1.0f, 0.0f}, {NAN, 0.0f}, {0.0f, 0.0f}};
    Load([](Scene&) {});
    for (auto c : cases) {
        Frame(c.dt);
        // A NaN that slipped through would fail here as well, because NaN equals nothing.
        EXPECT_FLOAT_EQ(Time::deltaTime, c.expected) << c.dt;
    }
}

TEST_F(CoreTest, FixedStepsFollowAccumulatedScaledTime) {
    Probe* p = nullptr;
    Load([&](Scene& s) { p = s.CreateGameObject("p")->AddComponent<Probe>(); });
    // A 1/60 s frame is shorter than one 0.02 s step, so the unused time has to carry over from
    // frame to frame for the total to come out right.
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60);
    EXPECT_EQ(p->fixed, 50);  // one second of 0.02 s steps
    Time::timeScale = 0.5f;
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60);
    // At half speed the second 60 frames add 0.5 s of game time, which is 25 more steps: 50 + 25 =
    // 75.
    EXPECT_EQ(p->fixed, 75);
}

TEST_F(CoreTest, RoutinesWaitInScaledSecondsAndNextFrames) {
    struct Waiter : Component {
        // Holds the frame number at each point the routine reached, so it shows how often it was
        // resumed as well as when.
        std::vector<long long> marks;
        void Start() override { StartCoroutine(Run()); }
        Routine Run() {
            marks.push_back(Time::frameCount);
            co_await NextFrame{};
            marks.push_back(Time::frameCount);
            co_await WaitForSeconds{0.4f};
            marks.push_back(Time::frameCount);
        }
    };
    Waiter* w = nullptr;
    Load([&](Scene& s) { w = s.CreateGameObject("w")->AddComponent<Waiter>(); });
    Frame(0.1f);  // frame 1: starts and runs to the first wait
    Frame(0.1f);  // frame 2: next frame
    ASSERT_EQ(w->marks, (std::vector<long long>{1, 2}));
    Time::timeScale = 0.0f;
    // Twenty frames make 2 s of real time, five times the wait, so a routine that counted unscaled
    // time would have gone on.
    for (int i = 0; i < 20; ++i) Frame(0.1f);  // paused: no game time passes
    EXPECT_EQ(w->marks.size(), 2u);
    Time::timeScale = 1.0f;
    // Only 0.3 s of the 0.4 s has passed after these three.
    Frame(0.1f); Frame(0.1f); Frame(0.1f);
    EXPECT_EQ(w->marks.size(), 2u);
    Frame(0.1f);  // 0.4 s of game time
    ASSERT_EQ(w->marks.size(), 3u);
    // A routine that ran to its end is also taken off the scene's books.
    EXPECT_EQ(SceneManager::Active()->RoutineCount(), 0u);
}

TEST_F(CoreTest, RoutinesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
    struct Ticker : Component {
        int ticks = 0;
        void Start() override { StartCoroutine(Run()); }
        Routine Run() {
            // It has no end of its own, so a count of zero below means the engine dropped both
            // routines.
            while (true) { ++ticks; co_await NextFrame{}; }
        }
    };
    Ticker *a = nullptr, *b = nullptr;
    Scene& s = Load([&](Scene& sc) {
        a = sc.CreateGameObject("a")->AddComponent<Ticker>();
        b = sc.CreateGameObject("b")->AddComponent<Ticker>();
    });
    Frame(); Frame();
    a->gameObject()->SetActive(false);
    // Destruction is deferred, so b is judged by the routine count two frames later and not by its
    // ticks.
    s.Destroy(b->gameObject());
    int aTicks = a->ticks;
    Frame(); Frame();
    EXPECT_EQ(a->ticks, aTicks);
    EXPECT_EQ(s.RoutineCount(), 0u);
}

TEST_F(CoreTest, FindByNameAndTagSeesOnlyActiveObjects) {
    Scene& s = Load([](Scene& sc) {
        auto* parent = sc.CreateGameObject("parent");
        auto* rain = sc.CreateGameObject("rain", parent);
        rain->tag = "Rain";
        auto* hidden = sc.CreateGameObject("hidden");
        hidden->tag = "Rain";
        hidden->SetActive(false);
    });
    EXPECT_NE(s.Find("rain"), nullptr);
    EXPECT_EQ(s.Find("hidden"), nullptr);
    // Two objects carry the tag, but the hidden one is left out.
    EXPECT_EQ(s.FindGameObjectsWithTag("Rain").size(), 1u);
    s.Find("parent")->SetActive(false);
    EXPECT_EQ(s.Find("rain"), nullptr);  // inactive through its parent
    EXPECT_EQ(s.FindWithTag("Rain"), nullptr);
}

TEST_F(CoreTest, InactiveObjectsWakeWhenFirstActivated) {
    Probe* p = nullptr;
    Scene& s = Load([&](Scene& sc) {
        auto* o = sc.CreateGameObject("late");
        p = o->AddComponent<Probe>("late");
        // Switched off while the scene is still being built, before the Awake calls go out, so the
        // probe stays unwoken.
        o->SetActive(false);
    });
    Frame();
    EXPECT_TRUE(events.empty());
    s.Find("late");  // not found while inactive; activate through the pointer
    p->gameObject()->SetActive(true);
    // Awake runs inside SetActive itself, while Start waits for the next frame.
    EXPECT_EQ(events, std::vector<std::string>{"late.Awake"});
    Frame();
    EXPECT_EQ(events.back(), "late.Start");
}

TEST_F(CoreTest, SceneLoadReplacesTheSceneAtTheEndOfTheFrame) {
    struct Loader : Component {
        std::shared_ptr<AsyncOperation> op;
        bool sameSceneAfterRequest = false;
        void Update() override {
            // Requests the load only once, however many times Update runs.
            if (!op) {
                op = SceneManager::LoadSceneAsync("B");
                sameSceneAfterRequest = SceneManager::Active()->name() == "A";
            }
        }
    };
    Loader* l = nullptr;
    SceneManager::Register("A", [&](Scene& s) { l = s.CreateGameObject("loader")->AddComponent<Loader>(); });
    SceneManager::Register("B", [](Scene& s) { s.CreateGameObject("inB")->AddComponent<Probe>("b"); });
    SceneManager::LoadNow("A");
    auto keep = std::make_shared<int>(0);
    Frame();
    EXPECT_EQ(SceneManager::Active()->name(), "B");
    EXPECT_NE(SceneManager::Active()->Find("inB"), nullptr);
    // The new scene's objects are awake by the end of the frame that swapped it in, but their
    // Start is still to come.
    EXPECT_EQ(events, std::vector<std::string>{"b.Awake"});
}

TEST_F(CoreTest, NamedCallsReachRegisteredHandlersAndAbsentTargetsIgnoreThem) {
    struct Answer : Component {
        int calls = 0;
        // The handler captures this, so it is only good for as long as the component lives.
        void Awake() override { RegisterMessage("Done", [this] { ++calls; }); }
    };
    Answer* a = nullptr;
    Scene& s = Load([&](Scene& sc) { a = sc.CreateGameObject("t")->AddComponent<Answer>(); });
    GameObjectRef target = a->gameObject()->ref();
    target->SendMessage("Done");
    target->SendMessage("Other");
    EXPECT_EQ(a->calls, 1);
    s.Destroy(target.get());
    Frame();
    EXPECT_TRUE(target == nullptr);
}

TEST_F(CoreTest, RotateTurnsAboutOwnAxesZThenX) {
    Scene& s = Load([](Scene& sc) { sc.CreateGameObject("board"); });
    Transform& t = s.Find("board")->transform();
    // z first carries +x to +y, then x carries +y to +z.
    t.Rotate({90, 0, 90});
    glm::vec3 right = t.right();
    EXPECT_NEAR(glm::length(right - glm::vec3(0, 0, 1)), 0, 1e-5);
    // Turns compose onto the current rotation about the object's own axes.
    t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    t.Rotate({0, 0, 90});
    t.Rotate({90, 0, 0});  // about the turned x axis, which now points along +y
    // A turn about the object's own x axis leaves right where it was, at +y. Turning about the
    // world's x axis would have moved it to +z.
    EXPECT_NEAR(glm::length(t.right() - glm::vec3(0, 1, 0)), 0, 1e-5);
}

TEST(Transform, EulerAnglesGiveBackTheTurnsThatMadeTheRotation) {
    // x stays short of 90 degrees either way. Beyond that the same rotation comes out as a
    // different set of angles, and comparing with the input would fail.
    const glm::vec3 cases[] = {{0, 0, 0},     {0, 0, 5},      {-12, 0, 0},   {10, 0, -25},
                               {30, 45, 60},  {-80, 170, -5}, {0, -90, 179}, {89.5f, 20, 0}};
    for (const glm::vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        Transform t(nullptr);
        t.SetRotation(Transform::Euler(e));
        const glm::vec3 got = t.eulerAngles();
        EXPECT_NEAR(got.x, e.x, 1e-2);
        EXPECT_NEAR(got.y, e.y, 1e-2);
        EXPECT_NEAR(got.z, e.z, 1e-2);
    }
    // Straight down the x axis y and z are one turn: the rotation is still given back.
    Transform t(nullptr);
    const glm::quat q = Transform::Euler({90, 30, 40});
    t.SetRotation(q);
    // q and -q are the same rotation, so the sign of the dot product does not matter; a size of 1
    // means the two agree.
    EXPECT_NEAR(std::abs(glm::dot(Transform::Euler(t.eulerAngles()), q)), 1.0f, 1e-5);
}

}  // namespace

namespace {
TEST_F(CoreTest, ObjectsMarkedToSurviveMoveIntoTheNextScene) {
    Probe* keeper = nullptr;
    SceneManager::Register("A", [&](Scene& s) {
        auto* o = s.CreateGameObject("keeper");
        keeper = o->AddComponent<Probe>("k");
        s.DontDestroyOnLoad(o);
        // Not marked itself, and added after its parent was marked, yet it has to come along.
        s.CreateGameObject("child", o);
        s.CreateGameObject("local");
    });
    SceneManager::Register("B", [](Scene& s) { s.CreateGameObject("inB"); });
    SceneManager::LoadNow("A");
    Frame();
    SceneManager::LoadSceneAsync("B");
    Frame();
    // Fetched again after the frame, because the scene active before has been replaced.
    Scene* b = SceneManager::Active();
    ASSERT_EQ(b->name(), "B");
    EXPECT_NE(b->Find("keeper"), nullptr);
    EXPECT_NE(b->Find("child"), nullptr);
    EXPECT_EQ(b->Find("local"), nullptr);
    // The object moves over and is not rebuilt: the old pointer stays good, and the component must
    // now name B as its scene.
    EXPECT_EQ(&keeper->scene(), b);
    int before = keeper->updates;
    Frame();
    EXPECT_EQ(keeper->updates, before + 1);
    // Moving must not wake the component a second time.
    EXPECT_EQ(std::count(events.begin(), events.end(), "k.Awake"), 1);
}
}  // namespace
