// The shop through the real game: from the menu into the shop, pick the basketball and the pink
// dots, confirm both, back to the menu, where the ball wears the basketball.
#include <gtest/gtest.h>

#include "RunGame.h"
#include "Required.h"
#include "engine/render/Texture.h"

namespace {

// Pixels of the basketball's orange in a screenshot.
int OrangePixels(const std::string& png) {
    auto t = engine::Texture::FromFile(png);
    if (!t) return -1;
    int n = 0;
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            glm::vec4 c = t->Texel(x, y);
            if (c.r > 0.45f && c.g > 0.12f && c.g < 0.6f * c.r && c.b < 0.35f * c.r) ++n;
        }
    return n;
}

struct Visit {
    TempFolder dir;
    GameRun run;
    std::string screenshot;
};

// Into the shop and back; `picks` are the script lines in between.
Visit ShopVisit(const std::string& name, const std::string& picks) {
    Visit v{TempDir(name)};
    const auto& dir = v.dir;
    v.screenshot = (dir / "menu.png").string();
    std::string script = "20 button ShopButton\n" + picks +
                         "130 button BackButton\n"
                         "210 screenshot " + v.screenshot + "\n"
                         "211 quit\n";
    auto path = WriteFile(dir / "script.txt", script);
    v.run = RunGame("--headless --frames 240 --seed 1 --dump-prefs --data-dir " + (dir / "data").string() +
                    " --input-script " + path);
    return v;
}

TEST(ShopChoice, TheChosenBallIsWornInTheMenuAndBothLooksAreStored) {
    Visit chosen = ShopVisit("choose",
                             "70 button BallButton9\n"
                             "80 button BallConfirmButton\n"
                             "90 button RightButton\n"
                             "100 button PlatformButton4\n"
                             "110 button PlatformConfirmButton\n");
    ASSERT_EQ(chosen.run.status, 0) << chosen.run.output;
    EXPECT_FALSE(chosen.run.Has("no active button")) << chosen.run.output;
    EXPECT_TRUE(chosen.run.Has("Unlocked item sprite name: shop/ball_basketball\n"));
    auto back = chosen.run.output.find("Go to main menu");
    ASSERT_NE(back, std::string::npos) << chosen.run.output;
    EXPECT_NE(chosen.run.output.find("Ball material: Ball_Materials/basketball", back), std::string::npos)
        << chosen.run.output;
    EXPECT_TRUE(chosen.run.Has("[pref] ballMaterial=Ball_Materials/basketball"));
    EXPECT_TRUE(chosen.run.Has("[pref] platformMaterial=Platform_Materials/pink_dots_material"));

    // The same visit without a pick: the grey ball, nothing stored.
    Visit plain = ShopVisit("plain", "");
    ASSERT_EQ(plain.run.status, 0) << plain.run.output;
    EXPECT_TRUE(plain.run.Has("Go to main menu"));
    EXPECT_FALSE(plain.run.Has("[pref] ballMaterial="));

    int withBall = OrangePixels(chosen.screenshot);
    int without = OrangePixels(plain.screenshot);
    if (withBall < 0 || without < 0) SKIP_OR_FAIL_UNDER_CI("no screenshot (nothing drawn here)");
    EXPECT_GT(withBall - without, 1500) << withBall << " vs " << without;
}

}  // namespace
