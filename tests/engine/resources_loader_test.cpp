// Named resources over the built assets: materials by path, pictures by name, misses give null.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

#include <memory>

using namespace engine;

namespace {

// Each test starts with the asset root pointed at the built assets and with log output kept off
// stderr. TearDown restores only the stderr switch, so the root stays set after a test.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        Resources::SetRoot(TILT_ASSET_DIR);
    }
    void TearDown() override { Debug::SetStderrEnabled(true); }
};

TEST_F(ResourcesTest, EveryBallAndPlatformLookLoadsWithItsTexture) {
    for (const char* path : {"Ball_Materials/grey_material", "Ball_Materials/blue_material",
                             "Ball_Materials/yellow_material", "Ball_Materials/billiard_ball_material",
                             "Ball_Materials/red", "Ball_Materials/black_white_material",
                             "Ball_Materials/green_material", "Ball_Materials/new_billiard", "Ball_Materials/rainbow",
                             "Ball_Materials/crate", "Ball_Materials/basketball", "Ball_Materials/black",
                             "Platform_Materials/grey_material", "Platform_Materials/red_material",
                             "Platform_Materials/black_white", "Platform_Materials/pink_dots_material",
                             "Platform_Materials/stripe", "Platform_Materials/colorful"}) {
        auto m = Resources::LoadMaterial(path);
        // A null material has to end the test here, because the next lines read through the
        // pointer.
        ASSERT_NE(m, nullptr) << path;
        EXPECT_NE(m->texture, nullptr) << path;
        EXPECT_EQ(m->name, path);
    }
}

TEST_F(ResourcesTest, UnknownOrEscapingNamesGiveNothing) {
    // Besides a plain miss, the list covers an empty path, a climb out of the root, an absolute
    // path and a climb hidden behind a real folder. The last entry names a look that loads with a
    // forward slash, so a null result shows that a backslash is not accepted in its place.
    for (const char* path : {"Ball_Materials/no_such_ball", "", "../CMakeCache", "/etc/passwd",
                             "Ball_Materials/../../CMakeCache", "Ball_Materials\\grey_material"})
        EXPECT_EQ(Resources::LoadMaterial(path), nullptr) << path;
    LogCapture log;
    EXPECT_EQ(Resources::LoadSprite("no_such_picture"), nullptr);
    EXPECT_TRUE(log.Contains("Sprite 'no_such_picture' not found"));
}

TEST_F(ResourcesTest, PicturesAreFoundByNameWithOrWithoutExtension) {
    auto a = Resources::LoadSprite("icon");
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->width, 0);
    EXPECT_NE(Resources::LoadSprite("icons/pause.png"), nullptr);
}

TEST_F(ResourcesTest, PicturesNothingHoldsAreLetGoAndComeBackWhenNeeded) {
    // A scene changed: what the new one holds keeps its pixels, what only the cache holds lets
    // go of them (and of its GPU copy), a material's texture too, and decodes again when drawn.
    std::shared_ptr<Texture> held = Resources::LoadSprite("icons/play");
    // The returned shared pointer dies at the end of this statement, so a weak pointer that is
    // still alive later proves that the cache itself holds the picture.
    std::weak_ptr<Texture> loose = Resources::LoadSprite("icons/pause");
    auto material = Resources::LoadMaterial("Ball_Materials/crate");
    std::weak_ptr<Texture> looseLook = material->texture;
    material.reset();
    // All three are decoded first so that there are pixels to let go of. The list holds its own
    // shared copies, but they end with the loop, before the release below looks for unused
    // pictures.
    for (const auto& t : {held, loose.lock(), looseLook.lock()}) ASSERT_TRUE(t && t->Decode());
    Resources::ReleaseUnusedPictures();
    EXPECT_FALSE(held->pixels.empty());
    ASSERT_FALSE(loose.expired());  // still cached, by the same name
    EXPECT_TRUE(loose.lock()->pixels.empty());
    EXPECT_TRUE(looseLook.lock()->pixels.empty());
    // This compares addresses: the same object is handed out again, not a second copy.
    EXPECT_EQ(Resources::LoadSprite("icons/pause"), loose.lock());
    EXPECT_TRUE(loose.lock()->Decode());
}

TEST_F(ResourcesTest, MaterialTextParsesItsKeysAndIgnoresJunk) {
    // The colour line gives three numbers, so alpha takes its default of 1. The comment line and
    // the line with an unknown key are skipped without spoiling the keys around them.
    auto m = Resources::ParseMaterial("# a look\ncolor 0.5 0.25 1\nshininess 8\nunlit 1\nbogus line here\n", "x");
    EXPECT_FLOAT_EQ(m->color.g, 0.25f);
    EXPECT_FLOAT_EQ(m->color.a, 1.0f);
    EXPECT_FLOAT_EQ(m->shininess, 8.0f);
    EXPECT_TRUE(m->unlit);
}

}  // namespace
