/*
 * Update polls the scene each frame and turns its state into sound. The two loops are steered
 * towards a target volume, while the fanfare and the whoosh fire once on a change, remembered in
 * level_ and fallHeard_. The sound switch is read first, because both playing helpers depend on
 * it.
 */
#include "game/screens/GameSoundsController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/environment/LevelDeterminer.h"
#include "game/environment/WindController.h"
#include "game/screens/SoundController.h"
#include "game/screens/SoundMix.h"

namespace game {
using namespace engine;

namespace {
bool Shown(const GameObjectRef& o) { return o && o->activeInHierarchy(); }
}  // namespace

void GameSoundsController::Start() {
    // Taking over the current level here keeps the first Update from playing the fanfare for a
    // level already reached.
    if (auto* d = levelDeterminer ? levelDeterminer->GetComponent<LevelDeterminer>() : nullptr) level_ = d->level;
}

bool GameSoundsController::IsRaining() const {
    for (const auto& e : rainEmitters)
        if (e && e->gameObject()->activeInHierarchy() && e->isEmitting() && e->rendererEnabled) return true;
    return false;
}

float GameSoundsController::WindVolume(float windSpeed) {
    // Written as a negation so that NaN also gives silence. Above zero the volume starts at
    // WIND_MIN, and half of full speed gives the midpoint between WIND_MIN and WIND_MAX.
    if (!(windSpeed > 0.0f)) return 0.0f;
    const float k = std::clamp(windSpeed / mix::WIND_FULL_SPEED, 0.0f, 1.0f);
    return mix::WIND_MIN + (mix::WIND_MAX - mix::WIND_MIN) * k;
}

void GameSoundsController::PlayOnce(AudioSource* source, float volume) {
    if (!source || !soundOn_) return;
    source->SetVolume(volume);
    source->Play();
}

// Loops glide to their target volume and stop once faded out; with the sound off they stop at once.
void GameSoundsController::FollowLoop(AudioSource* source, float target) {
    if (!source) return;
    if (!soundOn_) {
        if (source->isPlaying()) source->Stop();
        return;
    }
    // The louder of the two loop levels takes LOOP_FADE_SECONDS to cross, so a quieter target is
    // reached sooner. Unscaled time keeps the fade independent of the time scale.
    const float step = std::max(mix::RAIN, mix::WIND_MAX) * Time::unscaledDeltaTime / mix::LOOP_FADE_SECONDS;
    const bool playing = source->isPlaying();
    // A stopped loop counts as silent whatever volume it still holds, so it fades in from 0.
    float v = playing ? source->volume() : 0.0f;
    v = v < target ? std::min(target, v + step) : std::max(target, v - step);
    if (v <= 0.0f) {
        if (playing) source->Stop();
        source->SetVolume(0.0f);
        return;
    }
    source->SetVolume(v);
    if (!playing) {
        source->loop = true;
        source->Play();
    }
}

void GameSoundsController::Update() {
    soundOn_ = !sound || sound->isSoundOn;
    const bool inPlay = Shown(gamePanel);

    FollowLoop(rainLoop, IsRaining() ? mix::RAIN : 0.0f);
    float wind = 0.0f;
    if (auto* w = ball ? ball->GetComponent<WindController>() : nullptr; w && inPlay && w->isWindActive)
        wind = WindVolume(w->CalculateWindSpeed());
    FollowLoop(windLoop, wind);

    if (auto* d = levelDeterminer ? levelDeterminer->GetComponent<LevelDeterminer>() : nullptr) {
        if (d->level > level_ && inPlay) PlayOnce(levelUp, mix::LEVEL_UP);
        // Updated outside play too, so a rise that happened then is not announced later.
        level_ = d->level;
    }

    // The whoosh starts as the ball drops away under the board, or at the latest when the
    // continue panel opens; once per fall.
    const bool afterFall = Shown(continuePanel);
    const float y = ball ? ball->transform().position().y : 0.0f;
    if (!fallHeard_ && ((inPlay && y < FALL_SOUND_HEIGHT) || afterFall)) {
        fallHeard_ = true;
        PlayOnce(fall, mix::FALL);
    }
    // Rearmed only in play with the ball back up; otherwise the open continue panel would start
    // the whoosh again every frame.
    if (inPlay && y >= FALL_SOUND_HEIGHT) fallHeard_ = false;
}

}  // namespace game
