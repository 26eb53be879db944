#include "game/powerups/SceneHelpers.h"

#include "engine/core/Scene.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Widgets.h"
#include "game/environment/WindController.h"

namespace game {
using namespace engine;

namespace {
GameObjectRef Named(Scene& s, const char* name) {
    GameObject* o = s.Find(name);
    return o ? o->ref() : GameObjectRef{};
}
Image* PictureOf(const GameObjectRef& o) { return o ? o->GetComponent<Image>() : nullptr; }
Light* LightOf(const GameObjectRef& o) { return o ? o->GetComponent<Light>() : nullptr; }
}  // namespace

void NoWind::FirstFrame() {
    ball = Named(scene(), "Ball");
    isActive = false;
    totalTimeActive = DURATION;
}

void NoWind::ApplyEffect() {
    if (auto* wind = ball ? ball->GetComponent<WindController>() : nullptr) wind->isWindDisabled = true;
}

void NoWind::ReturnToStartPhase() {
    if (auto* wind = ball ? ball->GetComponent<WindController>() : nullptr) wind->isWindDisabled = false;
}

void NightTimeHelper::FirstFrame() {
    backGround = Named(scene(), "Background");
    light = Named(scene(), "Directional Light");
    isActive = false;
    totalTimeActive = DURATION;
    Image* picture = PictureOf(backGround);
    Light* sun = LightOf(light);
    originalBackground = picture ? picture->sprite : nullptr;
    originalIntensity = sun ? sun->intensity : 1.0f;
    // Night already falling: the day to come back to is the one that night saved, or the scene
    // would stay dark for good once both have ended.
    for (auto& o : scene().objects()) {
        auto* other = o->GetComponent<NightTimeHelper>();
        if (other && other != this && other->isActive && other->backGround == backGround && other->light == light) {
            originalBackground = other->originalBackground;
            originalIntensity = other->originalIntensity;
            break;
        }
    }
    newBackground = Resources::LoadSprite("night_background");
    if (newBackground) newBackground->keepThumbnail = true;  // the board's tone reads how light it is
    newIntensity = 0.5f;
}

void NightTimeHelper::ApplyEffect() {
    // Without the night picture the day picture stays; the light still dims.
    if (Image* picture = PictureOf(backGround); picture && newBackground) picture->sprite = newBackground;
    if (Light* sun = LightOf(light)) sun->intensity = newIntensity;
}

void NightTimeHelper::ReturnToStartPhase() {
    if (Image* picture = PictureOf(backGround)) picture->sprite = originalBackground;
    if (Light* sun = LightOf(light)) sun->intensity = originalIntensity;
}

}  // namespace game
