// The "Game" scene's screens: the scene-change curtain, the pause button, the continue panel's
// buttons, the menu's settings, quit and shop buttons and the settings panel's close button.
#include "engine/resources/Resources.h"
#include "game/core/MenuGameController.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"
#include "game/screens/ContinueGameController.h"
#include "game/screens/MainMenuController.h"
#include "game/screens/PauseGame.h"
#include "game/screens/SceneChanger.h"
#include "game/screens/SceneTransition.h"
#include "game/screens/SoundController.h"

namespace game {
using namespace engine;
using namespace ui;

namespace {

// Depth-first search that tests each child before going into that child's own subtree, so with
// duplicate names the first one met in this order wins, even when a later sibling sits higher up.
// The parent itself is not tested. A null parent gives null, so callers can pass optional panels
// from the context directly.
GameObject* FindChild(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (Transform* t : parent->transform().children()) {
        GameObject* o = t->gameObject();
        if (o->name == name) return o;
        if (GameObject* found = FindChild(o, name)) return found;
    }
    return nullptr;
}

// Every button of the game clicks, when the sound switch is on.
void Clicks(SoundController* sound, std::initializer_list<Button*> buttons) {
    if (!sound) return;
    // Null entries are skipped, so callers can list buttons whose panel was absent. The listener
    // keeps a bare pointer to the controller, which must therefore live as long as these buttons
    // can be pressed.
    for (Button* b : buttons)
        if (b) b->AddListener([sound] { sound->PlayButtonClickSound(); });
}

constexpr glm::vec4 kMuted{0.35f, 0.4f, 0.55f, 1.0f};
constexpr glm::vec4 kSettingsBlue{0.2f, 0.55f, 0.75f, 1.0f};

// Pause: a round button at the thumb's corner of the play screen, and a banner while paused.
void AddPause(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    Button* pauseButton = nullptr;
    GameObject* pausedBanner = nullptr;
    if (ctx.gamePanel) {
        pauseButton = MakeIconButton(s, "PauseButton", ctx.gamePanel, {1.0f, 1.0f}, {-64, -64}, 84, "pause", kMuted);
        pausedBanner =
            MakeImage(s, "PausedBanner", ctx.gamePanel, {0.5f, 1.0f}, {0, -210}, {280, 84}, kCard, "", 42)->gameObject();
        // The banner lies over the play screen, so it must not catch the touches meant for what is
        // under it.
        pausedBanner->GetComponent<Image>()->raycastTarget = false;
        MakeLabel(s, "PausedText", pausedBanner, {0.5f, 0.5f}, {0, 0}, {260, 70}, "PAUSED", 40);
        // The text is a child of the banner, so switching this one object hides or shows both.
        pausedBanner->SetActive(false);
    }
    // This object is made even without a game panel; its button and banner are then simply null or
    // unset.
    GameObject* pauseObj = s.CreateGameObject("PauseGame");
    auto* pause = pauseObj->AddComponent<PauseGame>();
    pause->pauseButton = pauseButton;
    // Only the first platform is handed over. The empty test has to come first, because front() on
    // an empty vector is undefined.
    if (!ctx.platforms.empty() && ctx.platforms.front()) pause->platform = ctx.platforms.front()->ref();
    if (ctx.menuController) pause->menuAndGameController = ctx.menuController->ref();
    if (pauseButton) {
        // The icon is found by its object name, so renaming the button or its icon leaves
        // pauseIcon unset without any error.
        if (GameObject* icon = FindChild(pauseButton->gameObject(), "PauseButtonIcon"))
            pause->pauseIcon = icon->GetComponent<Image>();
        pause->pauseSprite = Resources::LoadSprite("icons/pause");
        pause->resumeSprite = Resources::LoadSprite("icons/play");
    }
    if (pausedBanner) pause->pausedLabel = pausedBanner->ref();
    Clicks(ctx.sound, {pauseButton});
}

// Continue panel: the controller of its two buttons, and the continue button's picture.
void AddContinueController(GameSceneContext& ctx, GameObject* transition) {
    Scene& s = *ctx.scene;
    GameObject* contObj = s.CreateGameObject("ContinueGameController");
    auto* cont = contObj->AddComponent<ContinueGameController>();
    cont->watchAdButton = ctx.continueButton;
    cont->finishGameButton = ctx.finishButton;
    cont->playGameAgainAdFree = Resources::LoadSprite("screens/continue");
    if (ctx.continueButton) {
        // No picture name is passed here: the sprite loaded above goes to the controller as
        // playGameAgainAdFree, next to this image. Centred at -124 and 46 wide, the image spans
        // -147 to -101 from the button's middle, and the caption is moved 22 units right to make
        // room.
        Image* picture = MakeImage(s, "ContinueButtonPicture", ctx.continueButton->gameObject(), {0.5f, 0.5f},
                                   {-124, -3}, {46, 46}, kWhite);
        picture->raycastTarget = false;
        picture->preserveAspect = true;
        cont->watchAdButtonImage = picture;
        if (GameObject* caption = FindChild(ctx.continueButton->gameObject(), "ContinueButtonText"))
            caption->GetComponent<RectTransform>()->position.x += 22;
    }
    if (GameObject* titleObj = FindChild(ctx.continueCard, "ContinueTitleText")) {
        cont->title = titleObj->GetComponent<Text>();
        if (cont->title) cont->title->fontSize = 30;  // the question is longer than the card's old title
    }
    if (ctx.menuController) cont->menuAndGameController = ctx.menuController->ref();
    if (ctx.scoresController) cont->scoresController = ctx.scoresController->ref();
    // Unlike the references above, this one is taken without a test, so the caller must pass a
    // real transition object.
    cont->sceneTransition = transition->ref();
}

// The settings panel covers the menu: a close button on its card.
Button* MakeCloseSettingsButton(GameSceneContext& ctx) {
    // Without a settings panel or its card the result is null, which Clicks skips and the menu
    // controller receives as its close button.
    GameObject* card = FindChild(ctx.settingsPanel, "SettingsCard");
    if (!card) return nullptr;
    Scene& s = *ctx.scene;
    // The corner radius of 28 is half the side of 56, which makes the face a circle. Its centre is
    // 44 units in from the card's top and right edges, leaving a margin of 44 - 28 = 16.
    Image* face = MakeImage(s, "SettingsCloseButton", card, {1.0f, 0.0f}, {-44, 44}, {56, 56}, kMuted, "", 28);
    auto* close = face->gameObject()->AddComponent<Button>();
    close->targetGraphic = face;
    Image* cross = MakeImage(s, "SettingsCloseButtonIcon", face->gameObject(), {0.5f, 0.5f}, {0, 0}, {30, 30}, kWhite,
                             "screens/close");
    // The cross lies on top of the face, so it must let the press through to the object that
    // carries the Button.
    cross->raycastTarget = false;
    cross->preserveAspect = true;
    return close;
}

// Menu: quit at the top left, settings at the top right; MainMenuController opens and closes
// the settings, SceneChanger leaves for the shop or quits.
void AddMenuButtons(GameSceneContext& ctx, GameObject* transition) {
    Scene& s = *ctx.scene;
    Button* quitButton = nullptr;
    Button* settingsButton = nullptr;
    if (ctx.mainMenuPanel) {
        quitButton = MakeIconButton(s, "QuitButton", ctx.mainMenuPanel, {0.0f, 0.0f}, {54, 52}, 64, "quit", kMuted);
        settingsButton =
            MakeIconButton(s, "SettingsButton", ctx.mainMenuPanel, {1.0f, 0.0f}, {-54, 52}, 64, "settings", kSettingsBlue);
    }
    Clicks(ctx.sound, {quitButton, settingsButton});
    // The settings panel dims the whole screen; the gear shows through it where it always is,
    // so a second press on it closes the panel as the first opened it.
    if (GameObject* safe = settingsButton && ctx.settingsPanel ? FindChild(ctx.settingsPanel, "SettingsSafeArea") : nullptr) {
        Button* gear = MakeIconButton(s, "SettingsPanelGearButton", safe, {1.0f, 0.0f}, {-54, 52}, 64, "settings",
                                      kSettingsBlue);
        gear->AddListener([settingsButton] { settingsButton->Click(); });
    }
    Button* closeSettings = MakeCloseSettingsButton(ctx);
    Clicks(ctx.sound, {closeSettings});

    GameObject* menuObj = s.CreateGameObject("MainMenuController");
    auto* mainMenu = menuObj->AddComponent<MainMenuController>();
    mainMenu->playButton = ctx.menu ? ctx.menu->tapToPlayButton.get() : nullptr;
    mainMenu->quitButton = quitButton;
    mainMenu->settingsButton = settingsButton;
    mainMenu->closeSettingsButton = closeSettings;
    if (ctx.settingsPanel) mainMenu->settingsPanel = ctx.settingsPanel->ref();

    GameObject* changerObj = s.CreateGameObject("SceneChanger");
    auto* changer = changerObj->AddComponent<SceneChanger>();
    changer->sceneTransition = transition->ref();
    changer->shopButton = ctx.menu ? ctx.menu->shopButton.get() : nullptr;
    changer->switchOffGameButton = quitButton;
}

}  // namespace

// The transition is made first because the continue controller and the scene changer both keep a
// reference to it. The three steps after it do not use each other's results, but each reads panels
// and controllers from the context, so those must be filled in before this call.
void BuildScreensContent(GameSceneContext& ctx) {
    GameObject* transition = CreateSceneTransition(*ctx.scene);
    AddPause(ctx);
    AddContinueController(ctx, transition);
    AddMenuButtons(ctx, transition);
}

}  // namespace game
