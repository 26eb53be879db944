// The menu's settings, quit and shop buttons, and the two settings toggles.
#include "GameSceneFixture.h"

#include "engine/core/Application.h"
#include "game/screens/MainMenuController.h"
#include "game/screens/SettingsController.h"

using namespace engine;
using namespace game;

namespace {

// Presses the menu's buttons in a freshly loaded Game scene and checks the panel shown, the log
// lines, the quit request or the scene that follows. SetUp and TearDown both clear the quit
// request, which is program-wide and would otherwise leak from one test into the next. Scene
// changes run on game time, so those tests step frames and look at the active scene before and
// after the 0.4 s transition.
class MenuTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Application::ResetQuit();
        Load();
        Frames(2);
    }
    void TearDown() override {
        Application::ResetQuit();
        GameSceneTest::TearDown();
    }
};

TEST_F(MenuTest, SettingsButtonAndCloseButtonOpenAndCloseThePanelWithALogLine) {
    LogCapture log;
    Tap("SettingsButton");
    EXPECT_TRUE(Active("SettingsPanel"));
    EXPECT_EQ(log.Count("Open"), 1);
    Tap("SettingsCloseButton");
    EXPECT_FALSE(Active("SettingsPanel"));
    Tap("SettingsButton");
    EXPECT_TRUE(Active("SettingsPanel"));
    Tap("SettingsCloseButton");
    EXPECT_FALSE(Active("SettingsPanel"));
    std::vector<std::string> lines;
    for (const auto& l : log.Lines())
        if (l == "Open" || l == "Close") lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"Open", "Close", "Open", "Close"}));
}

TEST_F(MenuTest, TheFirstPressOfEitherToggleShowsThePanelWhateverItsStateInTheScene) {
    GameObject* panel = scene->CreateGameObject("Panel");  // active as the scene left it
    auto* menu = Get<MainMenuController>("MainMenuController");
    menu->settingsPanel = panel->ref();
    LogCapture log;
    menu->OpenOrCloseSettingsPanel();
    EXPECT_TRUE(panel->activeSelf());
    menu->OpenOrCloseSettingsPanel();
    EXPECT_FALSE(panel->activeSelf());

    GameObject* settingsObj = scene->CreateGameObject("Settings");
    auto* settings = settingsObj->AddComponent<SettingsController>();
    settings->settingsPanel = panel->ref();
    // Shown again on purpose: with a hidden panel a plain inversion would pass as well, while here
    // only a toggle with its own memory of open or closed keeps it shown.
    panel->SetActive(true);
    Frames(1);
    settings->ExpandOrShrinkPanel();
    EXPECT_TRUE(panel->activeSelf());
    settings->ExpandOrShrinkPanel();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Open", "Close"}));  // the silent one logs nothing
}

TEST_F(MenuTest, QuitAsksTheProgramToEnd) {
    Tap("QuitButton");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(MenuTest, ShopButtonGoesToTheShopThroughTheTransition) {
    Tap("ShopButton");
    Frames(20);
    EXPECT_EQ(SceneManager::Active()->name(), "Game");
    // 22 frames, 0.37 s, were too few; 27 make 0.45 s.
    Frames(5);
    EXPECT_EQ(SceneManager::Active()->name(), "ShopScene");
}

TEST_F(MenuTest, ASceneChangeWaitsForGameTime) {
    Time::timeScale = 0.0f;
    Tap("ShopButton");
    // Two seconds of frames, five times the transition, yet no game time passes and the scene
    // stays.
    Frames(120);
    EXPECT_EQ(SceneManager::Active()->name(), "Game");
    Time::timeScale = 1.0f;
    Frames(30);
    EXPECT_EQ(SceneManager::Active()->name(), "ShopScene");
}

}  // namespace
