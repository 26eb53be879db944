// The wind's part of the "Game" scene: the indicator pictures and references of the ball's
// WindController, and the in-game indicator and speed label it drives.
#include "engine/resources/Resources.h"
#include "game/environment/WindController.h"
#include "game/scenes/GameSceneContext.h"

namespace game {
using namespace engine;

void BuildWindContent(GameSceneContext& ctx) {
    WindController* wind = ctx.ball ? ctx.ball->GetComponent<WindController>() : nullptr;
    if (!wind) return;
    if (ctx.scoringSystem) wind->scoringSystem = ctx.scoringSystem->ref();
    if (ctx.uiHandler) wind->uiHandler = ctx.uiHandler->ref();
    wind->leftWindSprite = Resources::LoadSprite("wind/left");
    wind->noWindSprite = Resources::LoadSprite("wind/no_wind");
    wind->leftGreenWindSprite = Resources::LoadSprite("wind/left_green");
    wind->leftYellowWindSprite = Resources::LoadSprite("wind/left_yellow");
    wind->leftOrangeWindSprite = Resources::LoadSprite("wind/left_orange");
    wind->leftRedWindSprite = Resources::LoadSprite("wind/left_red");
    wind->leftVioletWindSprite = Resources::LoadSprite("wind/left_violet");

    if (Image* icon = ctx.windImage) {
        icon->sprite = wind->noWindSprite;  // replaced by the first wind on the first frame
        icon->color = {1, 1, 1, icon->sprite ? 1.0f : 0.0f};
        icon->raycastTarget = false;
    }
    if (Text* label = ctx.windSizeText) {
        label->gameObject()->tag = "Wind";  // the hurricane finds and recolours it by this tag
        label->text = "0";
        label->color = {1, 1, 1, 1};
    }
}

}  // namespace game
