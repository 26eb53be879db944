// A phone's notch, rounded corners and home bar: every button, label and picture of every scene
// (shown or not yet shown) lies inside the screen's safe area, while the backgrounds still fill
// the whole screen, and a tap on a button's centre still reaches it.
#include "GameSceneFixture.h"

#include <cmath>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameConstants.h"
#include "game/services/LeaderboardOverlay.h"

using namespace engine;
using namespace game;

namespace {

struct ScreenCase {
    const char* what;
    int width, height;
    ScreenInsets insets;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.what; }

// Pixels of the phones the game is played on, and a desktop window with test insets.
const ScreenCase kScreens[] = {
    {"6.1-inch phone with a notch, at 3x", 1170, 2532, {0, 141, 0, 102}},
    {"the same phone as CSS pixels", 390, 844, {0, 47, 0, 34}},
    {"desktop window with insets on every side", 540, 960, {40, 60, 30, 50}},
    {"short wide window with a deep top inset", 900, 1000, {0, 180, 0, 0}},
    {"insets on one side only, a quarter of the screen deep", 1080, 1920, {0, 480, 0, 0}},
    {"no insets", 1080, 1920, {0, 0, 0, 0}},
};

class SafeAreaTest : public GameSceneTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Screen::width = GetParam().width;
        Screen::height = GetParam().height;
        Screen::safeAreaInsets = GetParam().insets;
    }
    void TearDown() override {
        GameSceneTest::TearDown();
        Screen::width = 540;
        Screen::height = 960;
        Screen::safeAreaInsets = {};
    }

    Rect Safe() const {
        const ScreenCase& c = GetParam();
        return {c.insets.left, c.insets.top, c.width - c.insets.left - c.insets.right,
                c.height - c.insets.top - c.insets.bottom};
    }

    static Canvas* CanvasOf(GameObject* o) {
        for (Transform* t = &o->transform(); t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
        return nullptr;
    }

    // Every graphic of the scene, whether its panel is showing now or not: the interface must
    // be inside the safe area; a background is a layer the size of the screen (BackgroundsStillFillTheScreen
    // checks the pictures reach the edges).
    void ExpectInterfaceInsideSafeArea(const std::string& where) {
        const Rect safe = Safe();
        const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
        int checked = 0;
        for (auto& o : scene->objects()) {
            auto* g = o->GetComponent<Graphic>();
            auto* rt = o->GetComponent<RectTransform>();
            Canvas* canvas = CanvasOf(o.get());
            if (!g || !rt || !canvas) continue;
            const Rect r = rt->ScreenRect();
            const bool covers = r.w >= w - 0.5f && r.h >= h - 0.5f;  // a full-screen layer
            if (canvas->behindScene || covers) continue;
            ++checked;
            EXPECT_TRUE(r.x >= safe.x - 0.5f && r.y >= safe.y - 0.5f && r.x + r.w <= safe.x + safe.w + 0.5f &&
                        r.y + r.h <= safe.y + safe.h + 0.5f)
                << where << ": '" << o->name << "' at " << r.x << "," << r.y << " " << r.w << "x" << r.h
                << " is outside the safe area " << safe.x << "," << safe.y << " " << safe.w << "x" << safe.h;
        }
        EXPECT_GT(checked, 10) << where;
    }
};

TEST_P(SafeAreaTest, EveryWidgetOfEverySceneIsInsideTheSafeArea) {
    Load();
    Frames(2);
    ExpectInterfaceInsideSafeArea("Game");
    LeaderboardView view;
    view.board = "best";
    // As many rows as the leaderboard screen lists by default, and the player's own place below them.
    for (int i = 1; i <= 5; ++i) view.top.push_back({i, "Player " + std::to_string(i), 10000 - i * 100, false});
    view.own = LeaderboardEntry{57, "Me", 120, true};
    view.checking = 400;  // and a game of the player's still being checked
    LeaderboardOverlay::Show(*scene, {{"BEST", "BestScoreBoard", view}, {"TOTAL", "TotalScoreBoard", view}});
    ExpectInterfaceInsideSafeArea("Game with the leaderboards open");

    scene = &SceneManager::LoadNow(GameConstants::GAME_OVER_SCENE);
    Frames(2);
    ExpectInterfaceInsideSafeArea("GameOver");
    scene = &SceneManager::LoadNow(GameConstants::SHOP_SCENE);
    Frames(2);
    ExpectInterfaceInsideSafeArea("ShopScene");
}

// The backgrounds run under the cut-outs to the screen's edges.
TEST_P(SafeAreaTest, BackgroundsStillFillTheScreen) {
    for (const std::string& name : {GameConstants::GAME_SCENE, GameConstants::GAME_OVER_SCENE, GameConstants::SHOP_SCENE}) {
        scene = &SceneManager::LoadNow(name);
        Frames(2);
        GameObject* back = scene->Find("Background");
        if (name == GameConstants::GAME_SCENE) back = scene->Find("LevelGradient");
        ASSERT_NE(back, nullptr) << name;
        const Rect r = back->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_LE(r.x, 0.5f) << name;
        EXPECT_LE(r.y, 0.5f) << name;
        EXPECT_GE(r.x + r.w, Screen::width - 0.5f) << name;
        EXPECT_GE(r.y + r.h, Screen::height - 0.5f) << name;
    }
}

// The shop's card runs down to the foot of the safe area on every screen shape (no band of bare
// backdrop under it on a tall phone), and the ring round the selected look in the last row stays
// clear of the confirm button and of the hint above it.
TEST_P(SafeAreaTest, TheShopCardFillsTheHeightAndTheSelectionClearsTheButtons) {
    scene = &SceneManager::LoadNow(GameConstants::SHOP_SCENE);
    Frames(2);
    const Rect safe = Safe();
    const float scale = std::min(safe.w / 540.0f, safe.h / 960.0f);
    const Rect card = scene->Find("ShopCard")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_GE(card.y + card.h, safe.y + safe.h - 40.0f * scale);
    EXPECT_LE(card.y + card.h, safe.y + safe.h + 0.5f);
    struct Page {
        const char* look;
        const char* frame;
        const char* confirm;
        const char* above;  // the label between the looks and the button, if the page has one
    };
    for (const Page& p : {Page{"BallButton10", "BallSelectionFrame", "BallConfirmButton", nullptr},
                          Page{"PlatformButton5", "PlatformSelectionFrame", "PlatformConfirmButton", "PlatformHintText"}}) {
        if (std::string(p.look) == "PlatformButton5") Tap("RightButton");
        Tap(p.look);
        Frames(1);
        GameObject* frame = scene->Find(p.frame);
        ASSERT_NE(frame, nullptr) << p.frame << " shows once a look is selected";
        const Rect ring = frame->GetComponent<RectTransform>()->ScreenRect();
        const Rect look = scene->Find(p.look)->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_NEAR(ring.center().x, look.center().x, 0.5f);
        EXPECT_NEAR(ring.center().y, look.center().y, 0.5f);
        const float foot = ring.y + ring.h;
        EXPECT_LT(foot, scene->Find(p.confirm)->GetComponent<RectTransform>()->ScreenRect().y) << p.look;
        if (p.above) {
            EXPECT_LT(foot, scene->Find(p.above)->GetComponent<RectTransform>()->ScreenRect().y) << p.look;
        }
    }
}

// Taps land on the moved buttons: through the menu into play, and pause.
TEST_P(SafeAreaTest, TapsReachTheButtonsWhereTheyNowAre) {
    Load();
    Frames(2);
    Tap("TapToPlayButton");
    Frames(30);
    EXPECT_TRUE(Active("GamePanel"));
    EXPECT_FALSE(Active("MainMenuPanel"));
    Tap("PauseButton");
    EXPECT_EQ(Time::timeScale, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, SafeAreaTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             std::string n;
                             for (const char* c = info.param.what; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

}  // namespace
