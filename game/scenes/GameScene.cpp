// The "Game" scene: camera, light, background, the ball, the six platforms, the menu, in-game
// and continue panels, and the components that run them.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "engine/ui/EventSystem.h"
#include "game/core/BallController.h"
#include "game/core/GameConstants.h"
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
    {"2d_1", BoardKind::Flat, {4.0f, 1.0f, 0.2f}, false, false, true},
    {"2d_2", BoardKind::Hill, {4.0f, 2.0f, 1.0f}, false, false, true},
    {"2d_3", BoardKind::Valley, {4.0f, 2.0f, 1.0f}, false, false, true},
    {"Cube", BoardKind::Cube, {4.0f, 0.2f, 4.0f}, true, true, true},
    {"Cylinder", BoardKind::Cylinder, {4.0f, 0.2f, 4.0f}, true, true, true},
    {"Cone", BoardKind::Cone, {4.0f, 0.4f, 4.0f}, true, true, true},
};

GameObject* MakePlatform(Scene& s, const BoardKind& kind, const std::shared_ptr<Material>& look,
                         const std::shared_ptr<PhysicsMaterial>& surface) {
    GameObject* p = s.CreateGameObject(kind.name);
    p->tag = "Platform";
    p->transform().SetLocalScale(kind.scale);
    auto* r = p->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(look);
    Collider* collider = nullptr;
    switch (kind.shape) {
        case BoardKind::Flat:
        case BoardKind::Cube:
            r->mesh = Mesh(MeshData::Box());
            collider = p->AddComponent<BoxCollider>();
            break;
        case BoardKind::Hill:
        case BoardKind::Valley: {
            r->mesh = Mesh(MeshData::CurvedBoard(kind.shape == BoardKind::Valley, 0.18f, 0.12f, 40));
            auto* mc = p->AddComponent<MeshCollider>();
            std::vector<glm::vec3> v;
            for (const auto& vert : r->mesh->vertices) v.push_back(vert.position);
            mc->SetMesh(std::move(v), r->mesh->indices);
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
    collider->SetMaterial(surface);
    auto* pc = p->AddComponent<PlatformController>();
    pc->is3D = kind.is3D;
    pc->rotateX = kind.rotateX;
    pc->rotateZ = kind.rotateZ;
    p->SetActive(false);
    return p;
}

}  // namespace

void BuildGameScene(Scene& s) {
    using namespace ui;
    // Camera and light.
    GameObject* cam = s.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    glm::vec3 eye{0.0f, 4.0f, -12.5f};
    cam->transform().SetPosition(eye);
    cam->transform().SetRotation(LookRotation(eye, {0.0f, 0.3f, 0.0f}));
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 52.0f;

    GameObject* light = s.CreateGameObject("Directional Light");
    light->transform().SetRotation(LookRotation({0, 0, 0}, {0.35f, -1.0f, 0.55f}));
    light->AddComponent<Light>();

    // Background picture behind the 3D scene.
    GameObject* backCanvas = MakeCanvas(s, "BackgroundCanvas", -10, true);
    Image* background = MakeImage(s, "Background", backCanvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, kWhite);
    background->gameObject()->GetComponent<RectTransform>()->Stretch();
    background->raycastTarget = false;
    const auto& sky = GameConstants::BACKGROUND_LEVEL_1;
    background->sprite = Texture::Gradient2x2(sky[0], sky[1], sky[2], sky[3]);

    // Score keeping.
    GameObject* scoring = s.CreateGameObject("ScoringSystem");
    scoring->AddComponent<ScoringSystem>();
    GameObject* scoresObj = s.CreateGameObject("ScoresController");
    scoresObj->AddComponent<ScoresController>()->scoringSystem = scoring->ref();

    // Sound switch (its button lives on the menu; see below).
    GameObject* soundObj = s.CreateGameObject("SoundController");
    auto* sound = soundObj->AddComponent<SoundController>();
    soundObj->AddComponent<AudioSource>()->clip = Resources::LoadClip("click");
    sound->soundOnSprite = Resources::LoadSprite("icons/sound_on");
    sound->soundOffSprite = Resources::LoadSprite("icons/sound_off");

    // The ball.
    auto bouncy = std::make_shared<PhysicsMaterial>();
    bouncy->bounciness = 0.97f;
    bouncy->dynamicFriction = 0.6f;
    bouncy->staticFriction = 0.6f;
    bouncy->bounceCombine = PhysicsMaterialCombine::Maximum;
    GameObject* ball = s.CreateGameObject("Ball");
    ball->tag = "Ball";
    ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
    ball->AddComponent<MeshRenderer>()->mesh = Mesh(MeshData::Sphere(48, 24));
    ball->AddComponent<SphereCollider>()->SetMaterial(bouncy);
    ball->AddComponent<Rigidbody>()->mass = 5.0f;
    ball->AddComponent<ConstantForce>();
    ball->AddComponent<AudioSource>()->clip = Resources::LoadClip("bounce");
    auto* ballCtl = ball->AddComponent<BallController>();
    ballCtl->bouncyMaterial = bouncy;
    ballCtl->soundController = soundObj->ref();
    ball->AddComponent<WindController>();

    // Platforms, in level order.
    auto board = std::make_shared<PhysicsMaterial>();
    board->bounciness = 0.0f;
    board->dynamicFriction = 0.6f;
    board->staticFriction = 0.6f;
    // The look chosen in the shop; each level tints the platform's own copy with its colour.
    auto look = PlatformShopController::LoadChosenPlatformMaterial();
    std::vector<GameObjectRef> platforms;
    for (const auto& kind : kPlatforms) platforms.push_back(MakePlatform(s, kind, look, board)->ref());

    // UI.
    s.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = MakeCanvas(s, "Canvas", 0);
    GameObject* safe = MakePanel(s, "SafeArea", canvas, true);

    // Menu panel.
    GameObject* menu = MakePanel(s, "MainMenuPanel", safe);
    MakeImage(s, "Logo", menu, {0.5f, 0.0f}, {0, 150}, {470, 118}, kWhite, "logo")->preserveAspect = true;
    // The best score sits in one row between the board and the play button, clear of the ball's bounce.
    MakeImage(s, "BestScorePill", menu, {0.5f, 1.0f}, {0, -384}, {260, 52}, glm::vec4(0, 0, 0, 0.28f), "", 26)
        ->raycastTarget = false;
    MakeLabel(s, "BestScoreCaption", menu, {0.5f, 1.0f}, {-60, -384}, {100, 40}, "BEST", 26, true, kSoftWhite,
              HAlign::Right);
    Text* bestScore = MakeLabel(s, "BestScoreText", menu, {0.5f, 1.0f}, {76, -384}, {140, 48}, "0", 38, true, kWhite,
                                HAlign::Left);
    Button* tap = MakeButton(s, "TapToPlayButton", menu, {0.5f, 1.0f}, {0, -290}, {380, 118}, "TAP TO PLAY", kAccent,
                             44);
    Button* shop = MakeIconButton(s, "ShopButton", menu, {0.5f, 1.0f}, {-150, -120}, 96, "shop", kAccentDark);
    Button* soundButton =
        MakeIconButton(s, "SoundButton", menu, {0.5f, 1.0f}, {0, -120}, 96, "sound_on", glm::vec4(0.2f, 0.6f, 0.95f, 1));
    Button* board3 = MakeIconButton(s, "LeaderboardButton", menu, {0.5f, 1.0f}, {150, -120}, 96, "leaderboard",
                                    glm::vec4(0.45f, 0.3f, 0.9f, 1));
    Button* store = MakeIconButton(s, "StoreButton", menu, {1.0f, 0.0f}, {-60, 60}, 72, "play", kAccent);
    store->gameObject()->SetActive(false);  // nothing to open yet
    sound->soundButton = soundButton;
    soundButton->targetGraphic = soundButton->gameObject()->transform().children()[0]->gameObject()->GetComponent<Image>();
    for (Button* b : {tap, shop, board3}) b->AddListener([sound] { sound->PlayButtonClickSound(); });
    soundButton->AddListener([sound] { sound->PlaySoundButtonClickSound(); });

    // In-game panel.
    GameObject* gamePanel = MakePanel(s, "GamePanel", safe);
    Text* scoreLabel = MakeLabel(s, "ScoreText", gamePanel, {0.5f, 0.0f}, {0, 150}, {480, 100}, "0", 92);
    MakeLabel(s, "BestScoreInGameCaption", gamePanel, {1.0f, 0.0f}, {-80, 40}, {140, 28}, "BEST", 22, true, kSoftWhite);
    Text* bestInGame = MakeLabel(s, "BestScoreInGameText", gamePanel, {1.0f, 0.0f}, {-80, 72}, {140, 40}, "0", 34);
    Image* windImage = MakeImage(s, "WindImage", gamePanel, {0.0f, 0.0f}, {70, 56}, {64, 64}, kWhite, "");
    windImage->preserveAspect = true;
    windImage->color.a = 0.0f;  // shown once the wind has a picture
    Text* windSize = MakeLabel(s, "WindSizeText", gamePanel, {0.0f, 0.0f}, {70, 104}, {140, 30}, "", 24);
    gamePanel->SetActive(false);

    // Continue panel.
    GameObject* cont = MakePanel(s, "ContinueGamePanel", canvas);
    cont->AddComponent<Image>()->color = kDim;
    GameObject* card = MakeImage(s, "ContinueCard", cont, {0.5f, 0.5f}, {0, 0}, {440, 560}, kCard, "", 36)->gameObject();
    MakeLabel(s, "ContinueTitleText", card, {0.5f, 0.0f}, {0, 70}, {400, 60}, "YOU FELL!", 48);
    MakeLabel(s, "ContinueScoreCaption", card, {0.5f, 0.0f}, {0, 140}, {400, 30}, "SCORE", 24, true, kSoftWhite);
    Text* contScore = MakeLabel(s, "ContinueScoreText", card, {0.5f, 0.0f}, {0, 192}, {400, 76}, "0", 72);
    MakeLabel(s, "ContinueBestCaption", card, {0.5f, 0.0f}, {0, 256}, {400, 28}, "BEST", 22, true, kSoftWhite);
    Text* contBest = MakeLabel(s, "ContinueBestScoreText", card, {0.5f, 0.0f}, {0, 292}, {400, 44}, "0", 38);
    Button* contButton = MakeButton(s, "ContinueButton", card, {0.5f, 1.0f}, {0, -160}, {340, 92}, "CONTINUE", kAccent, 36);
    Button* finish = MakeButton(s, "FinishButton", card, {0.5f, 1.0f}, {0, -62}, {340, 76}, "FINISH",
                                glm::vec4(0.35f, 0.4f, 0.55f, 1), 30);
    for (Button* b : {contButton, finish}) b->AddListener([sound] { sound->PlayButtonClickSound(); });
    cont->SetActive(false);

    // Panels' controllers.
    GameObject* ui = s.CreateGameObject("UIHandler");
    auto* handler = ui->AddComponent<UiHandler>();
    handler->scoringSystem = scoring->ref();
    handler->ball = ball->ref();
    handler->score = scoreLabel;
    handler->windSize = windSize;
    handler->windImage = windImage;

    GameObject* levels = s.CreateGameObject("LevelDeterminer");
    auto* levelDeterminer = levels->AddComponent<LevelDeterminer>();
    levelDeterminer->platforms = platforms;
    levelDeterminer->scoringSystem = scoring->ref();

    GameObject* helpers = s.CreateGameObject("GameHelperCreator");
    helpers->AddComponent<GameHelperCreator>();
    GameObject* weather = s.CreateGameObject("PhenomenonCreator");
    weather->AddComponent<PhenomenonCreator>();
    GameObject* services = s.CreateGameObject("PlayGamesController");
    services->AddComponent<PlayGamesController>();

    GameObject* ctlObj = s.CreateGameObject("MenuGameController");
    auto* ctl = ctlObj->AddComponent<MenuGameController>();
    ctl->mainMenuPanel = menu->ref();
    ctl->tapToPlayButton = tap;
    ctl->bestScore = bestScore;
    ctl->shopButton = shop;
    ctl->goToStore = store;
    ctl->showLeaderboard = board3;
    ctl->gamePanel = gamePanel->ref();
    ctl->bestScoreInGame = bestInGame;
    ctl->continueGamePanel = cont->ref();
    ctl->scoreText = contScore;
    ctl->bestScoreText = contBest;
    ctl->watchAdGameButton = contButton;
    ctl->ball = ball->ref();
    ctl->platform = platforms.front();
    ctl->gameHelperCreator = helpers->ref();
    ctl->phenomenonCreator = weather->ref();
    ctl->scoresController = scoresObj->ref();
    ctl->scoringSystem = scoring->ref();
    ctl->leaderboardController = services->ref();
    ctl->levelDeterminer = levels->ref();
    ballCtl->menuAndGameController = ctlObj->ref();

    // The settings panel: opened from the menu, holds the game's switches.
    GameObject* settings = MakePanel(s, "SettingsPanel", canvas);
    settings->AddComponent<Image>()->color = kDim;
    GameObject* settingsCard =
        MakeImage(s, "SettingsCard", settings, {0.5f, 0.5f}, {0, 0}, {460, 700}, kCard, "", 36)->gameObject();
    MakeLabel(s, "SettingsTitleText", settingsCard, {0.5f, 0.0f}, {0, 56}, {400, 56}, "SETTINGS", 42);
    GameObject* settingsContent = MakeRect(s, "SettingsContent", settingsCard, {0.5f, 0.5f}, {0, 30}, {420, 560});
    settings->SetActive(false);

    GameSceneContext ctx;
    ctx.scene = &s;
    ctx.camera = cam;
    ctx.light = light;
    ctx.backgroundCanvas = backCanvas;
    ctx.background = background;
    ctx.ball = ball;
    for (auto& p : platforms) ctx.platforms.push_back(p.get());
    ctx.scoringSystem = scoring;
    ctx.scoresController = scoresObj;
    ctx.uiHandler = ui;
    ctx.levelDeterminer = levels;
    ctx.gameHelperCreator = helpers;
    ctx.phenomenonCreator = weather;
    ctx.playGames = services;
    ctx.menuController = ctlObj;
    ctx.menu = ctl;
    ctx.sound = sound;
    ctx.canvas = canvas;
    ctx.safeArea = safe;
    ctx.mainMenuPanel = menu;
    ctx.gamePanel = gamePanel;
    ctx.continuePanel = cont;
    ctx.continueCard = card;
    ctx.settingsPanel = settings;
    ctx.settingsContent = settingsContent;
    ctx.continueButton = contButton;
    ctx.finishButton = finish;
    ctx.windSizeText = windSize;
    ctx.windImage = windImage;
    BuildWindContent(ctx);
    BuildEnvironmentContent(ctx);
    BuildScreensContent(ctx);
    BuildPowerupContent(ctx);
    BuildWeatherContent(ctx);
    BuildServicesContent(ctx);
}

}  // namespace game
