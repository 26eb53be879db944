// The level gradient over the background picture and the progress bar's colours and value,
// on the real "Game" scene.
#include <string>

#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/BackgroundController.h"
#include "game/environment/LevelDeterminer.h"
#include "tests/game/GameSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// The pointers below belong to the loaded scene: LoadAtTotal fills them, and they must not be used
// once that scene is unloaded.
class BackgroundTest : public GameSceneTest {
protected:
    BackgroundController* bc = nullptr;
    Image* gradient = nullptr;
    Image* fill = nullptr;
    Image* barBack = nullptr;
    Slider* bar = nullptr;

    // The total has to be in the store before the scene loads, and one frame runs before the
    // lookups so that the colours and the bar are already worked out. The assertion at the end
    // leaves only this helper, not the test that called it.
    void LoadAtTotal(int total) {
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, total);
        Load();
        Frames(1);
        bc = Get<BackgroundController>("BackgroundController");
        gradient = Get<Image>("LevelGradient");
        fill = Get<Image>("LevelProgressFill");
        barBack = Get<Image>("LevelProgressBackground");
        bar = Get<Slider>("LevelProgressBar");
        ASSERT_TRUE(bc && gradient && fill && barBack && bar);
    }
    // The score of the current run counts on top of the stored total: with 3000 stored, a score of
    // 990 makes 3990, which is level 3 with the bar at 0.99.
    void SetScore(int s) { Get<ScoringSystem>("ScoringSystem")->score = s; }
    // The gradient's corners as written to the texture (row 0 is the top).
    BackgroundController::Colors Corners() const {
        // The order is bottom left, bottom right, top left, top right, the same as in the
        // GameConstants sets, so index 2 is the top left colour that the bar's fill is matched
        // against.
        const Texture& t = *bc->texture;
        return {t.Texel(0, 1), t.Texel(1, 1), t.Texel(0, 0), t.Texel(1, 0)};
    }
};

::testing::AssertionResult Near(glm::vec4 a, glm::vec4 b, float tol = 1.0f / 255.0f + 1e-6f) {
    // The default tolerance is one step of an 8-bit channel plus a little for float rounding, as
    // colours read back from the texture need.
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tol)
            return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                                 << ") vs (" << b.r << ", " << b.g << ", " << b.b << ", " << b.a << ")";
    return ::testing::AssertionSuccess();
}

struct LevelCase {
    int level;
    glm::vec4 fill;
};

TEST_F(BackgroundTest, FixedLevelsShowTheirSetAndTheComplementaryBar) {
    const LevelCase cases[] = {
        {0, {1.0f, 0.5f, 0.0f, 1.0f}},          // light blue under dark blue
        {7, {0.125f, 0.125f, 0.125f, 1.0f}},    // near-white under light grey
        {19, {0.0f, 0.4f, 0.0f, 1.0f}},         // the last fixed set: dark pink at the top left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // SetUp runs once for the whole loop, so each case empties the store itself.
        PlayerPrefs::Close();
        // Level 7, for example, stores 7250: seven full thousands give the level and the remaining
        // 250 put the bar at 0.25.
        LoadAtTotal(c.level * 1000 + 250);
        const auto& want = GameConstants::BACKGROUND_COLORS[static_cast<size_t>(c.level)];
        const auto got = Corners();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(got[i], want[i])) << "corner " << i;
        EXPECT_TRUE(Near(fill->color, c.fill, 1e-6f));
        EXPECT_GE(BackgroundController::Contrast(fill->color, barBack->color), 3.0f) << "the fill must stand out";
        EXPECT_GT(barBack->color.a, 0.9f);
        EXPECT_NEAR(bar->value(), 0.25f, 1e-6f);
        // From here the fixture's pointers are stale until the next LoadAtTotal looks them up
        // again.
        SceneManager::Unload();
    }
}

TEST_F(BackgroundTest, GradientIsATwoByTwoClampedBilinearTextureOverThePicture) {
    LoadAtTotal(0);
    const Texture& t = *bc->texture;
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.wrap, TextureWrap::Clamp);
    EXPECT_EQ(t.filter, TextureFilter::Bilinear);
    // The same object, not an equal one: what Corners reads is the texture the image shows.
    EXPECT_EQ(gradient->sprite.get(), &t);
    EXPECT_EQ(glm::vec3(gradient->color), glm::vec3(1.0f)) << "untinted";
    EXPECT_GT(gradient->color.a, 0.0f);
    EXPECT_LT(gradient->color.a, 1.0f) << "the picture beneath must show through";
    // "Background" keeps the season picture; the gradient lies on its own image above it.
    Image* background = Get<Image>("Background");
    ASSERT_TRUE(background->sprite);
    EXPECT_NE(background->sprite.get(), &t);
    EXPECT_EQ(background->sprite->width, 540);
    EXPECT_EQ(background->sprite->height, 960);
}

TEST_F(BackgroundTest, FromLevelTwentyEachLevelDrawsTwoColoursAndTheirComplements) {
    // Level 20 is the first one past the fixed sets, which end at level 19.
    LoadAtTotal(20000);
    auto check = [&] {
        const auto c = Corners();
        for (int i = 0; i < 2; ++i) {
            // Each top corner is the complement of the one below it: 2 goes with 0 on the left, 3
            // with 1 on the right. Both sides are read back from the texture, so each may be a
            // step off, hence two steps.
            EXPECT_TRUE(Near(c[i + 2], BackgroundController::GetOppositeColor(c[i]), 2.0f / 255.0f)) << i;
            EXPECT_FLOAT_EQ(c[i].a, 1.0f);
            EXPECT_FLOAT_EQ(c[i + 2].a, 1.0f);
        }
        // The bar stands out from the gradient it is drawn on: the complement of its top-left colour.
        EXPECT_TRUE(Near(fill->color, BackgroundController::GetOppositeColor(c[2]), 1.0f / 255.0f));
        EXPECT_GE(BackgroundController::Contrast(fill->color, barBack->color), 3.0f);
        return c;
    };
    const auto first = check();
    Frames(3);
    const auto still = Corners();
    // Compared exactly, since a set drawn afresh in any of the three frames would show as a
    // change.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(still[i], first[i]) << "kept while the level stays";
    // 20000 stored and 1000 scored make 21000, just enough for level 21.
    SetScore(1000);
    Frames(1);
    EXPECT_EQ(bc->currentLevel, 21);
    const auto next = check();
    // The fixture's fixed seed makes the draws repeat from run to run, so this does not hang on
    // chance.
    EXPECT_NE(next[0], first[0]) << "a new level draws a new set";
}

TEST_F(BackgroundTest, CrossingALevelInPlayRecoloursWithinOneFrameAndTheBarStartsAgain) {
    LoadAtTotal(3000);
    SetScore(990);
    Frames(1);
    EXPECT_NEAR(bar->value(), 0.99f, 1e-5f);
    const glm::vec4 before = fill->color;
    // 3000 and 1010 make 4010: level 4, with 10 of its 1000 points done, so the bar drops from
    // 0.99 to 0.01.
    SetScore(1010);
    Frames(1);
    EXPECT_EQ(bc->currentLevel, 4);
    EXPECT_NEAR(bar->value(), 0.01f, 1e-5f);
    EXPECT_NEAR(fill->fillAmount, 0.01f, 1e-5f);
    // The constants count from one and currentLevel from zero, so level 4 shows the set named 5.
    const auto& want = GameConstants::BACKGROUND_LEVEL_5;
    const auto got = Corners();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(got[i], want[i])) << i;
    EXPECT_NE(fill->color, before);
    EXPECT_TRUE(Near(fill->color, BackgroundController::GetOppositeColor(want[2]), 1e-6f));
}

}  // namespace
