// The weather's part of the "Game" scene: the rain, snow and lightning emitters the phenomena
// switch on, the fog bank on the "Fog" layer, the phenomenon label, and the PhenomenonCreator's
// six templates.
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneComponents.h"
#include "engine/resources/Resources.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"
#include "game/weather/EarthQuake.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/SoundMix.h"
#include "game/weather/Fog.h"
#include "game/weather/WeatherLook.h"
#include "game/weather/Hurricane.h"
#include "game/weather/Lightning.h"
#include "game/weather/PhenomenonCreator.h"
#include "game/weather/Rain.h"
#include "game/weather/Snow.h"

namespace game {
using namespace engine;
using ui::MakeLabel;

namespace {

// A weather emitter waiting in the sky: it never starts by itself, the phenomena play it.
ParticleSystem* MakeEmitter(Scene& s, const std::string& name, const std::string& tag, glm::vec3 position,
                            GameObject* parent = nullptr) {
    GameObject* o = s.CreateGameObject(name, parent);
    o->tag = tag;
    o->transform().SetPosition(position);
    auto* p = o->AddComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->looping = true;
    return p;
}

// A heavy shower: dense, fast, slanting streaks over the whole board, in front and behind.
void MakeRainEmitter(Scene& s) {
    ParticleSystem* p = MakeEmitter(s, "RainEmitter", "Rain", {0.0f, 10.5f, 1.0f});
    p->shapeBox = {12.0f, 0.0f, 10.0f};
    p->rateOverTime = 700.0f;
    p->maxParticles = 1000;
    p->duration = 2.0f;
    p->startLifetime = 1.1f;
    p->startLifetimeJitter = 0.1f;
    p->startVelocity = {1.2f, -15.0f, 0.0f};
    p->startVelocityJitter = {0.2f, 2.5f, 0.0f};
    p->gravityModifier = 1.5f;
    p->startSize = 0.03f;
    p->startSizeJitter = 0.008f;
    p->stretch = 0.035f;
    p->startColor = {0.8f, 0.87f, 1.0f, 0.55f};
}

// Big soft flakes drifting down, each on its own wavering path.
void MakeSnowEmitter(Scene& s) {
    ParticleSystem* p = MakeEmitter(s, "SnowEmitter", "Snow", {0.0f, 9.5f, 1.0f});
    p->shapeBox = {12.0f, 0.0f, 9.0f};
    p->rateOverTime = 140.0f;
    p->maxParticles = 1200;
    p->duration = 8.0f;
    p->startLifetime = 8.0f;
    p->startVelocity = {0.0f, -1.1f, 0.0f};
    p->startVelocityJitter = {0.4f, 0.3f, 0.3f};
    p->SetVelocityOverLifetime({-0.6f, -0.3f, 0.0f}, {0.6f, -1.1f, 0.0f});
    p->startSize = 0.1f;
    p->startSizeJitter = 0.05f;
    p->startColor = {1.0f, 1.0f, 1.0f, 0.95f};
}

// Three strike points in the sky behind the board, each throwing a bolt now and then with a wide
// flash of the sky around it (a child emitter, played and stopped with its bolt).
void MakeLightningEmitters(Scene& s, const std::shared_ptr<Texture>& bolt) {
    struct Strike {
        glm::vec3 at;
        float cycle, when;
    };
    const Strike strikes[] = {{{-2.2f, 6.2f, 3.0f}, 1.3f, 0.15f}, {{0.9f, 6.8f, 4.0f}, 1.7f, 0.6f},
                              {{2.6f, 6.0f, 3.5f}, 2.1f, 1.05f}};
    int i = 0;
    for (const Strike& st : strikes) {
        ParticleSystem* p = MakeEmitter(s, "LightningEmitter" + std::to_string(++i), "Lightning", st.at);
        p->rateOverTime = 0.0f;
        p->bursts = {{st.when, 1}};
        p->duration = st.cycle;
        p->maxParticles = 4;
        p->shapeBox = {1.5f, 0.4f, 0.0f};
        p->startLifetime = 0.22f;
        p->startLifetimeJitter = 0.06f;
        p->startVelocity = glm::vec3(0.0f);
        p->startSize = 7.0f;
        p->startSizeJitter = 1.0f;
        p->startColor = {0.9f, 0.94f, 1.0f, 1.0f};
        p->texture = bolt;
        p->additive = true;

        ParticleSystem* flash = MakeEmitter(s, "LightningFlash" + std::to_string(i), "Untagged", st.at, p->gameObject());
        flash->rateOverTime = 0.0f;
        flash->bursts = {{st.when, 1}};
        flash->duration = st.cycle;
        flash->maxParticles = 2;
        flash->shapeBox = glm::vec3(0.0f);
        flash->startLifetime = 0.16f;
        flash->startVelocity = glm::vec3(0.0f);
        flash->startSize = 18.0f;
        flash->startColor = {0.72f, 0.8f, 1.0f, 0.55f};
        flash->additive = true;
    }
}

// The fog bank: translucent mist in front of the board, on the "Fog" layer that the camera
// leaves out until a fog comes.
GameObject* MakeFogBank(Scene& s, const std::shared_ptr<Texture>& mist, int fogLayer) {
    struct Sheet {
        const char* name;
        glm::vec3 at, scale;
        float alpha;
    };
    const Sheet sheets[] = {{"Fog", {0.0f, 2.4f, 1.5f}, {18.0f, 14.0f, 1.0f}, 0.7f},
                            {"FogMiddle", {-0.6f, 2.0f, -3.0f}, {11.0f, 8.0f, 1.0f}, 0.55f},
                            {"FogFront", {0.8f, 3.2f, -6.5f}, {8.0f, 6.5f, 1.0f}, 0.45f}};
    GameObject* root = nullptr;
    FogBankController* bank = nullptr;
    for (const Sheet& sh : sheets) {
        GameObject* o = s.CreateGameObject(sh.name, root);
        o->layer = fogLayer;
        o->transform().SetPosition(sh.at);
        o->transform().SetLocalScale(sh.scale);
        auto* sprite = o->AddComponent<SpriteRenderer>();
        sprite->sprite = mist;
        sprite->color = {0.93f, 0.95f, 0.98f, 0.0f};  // the bank fades it in when a fog comes
        if (!root) {
            root = o;
            bank = o->AddComponent<FogBankController>();
        }
        bank->sheets.push_back(sprite->ref<SpriteRenderer>());
        bank->sheetAlpha.push_back(sh.alpha);
    }
    return root;
}

// Streaks that blow across the scene while a hurricane blows; hidden until then.
HurricaneStreaksController* MakeHurricaneStreaks(Scene& s) {
    GameObject* root = s.CreateGameObject("HurricaneStreaks");
    auto* streaks = root->AddComponent<HurricaneStreaksController>();
    const std::shared_ptr<Texture> picture = HurricaneStreaksController::StreakTexture();
    for (int i = 0; i < HurricaneStreaksController::COUNT; ++i) {
        GameObject* o = s.CreateGameObject("HurricaneStreak" + std::to_string(i), root);
        auto* sprite = o->AddComponent<SpriteRenderer>();
        sprite->sprite = picture;
        sprite->color = {0.92f, 0.95f, 1.0f, 0.0f};
        sprite->enabled = false;
        streaks->streaks.push_back(sprite->ref<SpriteRenderer>());
    }
    return streaks;
}

template <typename Kind>
Template PhenomenonTemplate(const std::string& name, std::shared_ptr<AudioClip> clip = {}, float volume = 1.0f,
                            std::function<void(Kind&)> configure = {}) {
    return [name, clip, volume, configure](Scene& s) {
        GameObject* o = s.CreateGameObject(name);
        if (clip) {
            auto* audio = o->AddComponent<AudioSource>();
            audio->clip = clip;
            audio->SetVolume(volume);
        }
        auto* kind = o->AddComponent<Kind>();
        if (configure) configure(*kind);
        return o;
    };
}

Ref<ParticleSystem> EmitterNamed(Scene& s, const std::string& name) {
    GameObject* o = s.Find(name);
    auto* p = o ? o->GetComponent<ParticleSystem>() : nullptr;
    return p ? p->ref<ParticleSystem>() : Ref<ParticleSystem>();
}

}  // namespace

void BuildWeatherContent(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;

    MakeRainEmitter(s);
    MakeSnowEmitter(s);
    MakeLightningEmitters(s, Resources::LoadSprite("weather/bolt"));

    const int fogLayer = LayerMask::NameToLayer("Fog");
    GameObject* fogBank = nullptr;
    if (fogLayer >= 0) {
        fogBank = MakeFogBank(s, Resources::LoadSprite("weather/fog"), fogLayer);
        // The camera keeps the fog out of sight until a fog phenomenon lets it in.
        if (auto* cam = ctx.camera ? ctx.camera->GetComponent<Camera>() : nullptr) cam->cullingMask &= ~(1u << fogLayer);
    }

    // The phenomenon label: hidden by the creator at start and never shown again.
    Text* label = ctx.gamePanel ? MakeLabel(s, "PhenomenonText", ctx.gamePanel, {0.5f, 0.0f}, {0, 240}, {440, 40}, "", 30)
                                : nullptr;

    // The storm drives the rain and snow the player can see while it blows: the season weather
    // that falls over the autumn and winter pictures (no phenomenon's own emitter is on then).
    const Ref<ParticleSystem> stormRain = EmitterNamed(s, "SeasonRain");
    const Ref<ParticleSystem> stormSnow = EmitterNamed(s, "SeasonSnow");

    auto* creator = ctx.phenomenonCreator ? ctx.phenomenonCreator->GetComponent<PhenomenonCreator>() : nullptr;
    if (!creator) return;
    // Rain, snow and fog come at every level; the earthquake from level 10, the lightning from 20
    // and the hurricane from 30 (the pool grows from the front of the list).
    creator->phenomenonTemplates = {
        PhenomenonTemplate<Rain>("RainPhenomenon"),
        PhenomenonTemplate<Snow>("SnowPhenomenon"),
        PhenomenonTemplate<Fog>("FogPhenomenon"),
        PhenomenonTemplate<EarthQuake>("EarthQuakePhenomenon", Resources::LoadClip("earthquake"), mix::EARTHQUAKE),
        PhenomenonTemplate<Lightning>("LightningPhenomenon", Resources::LoadClip("thunder"), mix::THUNDER),
        PhenomenonTemplate<Hurricane>("HurricanePhenomenon", Resources::LoadClip("hurricane"), mix::HURRICANE,
                                      std::function<void(Hurricane&)>([stormRain, stormSnow](Hurricane& h) {
                                          h.rain = stormRain;
                                          h.snow = stormSnow;
                                      })),
    };
    for (const char* tag : {"Rain", "Snow", "Lightning"})
        for (GameObject* o : s.FindGameObjectsWithTag(tag)) creator->objectsToDisableAtStart.push_back(o->ref());
    if (ctx.gamePanel) creator->gamePanel = ctx.gamePanel->ref();
    if (label) creator->phenomenonText = label->ref<Text>();
    if (ctx.levelDeterminer) creator->levelDeterminer = ctx.levelDeterminer->ref();

    // The weather's look beyond play: the fog's fades, the trembling view, the hurricane's streaks.
    const GameObjectRef creatorRef = ctx.phenomenonCreator->ref();
    if (auto* bank = fogBank ? fogBank->GetComponent<FogBankController>() : nullptr) bank->creator = creatorRef;
    if (ctx.camera) {
        auto* shake = ctx.camera->AddComponent<ViewShakeController>();
        shake->creator = creatorRef;
        for (const char* name : {"Background", "LevelGradient"})  // the fading picture is on "Background"
            if (GameObject* o = s.Find(name))
                if (auto* rt = o->GetComponent<RectTransform>()) shake->backgrounds.push_back(rt->ref<RectTransform>());
    }
    HurricaneStreaksController* streaks = MakeHurricaneStreaks(s);
    streaks->creator = creatorRef;
    if (ctx.ball) streaks->ball = ctx.ball->ref();
}

}  // namespace game
