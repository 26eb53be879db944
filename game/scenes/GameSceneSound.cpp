// The sound of the "Game" scene and the power-ups' feedback: the two music tracks, the rain and
// wind loops, the level and fall sounds, and for power-ups the chimes, the burst of sparks and
// the rows on the in-game panel that show each acting power-up with the time it has left.
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/powerups/PowerupFeedbackController.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"
#include "game/screens/GameSoundsController.h"
#include "game/screens/MusicController.h"

namespace game {
using namespace engine;

namespace {

constexpr int kEffectRows = 3;
constexpr float kEffectRowTop = 300.0f;  // canvas units from the top, under the power-up tray
constexpr float kEffectRowHeight = 50.0f;

AudioSource* Source(Scene& s, GameObject* parent, const std::string& name, const std::string& clip) {
    auto* a = s.CreateGameObject(name, parent)->AddComponent<AudioSource>();
    a->clip = Resources::LoadClip(clip);
    return a;
}

}  // namespace

AudioSource* MakeMenuMusic(Scene& s, GameObject* parent) { return Source(s, parent, "MenuMusic", "music_menu"); }

void BuildSoundContent(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    GameObject* root = s.CreateGameObject("GameSounds");

    auto* music = root->AddComponent<MusicController>();
    music->menuMusic = MakeMenuMusic(s, root);
    music->playMusic = Source(s, root, "PlayMusic", "music_play");
    music->sound = ctx.sound;
    if (ctx.gamePanel) music->gamePanel = ctx.gamePanel->ref();
    if (ctx.continuePanel) music->continuePanel = ctx.continuePanel->ref();

    auto* sounds = root->AddComponent<GameSoundsController>();
    sounds->sound = ctx.sound;
    if (ctx.ball) sounds->ball = ctx.ball->ref();
    if (ctx.gamePanel) sounds->gamePanel = ctx.gamePanel->ref();
    if (ctx.continuePanel) sounds->continuePanel = ctx.continuePanel->ref();
    if (ctx.levelDeterminer) sounds->levelDeterminer = ctx.levelDeterminer->ref();
    // The rain a phenomenon brings and the rain of the autumn picture.
    for (const char* name : {"RainEmitter", "SeasonRain"})
        if (GameObject* o = s.Find(name))
            if (auto* p = o->GetComponent<ParticleSystem>()) sounds->rainEmitters.push_back(p->ref<ParticleSystem>());
    sounds->rainLoop = Source(s, root, "RainSound", "rain");
    sounds->windLoop = Source(s, root, "WindSound", "wind");
    sounds->levelUp = Source(s, root, "LevelUpSound", "levelup");
    sounds->fall = Source(s, root, "FallSound", "fall");

    // Power-ups.
    GameObject* fbObj = s.CreateGameObject("PowerupFeedback");
    auto* feedback = fbObj->AddComponent<PowerupFeedbackController>();
    feedback->sound = ctx.sound;
    feedback->collectGood = Source(s, fbObj, "PowerupSound", "powerup");
    feedback->collectBad = Source(s, fbObj, "PowerupBadSound", "powerup_bad");
    feedback->effectEnd = Source(s, fbObj, "PowerupEndSound", "powerdown");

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
}

}  // namespace game
