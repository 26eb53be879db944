// The scene's render list follows its drawing components as they become active, stop, are
// destroyed or are carried into the next scene.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderList.h"
#include "engine/render/SceneComponents.h"

namespace engine {
namespace {

// Builds small scenes through SceneManager and checks after each change whether the scene's
// RenderList holds a given component. The builder callbacks store raw component pointers in the
// test's locals, and Listed looks for those addresses among both the drawn items and the cameras.
// It never dereferences the pointer and answers false when the scene has no RenderList.
bool Listed(Scene& s, const Component* c) {
    const RenderList* list = s.FindSystem<RenderList>();
    if (!list) return false;
    const auto& items = list->items();
    const auto& cams = list->cameras();
    return std::any_of(items.begin(), items.end(), [c](const RenderList::Item& i) { return i.component == c; }) ||
           std::find(cams.begin(), cams.end(), c) != cams.end();
}

class RenderListTest : public ::testing::Test {
protected:
    void TearDown() override {
        SceneManager::Unload();
        // Scene A's builders capture the test body's locals by reference, and those are gone by
        // now, so no builder may stay registered for a later test to load.
        SceneManager::ClearRegistry();
    }
};

TEST_F(RenderListTest, JoinsWhenActiveLeavesWhenStoppedOrDestroyed) {
    MeshRenderer* mesh = nullptr;
    ParticleSystem* rain = nullptr;
    MeshRenderer* hidden = nullptr;
    GameObject* parent = nullptr;
    SceneManager::Register("A", [&](Scene& s) {
        parent = s.CreateGameObject("parent");
        mesh = s.CreateGameObject("mesh", parent)->AddComponent<MeshRenderer>();
        rain = s.CreateGameObject("rain")->AddComponent<ParticleSystem>();
        GameObject* off = s.CreateGameObject("off");
        hidden = off->AddComponent<MeshRenderer>();
        off->SetActive(false);
    });
    Scene& s = SceneManager::LoadNow("A");
    EXPECT_TRUE(Listed(s, mesh));
    EXPECT_TRUE(Listed(s, rain));
    EXPECT_FALSE(Listed(s, hidden)) << "an inactive object's renderer is not drawn";

    parent->SetActive(false);  // a parent stopping takes its children's renderers off
    EXPECT_FALSE(Listed(s, mesh));
    parent->SetActive(true);
    EXPECT_TRUE(Listed(s, mesh));
    hidden->gameObject()->SetActive(true);
    EXPECT_TRUE(Listed(s, hidden));

    // One added to a live object joins at once.
    auto* late = s.CreateGameObject("late")->AddComponent<SpriteRenderer>();
    EXPECT_TRUE(Listed(s, late));

    s.Destroy(rain->gameObject());
    Engine::RunFrame(1.0f / 60);
    // The component may already be freed here; only its address is compared.
    EXPECT_FALSE(Listed(s, rain));
    // The three left are mesh, hidden and late, so the destroyed one left no entry behind.
    EXPECT_EQ(s.FindSystem<RenderList>()->items().size(), 3u);
}

TEST_F(RenderListTest, ASurvivorIsDrawnInTheNextScene) {
    Camera* cam = nullptr;
    MeshRenderer* mesh = nullptr;
    SceneManager::Register("A", [&](Scene& s) {
        GameObject* keeper = s.CreateGameObject("keeper");
        cam = keeper->AddComponent<Camera>();
        mesh = s.CreateGameObject("mesh", keeper)->AddComponent<MeshRenderer>();
        s.DontDestroyOnLoad(keeper);
    });
    SceneManager::Register("B", [](Scene& s) { s.CreateGameObject("inB")->AddComponent<MeshRenderer>(); });
    SceneManager::LoadNow("A");
    Scene& b = SceneManager::LoadNow("B");
    EXPECT_TRUE(Listed(b, cam));
    // Only keeper was marked to survive; the mesh comes along as its child.
    EXPECT_TRUE(Listed(b, mesh));
    // Scene B makes no camera of its own, so the carried one has to become its main camera.
    EXPECT_EQ(Camera::main(b), cam);
}

}  // namespace
}  // namespace engine
