// The power-ups' part of the "Game" scene: one template per power-up kind for the spawner, each
// a picture on a quad that flies from depth 20 towards the camera, and the tray of power-up icons
// on the in-game panel.
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "game/powerups/BallHelpers.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/powerups/HelperFlightController.h"
#include "game/powerups/PlatformHelpers.h"
#include "game/powerups/SceneHelpers.h"
#include "game/powerups/ScoreHelpers.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"

namespace game {
using namespace engine;

namespace {

constexpr float kHelperSize = 2.4f;      // world units across the picture
constexpr int kTraySlots = 4;
constexpr float kTraySlotSize = 56.0f;   // canvas units
constexpr float kTraySlotGap = 14.0f;

// The object is named after its kind (the tray picks icons by that name); its picture stays
// hidden until its first frame has put it at its start position.
template <typename Kind>
Template HelperTemplate(const char* name, const char* picture) {
    return [name, picture](Scene& s) {
        GameObject* o = s.CreateGameObject(name);
        o->tag = "GameHelper";
        o->transform().SetPosition({0.0f, 4.5f, GameHelper::START_DEPTH});
        o->transform().SetLocalScale({kHelperSize, kHelperSize, 1.0f});
        auto* look = o->AddComponent<SpriteRenderer>();
        look->sprite = Resources::LoadSprite(picture);
        look->enabled = false;
        o->AddComponent<Kind>();
        o->AddComponent<HelperFlightController>()->speed = HelperFlightController::DEFAULT_SPEED;
        return o;
    };
}

}  // namespace

void BuildPowerupContent(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    auto* creator = ctx.gameHelperCreator ? ctx.gameHelperCreator->GetComponent<GameHelperCreator>() : nullptr;
    if (!creator) return;

    creator->gameHelperTemplates = {
        HelperTemplate<Plus500Helper>("Plus500Helper", "powerups/plus500"),
        HelperTemplate<DoubleScorerHelper>("DoubleScorerHelper", "powerups/double_score"),
        HelperTemplate<HalfScorerHelper>("HalfScorerHelper", "powerups/half_score"),
        HelperTemplate<HeavyBall>("HeavyBall", "powerups/heavy_ball"),
        HelperTemplate<SmallerBallMaker>("SmallerBallMaker", "powerups/small_ball"),
        HelperTemplate<PlatformWidener>("PlatformWidener", "powerups/widen_platform"),
        HelperTemplate<PlatformNarrower>("PlatformNarrower", "powerups/narrow_platform"),
        HelperTemplate<NoWind>("NoWind", "powerups/no_wind"),
        HelperTemplate<NightTimeHelper>("NightTimeHelper", "powerups/night"),
    };

    // The tray: a row of icon slots under the score, empty (invisible) to begin with.
    if (!ctx.gamePanel) return;
    const float rowWidth = kTraySlots * kTraySlotSize + (kTraySlots - 1) * kTraySlotGap;
    GameObject* tray = ui::MakeRect(s, "ActiveHelperPanel", ctx.gamePanel, {0.5f, 0.0f}, {0, 236},
                                    {rowWidth, kTraySlotSize});
    for (int i = 0; i < kTraySlots; ++i) {
        float x = -rowWidth * 0.5f + kTraySlotSize * 0.5f + i * (kTraySlotSize + kTraySlotGap);
        Image* slot = ui::MakeImage(s, "ActiveHelperSlot" + std::to_string(i), tray, {0.5f, 0.5f}, {x, 0},
                                    {kTraySlotSize, kTraySlotSize}, {1, 1, 1, 0});
        slot->preserveAspect = true;
        slot->raycastTarget = false;
    }
    creator->activeHelperPanel = tray->ref();
}

}  // namespace game
