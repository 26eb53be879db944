// The environment's part of the "Game" scene: the level gradient over the background picture,
// the level labels and progress bar on the in-game panel, the background sets with their
// season weather, and the background-set and game-mode toggles of the settings.
#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "game/environment/BackgroundController.h"
#include "game/environment/BackgroundsController.h"
#include "game/environment/BoardToneController.h"
#include "game/environment/LevelDeterminer.h"
#include "game/environment/SeasonController.h"
#include "game/environment/UpgradePlatformController.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"

namespace game {
using namespace engine;
using namespace ui;

namespace {

// How much of the level gradient shows over the season picture.
constexpr float kGradientOpacity = 0.42f;

constexpr glm::vec4 kBadge{0.05f, 0.07f, 0.16f, 0.55f};
constexpr glm::vec4 kTileFace{0.16f, 0.19f, 0.32f, 1.0f};

struct PictureSet {
    const char* toggle;
    const char* caption;
    std::vector<const char*> pictures;
};

// The four sets in settings order; the first picture of each is its preview.
const PictureSet kSets[] = {
    {"EarthToggle", "EARTH", {"spring_background", "summer_background", "autumn_background", "winter_background"}},
    {"SpaceToggle", "SPACE", {"space_1", "space_2", "space_3", "space_4"}},
    {"ParadiseToggle", "PARADISE", {"paradise_1", "paradise_2", "paradise_3", "paradise_4"}},
    {"AncientToggle", "ANCIENT", {"ancient_1", "ancient_2", "ancient_3", "ancient_4"}},
};

SeasonController::Pictures Load(const PictureSet& set) {
    SeasonController::Pictures out;
    for (const char* name : set.pictures) {
        out.push_back(Resources::LoadSprite(name));
        if (out.back()) out.back()->keepThumbnail = true;  // the board's tone reads how light it is
    }
    return out;
}

// A selectable tile: the accent frame behind the face is the toggle's mark, shown while on.
Toggle* MakeToggleTile(Scene& s, const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size,
                       ToggleGroup* group) {
    Image* hit = MakeImage(s, name, parent, {0.5f, 0.0f}, pos, size, {0, 0, 0, 0});
    Image* frame = MakeImage(s, name + "Mark", hit->gameObject(), {0.5f, 0.5f}, {0, 0}, size, kAccent, "", 18);
    frame->raycastTarget = false;
    Image* face = MakeImage(s, name + "Face", hit->gameObject(), {0.5f, 0.5f}, {0, 0}, size - glm::vec2(8, 8),
                            kTileFace, "", 14);
    face->raycastTarget = false;
    auto* t = hit->gameObject()->AddComponent<Toggle>();
    t->group = group;
    t->graphic = frame;
    t->targetGraphic = face;
    frame->gameObject()->SetActive(false);
    group->toggles.push_back(t);  // registered now: the settings panel may not be open yet
    return t;
}

ParticleSystem* MakeWeather(Scene& s, const std::string& name, bool isRain) {
    GameObject* o = s.CreateGameObject(name);
    o->transform().SetPosition({0.0f, isRain ? 11.0f : 10.5f, 1.5f});
    auto* p = o->AddComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->prewarm = true;  // falls over the whole screen from the moment it starts
    p->looping = true;
    p->shapeBox = {11.0f, 0.0f, 7.0f};
    p->fadeOut = true;
    if (isRain) {
        p->rateOverTime = 240.0f;
        p->maxParticles = 600;
        p->startLifetime = 1.3f;
        p->startVelocity = {0.8f, -14.0f, 0.0f};
        p->startVelocityJitter = {0.2f, 2.0f, 0.0f};
        p->startSize = 0.04f;
        p->stretch = 0.045f;
        p->startColor = {0.78f, 0.85f, 0.97f, 0.6f};
    } else {
        p->rateOverTime = 70.0f;
        p->maxParticles = 800;
        p->startLifetime = 9.0f;
        p->startVelocity = {0.0f, -1.6f, 0.0f};
        p->startVelocityJitter = {0.5f, 0.4f, 0.3f};
        p->velocityOverLifetime = {0.25f, 0.0f, 0.0f};
        p->startSize = 0.09f;
        p->startSizeJitter = 0.04f;
        p->startColor = {1.0f, 1.0f, 1.0f, 0.9f};
    }
    return p;
}

// A level badge: the round back and its number label.
Text* MakeLevelBadge(Scene& s, GameObject* row, const std::string& name, float x) {
    Image* b = MakeImage(s, name + "Badge", row, {0.5f, 0.5f}, {x, 0}, {48, 48}, kBadge, "", 24);
    b->raycastTarget = false;
    return MakeLabel(s, name, b->gameObject(), {0.5f, 0.5f}, {0, 0}, {48, 48}, "0", 26);
}

// The level gradient over "Background" (which keeps its picture), and the level labels with the
// progress bar between them at the top of the in-game panel, both run by BackgroundController.
void AddLevelBackground(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    Image* gradient = MakeImage(s, "LevelGradient", ctx.backgroundCanvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, kWhite);
    gradient->gameObject()->GetComponent<RectTransform>()->Stretch();
    gradient->raycastTarget = false;

    GameObject* row = MakeRect(s, "LevelProgress", ctx.gamePanel, {0.5f, 0.0f}, {0, 46}, {250, 52});
    Text* current = MakeLevelBadge(s, row, "CurrentLevelText", -101);
    Text* next = MakeLevelBadge(s, row, "NextLevelText", 101);
    GameObject* bar = MakeRect(s, "LevelProgressBar", row, {0.5f, 0.5f}, {0, 0}, {140, 18});
    Image* barBack = MakeImage(s, "LevelProgressBackground", bar, {0.5f, 0.5f}, {0, 0}, {140, 18}, kWhite, "", 9);
    barBack->raycastTarget = false;
    Image* barFill = MakeImage(s, "LevelProgressFill", bar, {0.5f, 0.5f}, {0, 0}, {140, 18}, kWhite, "", 9);
    barFill->raycastTarget = false;
    auto* slider = bar->AddComponent<Slider>();
    slider->fillImage = barFill;
    slider->background = barBack;
    slider->minValue = 0.0f;
    slider->maxValue = 1.0f;

    if (auto* levels = ctx.levelDeterminer ? ctx.levelDeterminer->GetComponent<LevelDeterminer>() : nullptr) {
        levels->currentLevel = current;
        levels->nextLevel = next;
    }

    GameObject* backObj = s.CreateGameObject("BackgroundController");
    auto* back = backObj->AddComponent<BackgroundController>();
    back->backgroundImage = gradient;
    back->levelDeterminer = ctx.levelDeterminer ? ctx.levelDeterminer->ref() : GameObjectRef();
    back->slider = slider;
    back->sliderFillArea = barFill;
    back->sliderBackgroundImage = barBack;
    back->gradientOpacity = kGradientOpacity;

    // The board drawn lighter or deeper to stand out from the picture and gradient behind it.
    GameObject* toneObj = s.CreateGameObject("BoardToneController");
    auto* tone = toneObj->AddComponent<BoardToneController>();
    tone->background = ctx.background;
    tone->gradient = gradient;
    tone->light = ctx.light ? ctx.light->ref() : GameObjectRef();
    tone->camera = ctx.camera ? ctx.camera->ref() : GameObjectRef();
    tone->gameController = ctx.menuController ? ctx.menuController->ref() : GameObjectRef();
}

// The chosen set's pictures on "Background", and the weather the seasons bring.
void AddSeasons(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    GameObject* seasonObj = s.CreateGameObject("SeasonController");
    auto* season = seasonObj->AddComponent<SeasonController>();
    season->background = ctx.background;
    season->seasonsBackgrounds = Load(kSets[0]);
    season->spaceBackgrounds = Load(kSets[1]);
    season->paradiseBackgrounds = Load(kSets[2]);
    season->ancientBackgrounds = Load(kSets[3]);
    season->rain = MakeWeather(s, "SeasonRain", true);
    season->snow = MakeWeather(s, "SeasonSnow", false);
    season->scoringSystem = ctx.scoringSystem ? ctx.scoringSystem->ref() : GameObjectRef();
}

// The settings' background sets: one tile with a preview per set. The toggles' owners live
// outside the (closed) settings panel, so they set the toggles up on the scene's first frame,
// not when the panel first opens.
void AddBackgroundSetToggles(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    GameObject* content = ctx.settingsContent;
    MakeLabel(s, "BackgroundsCaption", content, {0.5f, 0.0f}, {0, 14}, {400, 28}, "BACKGROUND", 22, true, kSoftWhite);
    GameObject* setsObj = s.CreateGameObject("BackgroundsController");
    auto* setGroup = setsObj->AddComponent<ToggleGroup>();
    auto* sets = setsObj->AddComponent<BackgroundsController>();
    Toggle* setToggles[4] = {};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 tileSize{98, 156};
        Toggle* t = MakeToggleTile(s, kSets[i].toggle, content, {-156.0f + 104.0f * i, 118}, tileSize, setGroup);
        GameObject* tile = t->gameObject();
        Image* preview = MakeImage(s, std::string(kSets[i].toggle) + "Preview", tile, {0.5f, 0.0f}, {0, 62},
                                   {74, 108}, kWhite, kSets[i].pictures[0], 8);
        preview->raycastTarget = false;
        MakeLabel(s, std::string(kSets[i].toggle) + "Text", tile, {0.5f, 1.0f}, {0, -20}, {96, 24}, kSets[i].caption,
                  15);
        setToggles[i] = t;
    }
    sets->earthToggle = setToggles[0];
    sets->spaceToggle = setToggles[1];
    sets->paradiseToggle = setToggles[2];
    sets->ancientToggle = setToggles[3];
}

// The settings' game modes: the original wind (left and right) or the upgraded one.
void AddGameModeToggles(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    GameObject* content = ctx.settingsContent;
    MakeLabel(s, "GameModeCaption", content, {0.5f, 0.0f}, {0, 232}, {400, 28}, "GAME MODE", 22, true, kSoftWhite);
    GameObject* modesObj = s.CreateGameObject("UpgradePlatformController");
    auto* modeGroup = modesObj->AddComponent<ToggleGroup>();
    auto* modes = modesObj->AddComponent<UpgradePlatformController>();
    struct ModeTile {
        const char* name;
        const char* title;
        const char* detail;
    };
    const ModeTile modeTiles[2] = {{"OriginalToggle", "ORIGINAL", "wind left and right"},
                                   {"UpgradeToggle", "UPGRADED", "wind from every side"}};
    Toggle* modeToggles[2] = {};
    for (int i = 0; i < 2; ++i) {
        Toggle* t = MakeToggleTile(s, modeTiles[i].name, content, {-104.0f + 208.0f * i, 296}, {200, 76}, modeGroup);
        MakeLabel(s, std::string(modeTiles[i].name) + "Text", t->gameObject(), {0.5f, 0.5f}, {0, -11}, {190, 30},
                  modeTiles[i].title, 24);
        MakeLabel(s, std::string(modeTiles[i].name) + "Detail", t->gameObject(), {0.5f, 0.5f}, {0, 17}, {190, 22},
                  modeTiles[i].detail, 15, false, kSoftWhite);
        modeToggles[i] = t;
    }
    modes->originalToggle = modeToggles[0];
    modes->upgradeToggle = modeToggles[1];
    modes->description = MakeLabel(s, "GameModeDescriptionText", content, {0.5f, 0.0f}, {0, 376}, {400, 56}, "", 18,
                                   false, kSoftWhite);
}

}  // namespace

void BuildEnvironmentContent(GameSceneContext& ctx) {
    AddLevelBackground(ctx);
    AddSeasons(ctx);
    AddBackgroundSetToggles(ctx);
    AddGameModeToggles(ctx);
}

}  // namespace game
