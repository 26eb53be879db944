// What the player sees of the moments of a game: the power-ups' burst of sparks, chimes and the
// rows on the in-game panel that show each acting power-up with the time it has left; the
// continue panel arriving after a fall; the background's pictures fading into one another.
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneComponents.h"
#include "game/core/ContactShadowController.h"
#include "game/environment/BackgroundFadeController.h"
#include "game/powerups/PowerupFeedbackController.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"
#include "game/screens/PanelIntroController.h"

namespace game {
using namespace engine;

namespace {
constexpr int kEffectRows = 3;
constexpr float kEffectRowTop = 300.0f;  // canvas units from the top, under the power-up tray
constexpr float kEffectRowHeight = 50.0f;
}  // namespace

void BuildFeedbackContent(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    // Power-ups.
    GameObject* fbObj = s.CreateGameObject("PowerupFeedback");
    auto* feedback = fbObj->AddComponent<PowerupFeedbackController>();
    feedback->sound = ctx.sound;
    feedback->collectGood = MakeSoundSource(s, fbObj, "PowerupSound", "powerup");
    feedback->collectBad = MakeSoundSource(s, fbObj, "PowerupBadSound", "powerup_bad");
    feedback->effectEnd = MakeSoundSource(s, fbObj, "PowerupEndSound", "powerdown");

    GameObject* burstObj = s.CreateGameObject("PowerupBurst", fbObj);
    auto* burst = burstObj->AddComponent<ParticleSystem>();
    burst->playOnAwake = false;
    burst->looping = false;
    burst->duration = 0.1f;
    burst->rateOverTime = 0.0f;
    burst->bursts = {{0.0f, 48}};
    burst->maxParticles = 160;
    burst->shapeBox = {0.6f, 0.6f, 0.2f};
    burst->startLifetime = 0.75f;
    burst->startLifetimeJitter = 0.2f;
    burst->startVelocity = {0.0f, 1.0f, 0.0f};
    burst->startVelocityJitter = {5.0f, 5.0f, 2.0f};
    burst->gravityModifier = 0.5f;
    burst->startSize = 0.22f;
    burst->startSizeJitter = 0.08f;
    burst->additive = true;
    feedback->burst = burst;

    if (ctx.gamePanel) {
        for (int i = 0; i < kEffectRows; ++i) {
            const std::string n = std::to_string(i);
            GameObject* row = ui::MakeRect(s, "ActiveEffect" + n, ctx.gamePanel, {0.5f, 0.0f},
                                           {0, kEffectRowTop + i * kEffectRowHeight}, {260, 44});
            PowerupFeedbackController::Row r;
            r.root = row;
            ui::MakeImage(s, "ActiveEffectBack" + n, row, {0.5f, 0.5f}, {0, 0}, {260, 44}, {0, 0, 0, 0.35f}, "", 22)
                ->raycastTarget = false;
            r.icon = ui::MakeImage(s, "ActiveEffectIcon" + n, row, {0.5f, 0.5f}, {-104, 0}, {38, 38}, ui::kWhite);
            r.icon->preserveAspect = true;
            r.icon->raycastTarget = false;
            ui::MakeImage(s, "ActiveEffectTrack" + n, row, {0.5f, 0.5f}, {-4, 0}, {132, 10}, {1, 1, 1, 0.25f}, "", 5)
                ->raycastTarget = false;
            r.bar = ui::MakeImage(s, "ActiveEffectBar" + n, row, {0.5f, 0.5f}, {-4, 0}, {132, 10}, ui::kAccent, "", 5);
            r.bar->raycastTarget = false;
            r.time = ui::MakeLabel(s, "ActiveEffectTimeText" + n, row, {0.5f, 0.5f}, {96, 0}, {64, 36}, "", 26, true,
                                   ui::kWhite, HAlign::Left);
            feedback->rows.push_back(r);
        }
    }

    // The ball's soft shadow on the board.
    if (ctx.ball && ctx.menuController) {
        GameObject* shadowObj = s.CreateGameObject("BallShadow");
        auto* sprite = shadowObj->AddComponent<SpriteRenderer>();
        auto* shadow = shadowObj->AddComponent<ContactShadowController>();
        shadow->ball = ctx.ball->ref();
        shadow->menuController = ctx.menuController->ref();
        shadow->shadow = sprite;
    }

    // The continue panel fades in and its card rises into place.
    if (ctx.continuePanel) {
        auto* intro = ctx.continuePanel->AddComponent<PanelIntroController>();
        if (ctx.continueCard) intro->card = ctx.continueCard->GetComponent<RectTransform>();
    }

    // The old picture, laid over "Background" (under the level gradient), fading out.
    if (ctx.background) {
        Image* overlay = ui::MakeImage(s, "BackgroundFade", ctx.background->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0},
                                       {1, 1, 1, 0});
        overlay->gameObject()->GetComponent<RectTransform>()->Stretch();
        overlay->raycastTarget = false;
        overlay->cover = true;
        auto* fade = overlay->gameObject()->AddComponent<BackgroundFadeController>();
        fade->source = ctx.background;
        fade->overlay = overlay;
    }
}

}  // namespace game
