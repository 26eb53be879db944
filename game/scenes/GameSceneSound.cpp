// The sound of the "Game" scene: the two music tracks, the rain and wind loops, the level and
// fall sounds.
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/UiKit.h"
#include "game/screens/GameSoundsController.h"
#include "game/screens/MusicController.h"

namespace game {
using namespace engine;

namespace {

}  // namespace

// The source sits on a new child object of the given parent, with only its clip set. Nothing here
// starts it or makes it loop; that is left to whoever receives the pointer.
AudioSource* MakeSoundSource(Scene& s, GameObject* parent, const std::string& name, const std::string& clip) {
    auto* a = s.CreateGameObject(name, parent)->AddComponent<AudioSource>();
    a->clip = Resources::LoadClip(clip);
    return a;
}

// This stays outside the anonymous namespace because the shop scene calls it too, which keeps one
// object name and one clip for the menu track in both scenes.
AudioSource* MakeMenuMusic(Scene& s, GameObject* parent) { return MakeSoundSource(s, parent, "MenuMusic", "music_menu"); }

// Run this after RainEmitter and SeasonRain have been created: they are looked up by name once,
// and an absent one is skipped silently, leaving rainEmitters with one entry or none.
void BuildSoundContent(GameSceneContext& ctx) {
    Scene& s = *ctx.scene;
    GameObject* root = s.CreateGameObject("GameSounds");

    auto* music = root->AddComponent<MusicController>();
    music->menuMusic = MakeMenuMusic(s, root);
    music->playMusic = MakeSoundSource(s, root, "PlayMusic", "music_play");
    // Both controllers on this root get the same SoundController pointer, passed on without a
    // test, so it can be null in either.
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
    sounds->rainLoop = MakeSoundSource(s, root, "RainSound", "rain");
    sounds->windLoop = MakeSoundSource(s, root, "WindSound", "wind");
    sounds->levelUp = MakeSoundSource(s, root, "LevelUpSound", "levelup");
    sounds->fall = MakeSoundSource(s, root, "FallSound", "fall");

}

}  // namespace game
