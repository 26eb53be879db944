// The "ShopScene" scene: a card with two pages (the ball panel, then the platform panel), arrows
// that page between them, a back button to the menu, and the scene-change curtain, over a
// showroom backdrop drawn here (no picture to download).
#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The selected look wears a bright ring with a soft halo; the chosen one keeps its orange ring
// and tick (in its picture), so the two never read alike.
constexpr glm::vec4 kSelectHalo{0.36f, 0.82f, 1.0f, 0.32f};
constexpr glm::vec4 kSelectRing{0.86f, 0.97f, 1.0f, 1.0f};
constexpr float kHaloWidth = 4.0f;  // canvas units, inside the frame's margin
constexpr float kRingWidth = 4.0f;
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

// The frame drawn behind the selected look (hidden until the panel places it): a halo, a ring in
// it and the card's own colour inside, so the look's picture sits in a clean ring. `corner` is the
// halo's; the layers inside follow it in.
RectTransform* MakeSelectionFrame(Scene& s, const std::string& name, GameObject* parent, float corner) {
    Image* halo = MakeImage(s, name, parent, {0.5f, 0.0f}, {0, 0}, {10, 10}, kSelectHalo, "", corner);
    halo->raycastTarget = false;
    Image* ring = MakeImage(s, name + "Ring", halo->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0}, kSelectRing, "",
                            std::max(0.0f, corner - kHaloWidth));
    ring->gameObject()->GetComponent<RectTransform>()->Stretch(kHaloWidth);
    ring->raycastTarget = false;
    Image* inside = MakeImage(s, name + "Inside", ring->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0}, kCard, "",
                              std::max(0.0f, corner - kHaloWidth - kRingWidth));
    inside->gameObject()->GetComponent<RectTransform>()->Stretch(kRingWidth);
    inside->raycastTarget = false;
    halo->gameObject()->SetActive(false);
    return halo->gameObject()->GetComponent<RectTransform>();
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

// The shop's card: the title, the back button, the card itself and the page arrows. The card
// reaches down to the foot of the safe area whatever the screen's height: the page's title sits
// at its top, the confirm button at its foot, and the looks spread over what is between.
struct ShopCard {
    GameObject* card = nullptr;
    Button* back = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
};

constexpr float kCardTop = 140.0f;     // below the title, in canvas units from the safe area's top
constexpr float kCardBottom = 20.0f;   // above the safe area's foot

ShopCard MakeShopCard(Scene& s, GameObject* safe) {
    ShopCard c;
    MakeLabel(s, "ShopTitleText", safe, {0.5f, 0.0f}, {0, 62}, {300, 64}, "SHOP", 50);
    c.back = MakeIconButton(s, "BackButton", safe, {0.0f, 0.0f}, {62, 62}, 84, "back", kBack);
    Image* card = MakeImage(s, "ShopCard", safe, {0.5f, 0.0f}, {0, 0}, {508, 0}, kCard, "", 40);
    card->gameObject()->GetComponent<RectTransform>()->Anchor({0.5f, 0.0f}, {0.5f, 1.0f});
    card->gameObject()->GetComponent<RectTransform>()->position = {0, (kCardTop - kCardBottom) * 0.5f};
    card->gameObject()->GetComponent<RectTransform>()->size = {508, -(kCardTop + kCardBottom)};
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
    int rows = 1;

    // Where the look at `row` and `x` goes: rows share the grid's height evenly.
    void Place(Button* b, int row, float x, float size) const {
        b->gameObject()->GetComponent<RectTransform>()->At(
            {0.5f, (static_cast<float>(row) + 0.5f) / static_cast<float>(rows)}, {x, 0}, {size, size});
    }
};

// A page's title, its dot and its grid, which takes the page's height less `top` and `bottom`.
LookGrid MakePageGrid(Scene& s, GameObject* page, const std::string& kind, const std::string& title,
                      float titleWidth, int index, float frameCorner, int rows, float top, float bottom) {
    MakeLabel(s, kind + "PanelTitleText", page, {0.5f, 0.0f}, {0, 58}, {titleWidth, 56}, title, 40);
    MakePageDots(s, page, index);
    LookGrid g;
    g.rows = rows;
    g.grid = MakeRect(s, kind + "Grid", page, {0.5f, 0.5f}, {0, 0}, {0, 0});
    g.grid->GetComponent<RectTransform>()->Anchor({0.0f, 0.0f}, {1.0f, 1.0f});
    g.grid->GetComponent<RectTransform>()->position = {0, (top - bottom) * 0.5f};
    g.grid->GetComponent<RectTransform>()->size = {0, -(top + bottom)};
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

// The confirm button, at the card's foot.
Button* MakeConfirmButton(Scene& s, const std::string& name, GameObject* page) {
    return MakeButton(s, name, page, {0.5f, 1.0f}, {0, -58}, {300, 84}, "CHOOSE", kConfirm, 36);
}

// Ball page: twelve looks in three columns, four rows.
BallShopController* MakeBallPage(Scene& s, GameObject* card) {
    constexpr float kLook = 132.0f;
    GameObject* page = MakePanel(s, "BallPanel", card);
    // The frame's halo is 10 units round a look: its corner makes a circle of it.
    const LookGrid grid = MakePageGrid(s, page, "Ball", "BALLS", 280, 0, kLook * 0.5f + 10.0f, 4, 112, 116);
    auto* shop = page->AddComponent<BallShopController>();
    for (int i = 0; i < 12; ++i) {
        Button* b = MakeLookButton(s, "BallButton" + std::to_string(i), grid.grid, {0, 0}, kLook);
        grid.Place(b, i / 3, static_cast<float>(i % 3 - 1) * 152.0f, kLook);
        shop->ballButtons.push_back(b);
    }
    shop->selectionFrame = grid.frame;
    SetPictures(shop->PictureFields(), BallLooks(), shop->ballButtons);
    shop->ballItemDescription =
        MakeLabel(s, "BallDescriptionText", page, {0.5f, 1.0f}, {0, -104}, {460, 40}, "", 22, false, kSoftWhite);
    shop->unlockBallButton = MakeConfirmButton(s, "BallConfirmButton", page);
    return shop;
}

// Platform page: six looks in two columns, three rows; hidden, the shop opens on the ball page.
PlatformShopController* MakePlatformPage(Scene& s, GameObject* card) {
    constexpr float kLook = 160.0f;
    GameObject* page = MakePanel(s, "PlatformPanel", card);
    const LookGrid grid = MakePageGrid(s, page, "Platform", "PLATFORMS", 300, 1, 40, 3, 108, 156);
    auto* shop = page->AddComponent<PlatformShopController>();
    for (int i = 0; i < 6; ++i) {
        Button* b = MakeLookButton(s, "PlatformButton" + std::to_string(i), grid.grid, {0, 0}, kLook);
        grid.Place(b, i / 2, static_cast<float>(i % 2) * 200.0f - 100.0f, kLook);
        shop->platformButtons.push_back(b);
    }
    shop->selectionFrame = grid.frame;
    SetPictures(shop->PictureFields(), PlatformLooks(), shop->platformButtons);
    MakeLabel(s, "PlatformHintText", page, {0.5f, 1.0f}, {0, -118}, {460, 34},
              "Each level paints its own colour over the look", 20, false, kSoftWhite);
    shop->platformItemDescription = MakeLabel(s, "PlatformDescriptionText", page, {0.5f, 1.0f}, {0, -96},
                                              {460, 30}, "", 22, false, kSoftWhite);
    shop->unlockBallButton = MakeConfirmButton(s, "PlatformConfirmButton", page);
    page->SetActive(false);
    return shop;
}

// The showroom behind the card: a night-violet sky with a fan of soft light from the top and a
// few out-of-focus balls drifting in it, drawn once into a small picture (the backdrop covers the
// screen, and nothing in it needs to be sharp).
std::shared_ptr<Texture> ShopBackdrop() {
    constexpr int kW = 270, kH = 480;
    const glm::vec3 top{0.15f, 0.09f, 0.36f}, mid{0.33f, 0.13f, 0.5f}, low{0.78f, 0.3f, 0.52f};
    struct Bokeh {
        float x, y, r;  // in pixels of the picture
        glm::vec3 color;
        float alpha;
    };
    const glm::vec3 white{1.0f, 1.0f, 1.0f}, amber{1.0f, 0.72f, 0.16f}, sky{0.4f, 0.8f, 1.0f},
        rose{1.0f, 0.55f, 0.75f};
    const Bokeh bokeh[] = {
        {22, 40, 26, sky, 0.16f},     {250, 24, 18, amber, 0.2f},   {238, 96, 34, white, 0.08f},
        {12, 150, 16, rose, 0.16f},   {262, 210, 22, sky, 0.12f},   {8, 300, 30, amber, 0.1f},
        {256, 352, 14, white, 0.14f}, {30, 420, 20, sky, 0.14f},    {200, 452, 38, rose, 0.14f},
        {96, 470, 16, amber, 0.18f},  {140, 12, 10, white, 0.16f},  {70, 84, 8, amber, 0.2f},
    };
    constexpr float kRays = 14.0f;
    const float cx = kW * 0.5f, cy = -30.0f;  // the light comes from above the title
    std::vector<std::uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        const float v = static_cast<float>(y) / (kH - 1);
        glm::vec3 base = v < 0.55f ? glm::mix(top, mid, v / 0.55f) : glm::mix(mid, low, (v - 0.55f) / 0.45f);
        for (int x = 0; x < kW; ++x) {
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Rays: a soft fan whose light fades with the distance from its source.
            const float wave = 0.5f + 0.5f * std::cos(std::atan2(dx, dy) * kRays * 2.0f);
            const float fade = std::clamp(1.0f - dist / (kH * 0.95f), 0.0f, 1.0f);
            glm::vec3 c = base * (1.0f + 0.16f * wave * fade) + glm::vec3(0.05f, 0.04f, 0.08f) * fade * fade;
            for (const Bokeh& b : bokeh) {
                const float d = std::hypot(static_cast<float>(x) - b.x, static_cast<float>(y) - b.y);
                const float cover = std::clamp((b.r - d) / 2.5f + 0.5f, 0.0f, 1.0f);
                // A lens's blur: a disc a little brighter towards its rim.
                const float rim = 0.75f + 0.25f * std::clamp(d / b.r, 0.0f, 1.0f);
                c = glm::mix(c, b.color, cover * b.alpha * rim);
            }
            // Darker towards the sides, so the card stands in the light.
            const float side = std::abs(static_cast<float>(x) / (kW - 1) - 0.5f) * 2.0f;
            c *= 1.0f - 0.22f * side * side;
            std::uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
            p[3] = 255;
        }
    }
    auto t = Texture::FromPixels(kW, kH, std::move(px));
    if (t) t->name = "shop_backdrop";
    return t;
}

}  // namespace

void BuildShopScene(Scene& s) {
    GameObject* cam = s.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0.0f, 4.0f, -12.5f});
    cam->AddComponent<Camera>()->backgroundColor = GameConstants::DARK_BLUE;
    MakeBackground(s, ShopBackdrop());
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
