// The "ShopScene" scene: a card with two pages (the ball panel, then the platform panel), arrows
// that page between them, a back button to the menu, and the scene-change curtain.
#include <string>
#include <vector>

#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "game/core/GameConstants.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/UiKit.h"
#include "game/screens/MusicController.h"
#include "game/screens/SceneTransition.h"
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

// The shop's card: the title, the back button, the card itself and the page arrows.
struct ShopCard {
    GameObject* card = nullptr;
    Button* back = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
};

ShopCard MakeShopCard(Scene& s, GameObject* safe) {
    ShopCard c;
    MakeLabel(s, "ShopTitleText", safe, {0.5f, 0.0f}, {0, 62}, {300, 64}, "SHOP", 50);
    c.back = MakeIconButton(s, "BackButton", safe, {0.0f, 0.0f}, {62, 62}, 84, "back", kBack);
    Image* card = MakeImage(s, "ShopCard", safe, {0.5f, 0.0f}, {0, 530}, {508, 780}, kCard, "", 40);
    card->raycastTarget = false;
    c.card = card->gameObject();
    c.left = MakeIconButton(s, "LeftButton", c.card, {0.5f, 0.0f}, {-190, 58}, 76, "chevron_left", kArrow);
    c.right = MakeIconButton(s, "RightButton", c.card, {0.5f, 0.0f}, {190, 58}, 76, "chevron_right", kArrow);
    return c;
}

// The grid a page's look buttons go in, with the frame behind the selected one.
struct LookGrid {
    GameObject* grid = nullptr;
    RectTransform* frame = nullptr;
};

// A page's title, its dot and its grid.
LookGrid MakePageGrid(Scene& s, GameObject* page, const std::string& kind, const std::string& title,
                      float titleWidth, int index, float frameCorner) {
    MakeLabel(s, kind + "PanelTitleText", page, {0.5f, 0.0f}, {0, 58}, {titleWidth, 56}, title, 40);
    MakePageDots(s, page, index);
    LookGrid g;
    g.grid = MakePanel(s, kind + "Grid", page);
    g.frame = MakeSelectionFrame(s, kind + "SelectionFrame", g.grid, frameCorner);
    return g;
}

// The pictures of each look (plain and chosen) from the catalogue; each button starts with its plain one.
template <typename Fields, typename Looks>
void SetPictures(const Fields& fields, const Looks& looks, const std::vector<Button*>& buttons) {
    for (size_t i = 0; i < fields.size(); ++i) {
        *fields[i].first = Picture(ShopPictureName(looks[i]));
        *fields[i].second = Picture(ShopChosenPictureName(looks[i]));
        ShowPicture(buttons[i], *fields[i].first);
    }
}

// Ball page: twelve looks in three columns.
BallShopController* MakeBallPage(Scene& s, GameObject* card) {
    GameObject* page = MakePanel(s, "BallPanel", card);
    const LookGrid grid = MakePageGrid(s, page, "Ball", "BALLS", 280, 0, 28);
    auto* shop = page->AddComponent<BallShopController>();
    for (int i = 0; i < 12; ++i) {
        glm::vec2 pos{static_cast<float>(i % 3 - 1) * 152.0f, 185.0f + static_cast<float>(i / 3) * 142.0f};
        shop->ballButtons.push_back(MakeLookButton(s, "BallButton" + std::to_string(i), grid.grid, pos, 132));
    }
    shop->selectionFrame = grid.frame;
    SetPictures(shop->PictureFields(), BallLooks(), shop->ballButtons);
    shop->ballItemDescription =
        MakeLabel(s, "BallDescriptionText", page, {0.5f, 0.0f}, {0, 676}, {460, 40}, "", 22, false, kSoftWhite);
    shop->unlockBallButton =
        MakeButton(s, "BallConfirmButton", page, {0.5f, 0.0f}, {0, 722}, {300, 84}, "CHOOSE", kConfirm, 36);
    return shop;
}

// Platform page: six looks in two columns; hidden, the shop opens on the ball page.
PlatformShopController* MakePlatformPage(Scene& s, GameObject* card) {
    GameObject* page = MakePanel(s, "PlatformPanel", card);
    const LookGrid grid = MakePageGrid(s, page, "Platform", "PLATFORMS", 300, 1, 36);
    auto* shop = page->AddComponent<PlatformShopController>();
    for (int i = 0; i < 6; ++i) {
        glm::vec2 pos{static_cast<float>(i % 2) * 200.0f - 100.0f, 196.0f + static_cast<float>(i / 2) * 180.0f};
        shop->platformButtons.push_back(MakeLookButton(s, "PlatformButton" + std::to_string(i), grid.grid, pos, 168));
    }
    shop->selectionFrame = grid.frame;
    SetPictures(shop->PictureFields(), PlatformLooks(), shop->platformButtons);
    MakeLabel(s, "PlatformHintText", page, {0.5f, 0.0f}, {0, 662}, {460, 34},
              "Each level paints its own colour over the look", 20, false, kSoftWhite);
    shop->platformItemDescription = MakeLabel(s, "PlatformDescriptionText", page, {0.5f, 0.0f}, {0, 684},
                                              {460, 30}, "", 22, false, kSoftWhite);
    shop->unlockBallButton =
        MakeButton(s, "PlatformConfirmButton", page, {0.5f, 0.0f}, {0, 722}, {300, 84}, "CHOOSE", kConfirm, 36);
    page->SetActive(false);
    return shop;
}

}  // namespace

void BuildShopScene(Scene& s) {
    GameObject* cam = s.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0.0f, 4.0f, -12.5f});
    cam->AddComponent<Camera>()->backgroundColor = GameConstants::DARK_BLUE;
    const auto& sky = GameConstants::BACKGROUND_LEVEL_1;
    MakeBackground(s, Texture::Gradient2x2(sky[0], sky[1], sky[2], sky[3]));
    SoundController* sound = MakeClickSound(s);
    GameObject* soundObj = sound->gameObject();
    auto* music = soundObj->AddComponent<MusicController>();
    music->sound = sound;
    music->menuMusic = MakeMenuMusic(s, soundObj);

    const ShopCard card = MakeShopCard(s, MakeScreenRoot(s).safeArea);
    BallShopController* ballShop = MakeBallPage(s, card.card);
    PlatformShopController* platformShop = MakePlatformPage(s, card.card);

    // Each look's press selects it.
    for (Button* b : ballShop->ballButtons) b->AddListener([ballShop, b] { ballShop->ButtonClicked(b); });
    for (Button* b : platformShop->platformButtons)
        b->AddListener([platformShop, b] { platformShop->ButtonClicked(b); });

    // The scene's controller and the curtain it leaves through.
    GameObject* transition = CreateSceneTransition(s);
    GameObject* shopObj = s.CreateGameObject("ShopController");
    auto* shop = shopObj->AddComponent<ShopController>();
    shop->sceneTransition = transition->ref();
    shop->backButton = card.back;
    shop->left = card.left;
    shop->right = card.right;
    shop->panels = {ballShop->gameObject()->ref(), platformShop->gameObject()->ref()};
    shop->ballDescription = ballShop->ballItemDescription;
    shop->platformDescription = platformShop->platformItemDescription;

    for (Button* b : {card.back, card.left, card.right, ballShop->unlockBallButton, platformShop->unlockBallButton})
        b->AddListener([sound] { sound->PlayButtonClickSound(); });
    for (Button* b : ballShop->ballButtons) b->AddListener([sound] { sound->PlayButtonClickSound(); });
    for (Button* b : platformShop->platformButtons) b->AddListener([sound] { sound->PlayButtonClickSound(); });
}

}  // namespace game
