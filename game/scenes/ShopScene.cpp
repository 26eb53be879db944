// The "ShopScene" scene: a card with two pages (the ball panel, then the platform panel), arrows
// that page between them, a back button to the menu, and the scene-change curtain.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameConstants.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/UiKit.h"
#include "game/screens/SceneTransition.h"
#include "game/scenes/GameSceneContext.h"
#include "game/screens/MusicController.h"
#include "game/screens/SoundController.h"
#include "game/shop/BallShopController.h"
#include "game/shop/PlatformShopController.h"
#include "game/shop/ShopCatalog.h"
#include "game/shop/ShopController.h"

namespace game {
using namespace engine;
using namespace ui;

namespace {

constexpr glm::vec4 kFrame{1.0f, 0.72f, 0.16f, 0.38f};   // behind the selected look
constexpr glm::vec4 kArrow{0.2f, 0.55f, 0.95f, 1.0f};
constexpr glm::vec4 kBack{0.35f, 0.4f, 0.55f, 1.0f};
constexpr glm::vec4 kConfirm{0.2f, 0.72f, 0.34f, 1.0f};

// A look's button: its own image shows the look's picture (the controller puts it there).
Button* MakeLookButton(Scene& s, const std::string& name, GameObject* parent, glm::vec2 pos, float size) {
    Image* img = MakeImage(s, name, parent, {0.5f, 0.0f}, pos, {size, size}, kWhite);
    img->preserveAspect = true;
    auto* b = img->gameObject()->AddComponent<Button>();
    b->targetGraphic = img;
    return b;
}

// The frame drawn behind the selected look (hidden until the panel places it).
RectTransform* MakeSelectionFrame(Scene& s, const std::string& name, GameObject* parent, float corner) {
    Image* frame = MakeImage(s, name, parent, {0.5f, 0.0f}, {0, 0}, {10, 10}, kFrame, "", corner);
    frame->raycastTarget = false;
    frame->gameObject()->SetActive(false);
    return frame->gameObject()->GetComponent<RectTransform>();
}

// Two dots under the page title; `index` is the lit one.
void MakePageDots(Scene& s, GameObject* page, int index) {
    for (int i = 0; i < 2; ++i) {
        Image* dot = MakeImage(s, page->name + "Dot" + std::to_string(i), page, {0.5f, 0.0f},
                               {static_cast<float>(i) * 22.0f - 11.0f, 100}, {12, 12},
                               i == index ? kWhite : kSoftWhite * glm::vec4(1, 1, 1, 0.45f), "", 6);
        dot->raycastTarget = false;
    }
}

std::shared_ptr<Texture> Picture(const std::string& name) { return Resources::LoadSprite(name); }

// The picture a look's button starts with, so a page shown for the first time is never blank
// before its panel's first frame puts the pictures on.
void ShowPicture(Button* button, const std::shared_ptr<Texture>& sprite) {
    if (auto* img = button->gameObject()->GetComponent<Image>()) img->sprite = sprite;
}

}  // namespace

void BuildShopScene(Scene& s) {
    // Camera and the sky behind the card.
    GameObject* cam = s.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0.0f, 4.0f, -12.5f});
    cam->AddComponent<Camera>()->backgroundColor = GameConstants::DARK_BLUE;
    GameObject* backCanvas = MakeCanvas(s, "BackgroundCanvas", -10, true);
    Image* background = MakeImage(s, "Background", backCanvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, kWhite);
    background->gameObject()->GetComponent<RectTransform>()->Stretch();
    background->raycastTarget = false;
    const auto& sky = GameConstants::BACKGROUND_LEVEL_1;
    background->sprite = Texture::Gradient2x2(sky[0], sky[1], sky[2], sky[3]);

    // Button clicks follow the sound switch.
    GameObject* soundObj = s.CreateGameObject("SoundController");
    auto* sound = soundObj->AddComponent<SoundController>();
    soundObj->AddComponent<AudioSource>()->clip = Resources::LoadClip("click");
    auto* music = soundObj->AddComponent<MusicController>();
    music->sound = sound;
    music->menuMusic = MakeMenuMusic(s, soundObj);

    s.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = MakeCanvas(s, "Canvas", 0);
    GameObject* safe = MakePanel(s, "SafeArea", canvas, true);

    MakeLabel(s, "ShopTitleText", safe, {0.5f, 0.0f}, {0, 62}, {300, 64}, "SHOP", 50);
    Button* back = MakeIconButton(s, "BackButton", safe, {0.0f, 0.0f}, {62, 62}, 84, "back", kBack);
    Image* card = MakeImage(s, "ShopCard", safe, {0.5f, 0.0f}, {0, 530}, {508, 780}, kCard, "", 40);
    card->raycastTarget = false;
    GameObject* cardObj = card->gameObject();
    Button* left = MakeIconButton(s, "LeftButton", cardObj, {0.5f, 0.0f}, {-190, 58}, 76, "chevron_left", kArrow);
    Button* right = MakeIconButton(s, "RightButton", cardObj, {0.5f, 0.0f}, {190, 58}, 76, "chevron_right", kArrow);

    // Ball page: twelve looks in three columns.
    GameObject* ballPage = MakePanel(s, "BallPanel", cardObj);
    MakeLabel(s, "BallPanelTitleText", ballPage, {0.5f, 0.0f}, {0, 58}, {280, 56}, "BALLS", 40);
    MakePageDots(s, ballPage, 0);
    GameObject* ballGrid = MakePanel(s, "BallGrid", ballPage);
    RectTransform* ballFrame = MakeSelectionFrame(s, "BallSelectionFrame", ballGrid, 28);
    auto* ballShop = ballPage->AddComponent<BallShopController>();
    for (int i = 0; i < 12; ++i) {
        glm::vec2 pos{static_cast<float>(i % 3 - 1) * 152.0f, 185.0f + static_cast<float>(i / 3) * 142.0f};
        ballShop->ballButtons.push_back(MakeLookButton(s, "BallButton" + std::to_string(i), ballGrid, pos, 132));
    }
    ballShop->selectionFrame = ballFrame;
    auto ballPictures = ballShop->PictureFields();
    for (size_t i = 0; i < ballPictures.size(); ++i) {
        *ballPictures[i].first = Picture(ShopPictureName(BallLooks()[i]));
        *ballPictures[i].second = Picture(ShopChosenPictureName(BallLooks()[i]));
        ShowPicture(ballShop->ballButtons[i], *ballPictures[i].first);
    }
    Text* ballDescription =
        MakeLabel(s, "BallDescriptionText", ballPage, {0.5f, 0.0f}, {0, 676}, {460, 40}, "", 22, false, kSoftWhite);
    ballShop->ballItemDescription = ballDescription;
    ballShop->unlockBallButton =
        MakeButton(s, "BallConfirmButton", ballPage, {0.5f, 0.0f}, {0, 722}, {300, 84}, "CHOOSE", kConfirm, 36);

    // Platform page: six looks in two columns.
    GameObject* platformPage = MakePanel(s, "PlatformPanel", cardObj);
    MakeLabel(s, "PlatformPanelTitleText", platformPage, {0.5f, 0.0f}, {0, 58}, {300, 56}, "PLATFORMS", 40);
    MakePageDots(s, platformPage, 1);
    GameObject* platformGrid = MakePanel(s, "PlatformGrid", platformPage);
    RectTransform* platformFrame = MakeSelectionFrame(s, "PlatformSelectionFrame", platformGrid, 36);
    auto* platformShop = platformPage->AddComponent<PlatformShopController>();
    for (int i = 0; i < 6; ++i) {
        glm::vec2 pos{static_cast<float>(i % 2) * 200.0f - 100.0f, 196.0f + static_cast<float>(i / 2) * 180.0f};
        platformShop->platformButtons.push_back(
            MakeLookButton(s, "PlatformButton" + std::to_string(i), platformGrid, pos, 168));
    }
    platformShop->selectionFrame = platformFrame;
    auto platformPictures = platformShop->PictureFields();
    for (size_t i = 0; i < platformPictures.size(); ++i) {
        *platformPictures[i].first = Picture(ShopPictureName(PlatformLooks()[i]));
        *platformPictures[i].second = Picture(ShopChosenPictureName(PlatformLooks()[i]));
        ShowPicture(platformShop->platformButtons[i], *platformPictures[i].first);
    }
    MakeLabel(s, "PlatformHintText", platformPage, {0.5f, 0.0f}, {0, 662}, {460, 34},
              "Each level paints its own colour over the look", 20, false, kSoftWhite);
    Text* platformDescription = MakeLabel(s, "PlatformDescriptionText", platformPage, {0.5f, 0.0f}, {0, 684},
                                          {460, 30}, "", 22, false, kSoftWhite);
    platformShop->platformItemDescription = platformDescription;
    platformShop->unlockBallButton =
        MakeButton(s, "PlatformConfirmButton", platformPage, {0.5f, 0.0f}, {0, 722}, {300, 84}, "CHOOSE", kConfirm, 36);
    platformPage->SetActive(false);  // the shop opens on its first page

    // Each look's press selects it.
    for (Button* b : ballShop->ballButtons) b->AddListener([ballShop, b] { ballShop->ButtonClicked(b); });
    for (Button* b : platformShop->platformButtons)
        b->AddListener([platformShop, b] { platformShop->ButtonClicked(b); });

    // The scene's controller and the curtain it leaves through.
    GameObject* transition = CreateSceneTransition(s);
    GameObject* shopObj = s.CreateGameObject("ShopController");
    auto* shop = shopObj->AddComponent<ShopController>();
    shop->sceneTransition = transition->ref();
    shop->backButton = back;
    shop->left = left;
    shop->right = right;
    shop->panels = {ballPage->ref(), platformPage->ref()};
    shop->ballDescription = ballDescription;
    shop->platformDescription = platformDescription;

    for (Button* b : {back, left, right, ballShop->unlockBallButton, platformShop->unlockBallButton})
        b->AddListener([sound] { sound->PlayButtonClickSound(); });
    for (Button* b : ballShop->ballButtons) b->AddListener([sound] { sound->PlayButtonClickSound(); });
    for (Button* b : platformShop->platformButtons) b->AddListener([sound] { sound->PlayButtonClickSound(); });
}

}  // namespace game
