// The shop's look pictures as built: one normal and one chosen picture per look, the look drawn
// from its own material, and the chosen one plainly marked.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/shop/ShopCatalog.h"

using namespace engine;
using namespace game;

namespace {

class ShopPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(TILT_ASSET_DIR); }
};

std::vector<const ShopLook*> AllLooks() {
    std::vector<const ShopLook*> all;
    for (const ShopLook& look : BallLooks()) all.push_back(&look);
    for (const ShopLook& look : PlatformLooks()) all.push_back(&look);
    return all;
}

TEST_F(ShopPicturesTest, EveryLookHasANormalAndAChosenPicture) {
    for (const ShopLook* entry : AllLooks()) {
        const ShopLook& look = *entry;
        SCOPED_TRACE(look.picture);
        auto normal = Resources::LoadSprite(ShopPictureName(look));
        auto chosen = Resources::LoadSprite(ShopChosenPictureName(look));
        ASSERT_TRUE(normal && chosen);
        ASSERT_EQ(normal->width, 256);
        ASSERT_EQ(normal->height, 256);
        // Transparent corners, the look itself opaque in the middle.
        EXPECT_LT(normal->Texel(2, 2).a, 0.05f);
        EXPECT_GT(normal->Texel(128, 110).a, 0.99f);
        // The chosen picture carries the gold ring (left edge, middle height) and the green tick.
        glm::vec4 ring = chosen->Texel(10, 128);
        EXPECT_GT(ring.a, 0.9f);
        EXPECT_GT(ring.r, 0.9f);
        EXPECT_LT(ring.b, 0.3f);
        EXPECT_LT(normal->Texel(10, 128).a, 0.5f);
        glm::vec4 tick = chosen->Texel(190, 214);
        EXPECT_GT(tick.g, tick.r + 0.3f);
        // The look in the middle is the same in both (over a small patch: each picture has a
        // palette of its own, and its dithering differs pixel by pixel).
        glm::vec4 a(0.0f), b(0.0f);
        for (int y = 96; y < 105; ++y)
            for (int x = 124; x < 133; ++x) {
                a += normal->Texel(x, y) / 81.0f;
                b += chosen->Texel(x, y) / 81.0f;
            }
        EXPECT_NEAR(a.r, b.r, 0.02f);
        EXPECT_NEAR(a.g, b.g, 0.02f);
        EXPECT_NEAR(a.b, b.b, 0.02f);
    }
}

// The coloured looks show their own material's colour where the ball faces the viewer.
TEST_F(ShopPicturesTest, BallPicturesWearTheirOwnMaterial) {
    struct Case {
        const char* picture;
        int strongest;  // 0 red, 1 green, 2 blue
    };
    const Case cases[] = {{"ball_blue", 2}, {"ball_green", 1}, {"ball_basketball", 0},
                          {"ball_second_billiard", 0}, {"ball_force_field", 0}, {"ball_yellow", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        auto pic = Resources::LoadSprite(std::string("shop/") + c.picture);
        ASSERT_TRUE(pic);
        glm::vec4 sum(0.0f);
        for (int y = 92; y < 132; ++y)
            for (int x = 108; x < 148; ++x) sum += pic->Texel(x, y);
        for (int ch = 0; ch < 3; ++ch)
            if (ch != c.strongest) {
                EXPECT_GT(sum[c.strongest], sum[ch]);
            }
    }
    // The lit side is brighter than the shaded side (the game's light comes from the upper left).
    auto grey = Resources::LoadSprite("shop/ball_grey");
    ASSERT_TRUE(grey);
    EXPECT_GT(grey->Texel(90, 80).r, grey->Texel(170, 170).r + 0.1f);
}

}  // namespace
