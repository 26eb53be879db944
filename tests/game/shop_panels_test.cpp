// The shop as a player meets it: paging, picking and confirming ball and platform looks, the
// pictures that show the chosen look, the way back to the menu, and the chosen platform look in play.
#include "GameSceneFixture.h"

#include "engine/core/GameObject.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/shop/BallShopController.h"
#include "game/shop/PlatformShopController.h"
#include "game/shop/ShopCatalog.h"
#include "game/shop/ShopController.h"

using namespace engine;
using namespace game;

namespace {

class ShopTest : public GameSceneTest {
protected:
    void LoadShop() {
        scene = &SceneManager::LoadNow(GameConstants::SHOP_SCENE);
    }
    // The name of the picture on a look button.
    std::string Picture(const std::string& button) {
        Image* img = Get<Image>(button);
        return img && img->sprite ? img->sprite->name : "<none>";
    }
    // Which buttons show their chosen picture.
    std::vector<int> ChosenButtons(const std::string& prefix, int count) {
        std::vector<int> chosen;
        for (int i = 0; i < count; ++i)
            if (Picture(prefix + std::to_string(i)).ends_with("_chosen")) chosen.push_back(i);
        return chosen;
    }
    bool PageShown(const std::string& name) { return scene->Find(name) != nullptr; }
};

TEST_F(ShopTest, FirstVisitShowsTheGreyLooksChosenAndLogsEveryBallPicture) {
    LogCapture log;
    LoadShop();
    Frames(2);
    EXPECT_TRUE(PageShown("BallPanel"));
    EXPECT_FALSE(PageShown("PlatformPanel"));
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{0});
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back("Unlocked item sprite name: " + ShopPictureName(BallLooks()[static_cast<size_t>(i)]));
        EXPECT_EQ(Picture("BallButton" + std::to_string(i)),
                  i == 0 ? ShopChosenPictureName(BallLooks()[0]) : ShopPictureName(BallLooks()[static_cast<size_t>(i)]));
    }
    EXPECT_EQ(log.StartingWith("Unlocked item sprite name: "), expected);
    // Descriptions never show: both labels are off from the first frame.
    EXPECT_FALSE(Get<Text>("BallDescriptionText")->enabled);
    EXPECT_FALSE(Get<Text>("PlatformDescriptionText")->enabled);

    // The platform page logs its six bare picture names when it is first shown.
    log.Clear();
    Tap("RightButton");
    Frames(1);  // the page's first frame
    EXPECT_EQ(ChosenButtons("PlatformButton", 6), std::vector<int>{0});
    std::vector<std::string> platformLines;
    for (const auto& look : PlatformLooks()) platformLines.push_back(ShopPictureName(look));
    std::vector<std::string> logged;
    for (const auto& line : log.Lines())
        if (line.starts_with("shop/")) logged.push_back(line);
    EXPECT_EQ(logged, platformLines);
}

TEST_F(ShopTest, ArrowsWrapAroundBothWays) {
    LoadShop();
    Frames(1);
    auto* shop = Get<ShopController>("ShopController");
    Tap("RightButton");
    EXPECT_EQ(shop->activePanelIndex, 1);
    EXPECT_TRUE(PageShown("PlatformPanel"));
    EXPECT_FALSE(PageShown("BallPanel"));
    Tap("RightButton");
    EXPECT_EQ(shop->activePanelIndex, 0);
    EXPECT_TRUE(PageShown("BallPanel"));
    Tap("LeftButton");
    EXPECT_EQ(shop->activePanelIndex, 1);
    EXPECT_TRUE(PageShown("PlatformPanel"));
    Tap("LeftButton");
    EXPECT_EQ(shop->activePanelIndex, 0);
    EXPECT_FALSE(PageShown("PlatformPanel"));
}

TEST_F(ShopTest, WithASinglePageEitherArrowKeepsItShown) {
    LoadShop();
    auto* shop = Get<ShopController>("ShopController");
    shop->panels.resize(1);
    Frames(1);
    for (const char* arrow : {"RightButton", "LeftButton"}) {
        Tap(arrow);
        EXPECT_EQ(shop->activePanelIndex, 0);
        EXPECT_TRUE(PageShown("BallPanel"));
    }
}

TEST_F(ShopTest, ConfirmStoresTheSelectedLookAndMovesTheChosenPicture) {
    LoadShop();
    Frames(1);
    // Selecting alone stores nothing.
    Tap("BallButton8");
    EXPECT_FALSE(PlayerPrefs::HasKey(GameConstants::BALL_MATERIAL));
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{0});
    Tap("BallButton9");
    Tap("BallConfirmButton");
    EXPECT_EQ(PlayerPrefs::GetString(GameConstants::BALL_MATERIAL), "Ball_Materials/basketball");
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{9});
    // Confirming the chosen look again keeps everything as it is.
    Tap("BallConfirmButton");
    EXPECT_EQ(PlayerPrefs::GetString(GameConstants::BALL_MATERIAL), "Ball_Materials/basketball");
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{9});
    // The selection frame sits on the selected look.
    auto* frame = Get<RectTransform>("BallSelectionFrame");
    EXPECT_EQ(frame->position, Get<RectTransform>("BallButton9")->position);

    Tap("RightButton");
    Frames(1);
    Tap("PlatformButton4");
    Tap("PlatformConfirmButton");
    EXPECT_EQ(PlayerPrefs::GetString(GameConstants::PLATFORM_MATERIAL), "Platform_Materials/pink_dots_material");
    EXPECT_EQ(ChosenButtons("PlatformButton", 6), std::vector<int>{4});
}

TEST_F(ShopTest, ConfirmWithoutAPickChoosesTheGreyDefault) {
    PlayerPrefs::SetString(GameConstants::BALL_MATERIAL, GameConstants::RAINBOW_BALL_MATERIAL);
    LoadShop();
    Frames(1);
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{10});
    Tap("BallConfirmButton");
    EXPECT_EQ(PlayerPrefs::GetString(GameConstants::BALL_MATERIAL), GameConstants::DEFAULT_BALL_MATERIAL);
    EXPECT_EQ(ChosenButtons("BallButton", 12), std::vector<int>{0});
}

// Every look, stored before the visit, is the one marked on both panels; a stored path that
// matches no look leaves every button at its normal picture.
TEST_F(ShopTest, ChosenPicturesFollowTheStoredChoice) {
    struct Case {
        std::string ball, platform;
        std::vector<int> ballChosen, platformChosen;
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < BallLooks().size(); ++i) {
        size_t p = i % PlatformLooks().size();
        cases.push_back({BallLooks()[i].materialName, PlatformLooks()[p].materialName, {static_cast<int>(i)},
                         {static_cast<int>(p)}});
    }
    cases.push_back({"Ball_Materials/Basketball", "Platform_Materials/none", {}, {}});
    cases.push_back({"", "../materials/Platform_Materials/stripe", {}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ball + " / " + c.platform);
        PlayerPrefs::SetString(GameConstants::BALL_MATERIAL, c.ball);
        PlayerPrefs::SetString(GameConstants::PLATFORM_MATERIAL, c.platform);
        LoadShop();
        Frames(1);
        Tap("RightButton");
        Frames(1);
        EXPECT_EQ(ChosenButtons("PlatformButton", 6), c.platformChosen);
        Tap("LeftButton");
        EXPECT_EQ(ChosenButtons("BallButton", 12), c.ballChosen);
        SceneManager::Unload();
    }
}

TEST_F(ShopTest, BackButtonLogsOncePerPressAndOpensTheMenuWithTheNewBall) {
    LogCapture log;
    LoadShop();
    Frames(1);
    Tap("BallButton9");
    Tap("BallConfirmButton");
    Tap("BackButton");
    EXPECT_EQ(log.Count("Go to main menu"), 1);
    EXPECT_EQ(scene->name(), GameConstants::SHOP_SCENE);  // the curtain closes first
    Frames(40);
    ASSERT_EQ(scene->name(), GameConstants::GAME_SCENE);
    Frames(2);
    EXPECT_TRUE(log.Contains("Ball material: Ball_Materials/basketball"));
    EXPECT_TRUE(Active("MainMenuPanel"));
}

TEST_F(ShopTest, ThePlatformsInPlayWearTheChosenLookOrTheGreyDefault) {
    struct Case {
        std::string stored;
        std::string worn;
    };
    const std::vector<Case> cases{
        {GameConstants::PINK_DOTS_PLATFORM_MATERIAL, GameConstants::PINK_DOTS_PLATFORM_MATERIAL},
        {GameConstants::COLORFUL_PLATFORM_MATERIAL, GameConstants::COLORFUL_PLATFORM_MATERIAL},
        {"Ball_Materials/basketball", GameConstants::DEFAULT_PLATFORM_MATERIAL},  // a real material, not a platform look
        {"../../etc/passwd", GameConstants::DEFAULT_PLATFORM_MATERIAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetString(GameConstants::PLATFORM_MATERIAL, c.stored);
        Load();
        Frames(2);
        auto* board = Get<MeshRenderer>("2d_1");
        ASSERT_NE(board, nullptr);
        auto worn = Resources::LoadMaterial(c.worn);
        ASSERT_NE(worn, nullptr);
        // The board's own copy keeps the look's texture; its colour comes from the level.
        EXPECT_EQ(board->material()->texture, worn->texture);
        EXPECT_EQ(board->material()->color, GameConstants::PLATFORM_COLORS[0]);
        SceneManager::Unload();
    }
}

}  // namespace
