// The "Game" scene: camera, light, background, the ball, the six platforms, the menu, in-game
// and continue panels, and the components that run them.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/platform/ReplaySession.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "game/core/BallController.h"
#include "game/core/ContactShadowController.h"
#include "game/core/GameConstants.h"
#include "game/core/HintController.h"
#include "game/core/MenuGameController.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoresController.h"
#include "game/core/ScoringSystem.h"
#include "game/core/UiHandler.h"
#include "game/environment/LevelDeterminer.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/UiKit.h"
#include "game/screens/ContinueCardLayout.h"
#include "game/screens/SoundController.h"
#include "game/services/PlayGamesController.h"
#include "game/shop/PlatformShopController.h"
#include "game/weather/PhenomenonCreator.h"

namespace game {
using namespace engine;

namespace {

glm::quat LookRotation(glm::vec3 from, glm::vec3 to) {
    glm::vec3 f = glm::normalize(to - from);
    // Rotation whose +z axis points along f with +y as close to up as possible.
    glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
    glm::vec3 u = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, u, f));
}

std::shared_ptr<MeshData> Mesh(MeshData m) { return std::make_shared<MeshData>(std::move(m)); }

struct BoardKind {
    const char* name;
    enum Shape { Flat, Hill, Valley, Cube, Cylinder, Cone } shape;
    glm::vec3 scale;
    bool is3D, rotateX, rotateZ;
};

// In level order: three 2D boards that tilt left and right, then three 3D ones that tilt both ways.
constexpr BoardKind kPlatforms[] = {
    {"2d_1", BoardKind::Flat, {4.0f, 0.35f, 1.0f}, false, false, true},
    {"2d_2", BoardKind::Hill, {4.0f, 2.0f, 1.0f}, false, false, true},
    {"2d_3", BoardKind::Valley, {4.0f, 2.0f, 1.0f}, false, false, true},
    {"Cube", BoardKind::Cube, {4.0f, 0.2f, 4.0f}, true, true, true},
    {"Cylinder", BoardKind::Cylinder, {4.0f, 0.2f, 4.0f}, true, true, true},
    {"Cone", BoardKind::Cone, {4.0f, 0.4f, 4.0f}, true, true, true},
};

constexpr float kBoardBevel = 0.1f;  // world units of rounded edge on every board
// The still curved board's collider behind the menu: a level facet from -kMenuArcMiddle to
// kMenuArcMiddle (unit space; 0.44 a side on the board) and kMenuArcFacetsASide facets beside it.
constexpr float kMenuArcMiddle = 0.11f;
constexpr int kMenuArcFacetsASide = 5;

// The shop look with a board's finish: rounded, light-catching edges, and a level colour that
// tints the look rather than drowning it.
std::shared_ptr<Material> FinishedLook(const BoardKind& kind, const std::shared_ptr<Material>& look) {
    std::shared_ptr<Material> finished = look ? look->Clone() : nullptr;
    if (finished) {
        const bool round = kind.shape == BoardKind::Cylinder || kind.shape == BoardKind::Cone;
        finished->bevel = kBoardBevel;
        finished->bevelShape = round ? Material::BevelShape::Round : Material::BevelShape::Box;
        finished->tintKeepsLook = true;
        if (finished->texture) finished->texture->keepThumbnail = true;  // for the board's tone
    }
    return finished;
}

// The board's drawn mesh on its renderer and the collider the ball rolls on.
Collider* AddShape(GameObject* p, const BoardKind& kind, MeshRenderer* r) {
    Collider* collider = nullptr;
    switch (kind.shape) {
        case BoardKind::Flat:
        case BoardKind::Cube:
            r->mesh = Mesh(MeshData::Box());
            collider = p->AddComponent<BoxCollider>();
            break;
        case BoardKind::Hill:
        case BoardKind::Valley: {
            const bool valley = kind.shape == BoardKind::Valley;
            r->mesh = Mesh(MeshData::CurvedBoard(valley, 0.18f, 0.12f, 40));
            // The ball rolls on a coarser copy of the same arc (it lies within a few thousandths
            // of the drawn one). Its odd number of facets puts a level one, wide enough to rest
            // on, in the middle: the menu ball dropped onto the still hill stays on its top
            // instead of being pushed off a ridge between two narrow facets. Behind the menu the
            // still board has an arc with a wider level middle (StillBoardShape says why), within
            // 1.5 hundredths of the drawn one.
            auto arcOf = [](const MeshData& m) {
                StillBoardShape::Arc a;
                for (const auto& vert : m.vertices) a.vertices.push_back(vert.position);
                a.indices = m.indices;
                return a;
            };
            std::vector<float> edges;
            for (int i = 0; i <= kMenuArcFacetsASide; ++i) {
                const float x = kMenuArcMiddle + (0.5f - kMenuArcMiddle) * static_cast<float>(i) / kMenuArcFacetsASide;
                edges.insert(edges.begin(), -x);
                edges.push_back(x);
            }
            auto* shapes = p->AddComponent<StillBoardShape>();
            shapes->play = arcOf(MeshData::CurvedBoard(valley, 0.18f, 0.12f, 11));
            shapes->menu = arcOf(MeshData::CurvedBoard(valley, 0.18f, 0.12f, edges));
            auto* mc = p->AddComponent<MeshCollider>();
            shapes->UseMenuArc(false);
            collider = mc;
            break;
        }
        case BoardKind::Cylinder:
            r->mesh = Mesh(MeshData::Cylinder(48));
            collider = p->AddComponent<CylinderCollider>();
            break;
        case BoardKind::Cone:
            r->mesh = Mesh(MeshData::Cone(48));
            collider = p->AddComponent<ConeCollider>();
            break;
    }
    return collider;
}

// Where the ball's shadow lies: the top of the shape in its unit space.
std::function<bool(float x, float z, float& y)> TopOf(const BoardKind& kind) {
    switch (kind.shape) {
        case BoardKind::Flat:
        case BoardKind::Cube:
            return [](float x, float z, float& y) {
                y = 0.5f;
                return std::fabs(x) <= 0.5f && std::fabs(z) <= 0.5f;
            };
        case BoardKind::Hill:
        case BoardKind::Valley: {
            const float sag = 0.18f, half = 0.06f, radius = (0.25f + sag * sag) / (2.0f * sag);
            const float sign = kind.shape == BoardKind::Valley ? 1.0f : -1.0f;
            return [=](float x, float z, float& y) {
                const float cx = std::clamp(x, -0.5f, 0.5f);
                y = sign * (radius - std::sqrt(radius * radius - cx * cx) - 0.5f * sag) + half;
                return std::fabs(x) <= 0.5f && std::fabs(z) <= 0.5f;
            };
        }
        case BoardKind::Cylinder:
            return [](float x, float z, float& y) {
                y = 0.5f;
                return x * x + z * z <= 0.25f;
            };
        case BoardKind::Cone:
            return [](float x, float z, float& y) {
                const float r = std::sqrt(x * x + z * z);
                y = 0.5f - 2.0f * std::min(r, 0.5f);
                return r <= 0.5f;
            };
    }
    return {};
}

GameObject* MakePlatform(Scene& s, const BoardKind& kind, const std::shared_ptr<Material>& look,
                         const std::shared_ptr<PhysicsMaterial>& surface) {
    GameObject* p = s.CreateGameObject(kind.name);
    p->tag = "Platform";
    p->transform().SetLocalScale(kind.scale);
    // The flat plank is thinner than it is deep, so the camera sees the top the ball rolls on; it
    // sits lower by the difference, keeping its top where a unit-thick board's would be.
    if (kind.shape == BoardKind::Flat) p->transform().SetPosition({0.0f, 0.5f * (1.0f - kind.scale.y), 0.0f});
    auto* r = p->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(FinishedLook(kind, look));
    AddShape(p, kind, r)->SetMaterial(surface);
    p->AddComponent<BoardSurface>()->top = TopOf(kind);
    auto* pc = p->AddComponent<PlatformController>();
    pc->is3D = kind.is3D;
    pc->rotateX = kind.rotateX;
    pc->rotateZ = kind.rotateZ;
    p->SetActive(false);
    return p;
}

// The menu's widgets that MenuGameController drives.
struct MenuWidgets {
    Text* bestScore = nullptr;
    Button* tapToPlay = nullptr;
    Button* shop = nullptr;
    Button* leaderboard = nullptr;
    Button* store = nullptr;
};

// The in-game and continue panels' labels that MenuGameController and UiHandler write.
struct PanelLabels {
    Text* score = nullptr;
    Text* bestInGame = nullptr;
    Text* continueScore = nullptr;
    Text* continueBest = nullptr;
};

void AddCameraAndLight(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    ctx.camera = s.CreateGameObject("Main Camera");
    ctx.camera->tag = "MainCamera";
    glm::vec3 eye{0.0f, 8.2f, -13.0f};
    ctx.camera->transform().SetPosition(eye);
    ctx.camera->transform().SetRotation(LookRotation(eye, {0.0f, 0.1f, 0.0f}));
    ctx.camera->AddComponent<Camera>()->fieldOfView = 52.0f;

    ctx.light = s.CreateGameObject("Directional Light");
    ctx.light->transform().SetRotation(LookRotation({0, 0, 0}, {0.35f, -1.0f, 0.55f}));
    ctx.light->AddComponent<Light>();
}

// The full-screen picture behind the 3D scene, in the first level's colours.
void AddBackground(GameSceneContext& ctx) {
    const auto& sky = GameConstants::BACKGROUND_LEVEL_1;
    ctx.background = ui::MakeBackground(*ctx.scene, Texture::Gradient2x2(sky[0], sky[1], sky[2], sky[3]));
    ctx.backgroundCanvas = ctx.background->gameObject()->transform().parent()->gameObject();
}

void AddScoreKeeping(GameSceneContext& ctx) {
    ctx.scoringSystem = ctx.scene->CreateGameObject("ScoringSystem");
    ctx.scoringSystem->AddComponent<ScoringSystem>();
    ctx.scoresController = ctx.scene->CreateGameObject("ScoresController");
    ctx.scoresController->AddComponent<ScoresController>()->scoringSystem = ctx.scoringSystem->ref();
}

// The sound switch; its button lives on the menu panel.
void AddSoundSwitch(GameSceneContext& ctx) {
    ctx.sound = MakeClickSound(*ctx.scene);
    ctx.sound->soundOnSprite = Resources::LoadSprite("icons/sound_on");
    ctx.sound->soundOffSprite = Resources::LoadSprite("icons/sound_off");
}

// The ball. Its bounce on a board is its bounciness (0.97 in the menu, 0.72 in play) times the
// board's (MenuGameController switches the boards' surface between menu and play).
void AddBall(GameSceneContext& ctx) {
    auto bouncy = std::make_shared<PhysicsMaterial>();
    bouncy->bounciness = 0.97f;
    bouncy->dynamicFriction = 0.6f;
    bouncy->staticFriction = 0.6f;
    bouncy->bounceCombine = PhysicsMaterialCombine::Multiply;
    GameObject* ball = ctx.scene->CreateGameObject("Ball");
    ball->tag = "Ball";
    ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
    ball->AddComponent<MeshRenderer>()->mesh = Mesh(MeshData::Sphere(48, 24));
    ball->AddComponent<SphereCollider>()->SetMaterial(bouncy);
    ball->AddComponent<Rigidbody>()->mass = 5.0f;
    ball->AddComponent<ConstantForce>();
    ball->AddComponent<AudioSource>()->clip = Resources::LoadClip("bounce");
    auto* ballCtl = ball->AddComponent<BallController>();
    ballCtl->bouncyMaterial = bouncy;
    ballCtl->soundController = ctx.sound->gameObject()->ref();
    ball->AddComponent<WindController>();
    ctx.ball = ball;
}

// The six platforms, in level order, all inactive until the level's one is chosen.
void AddPlatforms(GameSceneContext& ctx) {
    auto board = std::make_shared<PhysicsMaterial>();
    board->bounciness = MenuGameController::PLAY_BOARD_BOUNCINESS;
    board->bounceCombine = PhysicsMaterialCombine::Multiply;
    board->dynamicFriction = 0.6f;
    board->staticFriction = 0.6f;
    // The look chosen in the shop; each level tints the platform's own copy with its colour.
    auto look = PlatformShopController::LoadChosenPlatformMaterial();
    for (const auto& kind : kPlatforms) ctx.platforms.push_back(MakePlatform(*ctx.scene, kind, look, board));
    ctx.boardSurface = board;
}

void AddCanvas(GameSceneContext& ctx) {
    const ui::ScreenRoot root = ui::MakeScreenRoot(*ctx.scene);
    ctx.canvas = root.canvas;
    ctx.safeArea = root.safeArea;
}

MenuWidgets AddMenuPanel(GameSceneContext& ctx) {
    using namespace ui;
    Scene& s = *ctx.scene;
    GameObject* menu = ctx.mainMenuPanel = MakePanel(s, "MainMenuPanel", ctx.safeArea);
    MenuWidgets w;
    MakeImage(s, "Logo", menu, {0.5f, 0.0f}, {0, 150}, {470, 118}, kWhite, "logo")->preserveAspect = true;
    // The best score sits in one row between the board and the play button, clear of the ball's bounce.
    MakeImage(s, "BestScorePill", menu, {0.5f, 1.0f}, {0, -384}, {260, 52}, glm::vec4(0, 0, 0, 0.28f), "", 26)
        ->raycastTarget = false;
    MakeLabel(s, "BestScoreCaption", menu, {0.5f, 1.0f}, {-60, -384}, {100, 40}, "BEST", 26, true, kSoftWhite,
              HAlign::Right);
    w.bestScore = MakeLabel(s, "BestScoreText", menu, {0.5f, 1.0f}, {70, -384}, {116, 48}, "0", 38, true, kWhite,
                            HAlign::Left);
    w.tapToPlay = MakeButton(s, "TapToPlayButton", menu, {0.5f, 1.0f}, {0, -290}, {380, 118}, "TAP TO PLAY", kAccent,
                             44);
    w.shop = MakeIconButton(s, "ShopButton", menu, {0.5f, 1.0f}, {-150, -120}, 96, "shop", kAccentDark);
    Button* soundButton =
        MakeIconButton(s, "SoundButton", menu, {0.5f, 1.0f}, {0, -120}, 96, "sound_on", glm::vec4(0.2f, 0.6f, 0.95f, 1));
    w.leaderboard = MakeIconButton(s, "LeaderboardButton", menu, {0.5f, 1.0f}, {150, -120}, 96, "leaderboard",
                                   glm::vec4(0.45f, 0.3f, 0.9f, 1));
    w.store = MakeIconButton(s, "StoreButton", menu, {1.0f, 0.0f}, {-60, 60}, 72, "play", kAccent);
    w.store->gameObject()->SetActive(false);  // nothing to open yet

    SoundController* sound = ctx.sound;
    sound->soundButton = soundButton;
    soundButton->targetGraphic = soundButton->gameObject()->transform().children()[0]->gameObject()->GetComponent<Image>();
    for (Button* b : {w.tapToPlay, w.shop, w.leaderboard}) b->AddListener([sound] { sound->PlayButtonClickSound(); });
    soundButton->AddListener([sound] { sound->PlaySoundButtonClickSound(); });
    return w;
}

// The score, the best score and the wind's picture and strength during play.
void AddGamePanel(GameSceneContext& ctx, PanelLabels& labels) {
    using namespace ui;
    Scene& s = *ctx.scene;
    GameObject* panel = ctx.gamePanel = MakePanel(s, "GamePanel", ctx.safeArea);
    labels.score = MakeLabel(s, "ScoreText", panel, {0.5f, 0.0f}, {0, 150}, {480, 100}, "0", 92);
    MakeLabel(s, "BestScoreInGameCaption", panel, {1.0f, 0.0f}, {-80, 40}, {140, 28}, "BEST", 22, true, kSoftWhite);
    labels.bestInGame = MakeLabel(s, "BestScoreInGameText", panel, {1.0f, 0.0f}, {-80, 72}, {140, 40}, "0", 34);
    ctx.windImage = MakeImage(s, "WindImage", panel, {0.0f, 0.0f}, {70, 56}, {64, 64}, kWhite, "");
    ctx.windImage->preserveAspect = true;
    ctx.windImage->color.a = 0.0f;  // shown once the wind has a picture
    ctx.windSizeText = MakeLabel(s, "WindSizeText", panel, {0.0f, 0.0f}, {70, 104}, {140, 30}, "", 24);
    // How to play, under the board, in the first game only, on a dark backing that keeps it
    // readable over snow as over a night sky.
    Image* hintBacking =
        MakeImage(s, "HintBacking", panel, {0.5f, 1.0f}, {0, -250}, {500, 50}, glm::vec4(0.03f, 0.05f, 0.12f, 0.62f), "", 25);
    hintBacking->raycastTarget = false;
    Text* hint = MakeLabel(s, "HintText", panel, {0.5f, 1.0f}, {0, -250}, {480, 40}, "", 27, true, kWhite);
    auto* hints = panel->AddComponent<HintController>();
    hints->hint = hint;
    hints->backing = hintBacking;
    panel->SetActive(false);
}

// The card shown when the ball falls: the score, the best score, continue and finish.
void AddContinuePanel(GameSceneContext& ctx, PanelLabels& labels) {
    using namespace ui;
    Scene& s = *ctx.scene;
    GameObject* cont = ctx.continuePanel = MakePanel(s, "ContinueGamePanel", ctx.canvas);
    cont->AddComponent<Image>()->color = kDim;  // over the whole screen; the card stays in the safe area
    GameObject* safe = MakePanel(s, "ContinueSafeArea", cont, true);
    GameObject* card = ctx.continueCard =
        MakeImage(s, "ContinueCard", safe, {0.5f, 0.5f}, {0, 0}, {440, 560}, kCard, "", 36)->gameObject();
    MakeLabel(s, "ContinueTitleText", card, {0.5f, 0.0f}, {0, 70}, {400, 60}, "YOU FELL!", 48);
    MakeLabel(s, "ContinueScoreCaption", card, {0.5f, 0.0f}, {0, 140}, {400, 30}, "SCORE", 24, true, kSoftWhite);
    labels.continueScore = MakeLabel(s, "ContinueScoreText", card, {0.5f, 0.0f}, {0, 192}, {400, 76}, "0", 72);
    MakeLabel(s, "ContinueBestCaption", card, {0.5f, 0.0f}, {0, 256}, {400, 28}, "BEST", 22, true, kSoftWhite);
    labels.continueBest = MakeLabel(s, "ContinueBestScoreText", card, {0.5f, 0.0f}, {0, 292}, {400, 44}, "0", 38);
    ctx.continueButton =
        MakeButton(s, "ContinueButton", card, {0.5f, 1.0f}, {0, -160}, {340, 92}, "CONTINUE", kAccent, 36);
    const glm::vec4 finishColor{0.35f, 0.4f, 0.55f, 1};
    ctx.finishButton = MakeButton(s, "FinishButton", card, {0.5f, 1.0f}, {0, -62}, {340, 76}, "FINISH", finishColor, 30);
    auto* layout = cont->AddComponent<ContinueCardLayout>();
    layout->card = card->GetComponent<RectTransform>()->ref<RectTransform>();
    layout->continueButton = ctx.continueButton;
    layout->finishButton = ctx.finishButton;
    layout->finishColor = finishColor;
    layout->onlyChoiceColor = kAccent;
    SoundController* sound = ctx.sound;
    for (Button* b : {ctx.continueButton, ctx.finishButton})
        b->AddListener([sound] { sound->PlayButtonClickSound(); });
    cont->SetActive(false);
}

void AddUiHandler(GameSceneContext& ctx, const PanelLabels& labels) {
    ctx.uiHandler = ctx.scene->CreateGameObject("UIHandler");
    auto* handler = ctx.uiHandler->AddComponent<UiHandler>();
    handler->scoringSystem = ctx.scoringSystem->ref();
    handler->ball = ctx.ball->ref();
    handler->score = labels.score;
    handler->windSize = ctx.windSizeText;
    handler->windImage = ctx.windImage;
}

// The level chooser, both spawners and the game-services wrapper.
void AddGameSystems(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    ctx.levelDeterminer = s.CreateGameObject("LevelDeterminer");
    auto* levelDeterminer = ctx.levelDeterminer->AddComponent<LevelDeterminer>();
    for (GameObject* p : ctx.platforms) levelDeterminer->platforms.push_back(p->ref());
    levelDeterminer->scoringSystem = ctx.scoringSystem->ref();

    ctx.gameHelperCreator = s.CreateGameObject("GameHelperCreator");
    ctx.gameHelperCreator->AddComponent<GameHelperCreator>();
    ctx.phenomenonCreator = s.CreateGameObject("PhenomenonCreator");
    ctx.phenomenonCreator->AddComponent<PhenomenonCreator>();
    ctx.playGames = s.CreateGameObject("PlayGamesController");
    ctx.playGames->AddComponent<PlayGamesController>();
}

void AddMenuGameController(GameSceneContext& ctx, const MenuWidgets& w, const PanelLabels& labels) {
    ctx.menuController = ctx.scene->CreateGameObject("MenuGameController");
    auto* ctl = ctx.menu = ctx.menuController->AddComponent<MenuGameController>();
    ctl->mainMenuPanel = ctx.mainMenuPanel->ref();
    ctl->tapToPlayButton = w.tapToPlay->ref<Button>();
    ctl->bestScore = w.bestScore->ref<Text>();
    ctl->shopButton = w.shop->ref<Button>();
    ctl->goToStore = w.store->ref<Button>();
    ctl->showLeaderboard = w.leaderboard->ref<Button>();
    ctl->gamePanel = ctx.gamePanel->ref();
    ctl->bestScoreInGame = labels.bestInGame->ref<Text>();
    ctl->continueGamePanel = ctx.continuePanel->ref();
    ctl->scoreText = labels.continueScore->ref<Text>();
    ctl->bestScoreText = labels.continueBest->ref<Text>();
    ctl->watchAdGameButton = ctx.continueButton->ref<Button>();
    ctl->ball = ctx.ball->ref();
    ctl->platform = ctx.platforms.front()->ref();
    ctl->gameHelperCreator = ctx.gameHelperCreator->ref();
    ctl->phenomenonCreator = ctx.phenomenonCreator->ref();
    ctl->scoresController = ctx.scoresController->ref();
    ctl->scoringSystem = ctx.scoringSystem->ref();
    ctl->leaderboardController = ctx.playGames->ref();
    ctl->levelDeterminer = ctx.levelDeterminer->ref();
    ctl->boardSurface = ctx.boardSurface;
    ctx.ball->GetComponent<BallController>()->menuAndGameController = ctx.menuController->ref();
}

// Opened from the menu; the screens builder fills its content with the game's switches.
void AddSettingsPanel(GameSceneContext& ctx) {
    using namespace ui;
    Scene& s = *ctx.scene;
    ctx.settingsPanel = MakePanel(s, "SettingsPanel", ctx.canvas);
    ctx.settingsPanel->AddComponent<Image>()->color = kDim;  // over the whole screen
    GameObject* safe = MakePanel(s, "SettingsSafeArea", ctx.settingsPanel, true);
    GameObject* card =
        MakeImage(s, "SettingsCard", safe, {0.5f, 0.5f}, {0, 0}, {460, 700}, kCard, "", 36)->gameObject();
    MakeLabel(s, "SettingsTitleText", card, {0.5f, 0.0f}, {0, 56}, {400, 56}, "SETTINGS", 42);
    ctx.settingsContent = MakeRect(s, "SettingsContent", card, {0.5f, 0.5f}, {0, 30}, {420, 560});
    ctx.settingsPanel->SetActive(false);
}

}  // namespace

// The objects are made in a fixed order (it is the order in which their components run), each
// step filling in its part of the context that the subsystems' builders then add to.
void BuildGameScene(Scene& s) {
    GameSceneContext ctx;
    ctx.scene = &s;
    AddCameraAndLight(ctx);
    AddBackground(ctx);
    AddScoreKeeping(ctx);
    AddSoundSwitch(ctx);
    AddBall(ctx);
    AddPlatforms(ctx);

    AddCanvas(ctx);
    const MenuWidgets menu = AddMenuPanel(ctx);
    PanelLabels labels;
    AddGamePanel(ctx, labels);
    AddContinuePanel(ctx, labels);
    AddUiHandler(ctx, labels);
    AddGameSystems(ctx);
    AddMenuGameController(ctx, menu, labels);
    AddSettingsPanel(ctx);

    BuildWindContent(ctx);
    BuildEnvironmentContent(ctx);
    BuildScreensContent(ctx);
    BuildPowerupContent(ctx);
    BuildWeatherContent(ctx);
    BuildServicesContent(ctx);
    BuildSoundContent(ctx);
    BuildFeedbackContent(ctx);

    // Watching a finished game again: a label says so. Made last, so the game's own objects
    // are made (and run) in the order they were when it was played.
    if (engine::replay::Watching()) {
        Text* label = ui::MakeLabel(s, "ReplayText", ctx.safeArea, {0.5f, 0.0f}, {0, 40}, {300, 56}, "REPLAY", 40, true,
                                    ui::kAccent);
        label->raycastTarget = false;
    }
}

}  // namespace game
