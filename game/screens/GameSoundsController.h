#pragma once
// The sounds of play around the ball: rain while it rains, the wind while it blows (louder as it
// grows), a fanfare when the level goes up and a whoosh when the ball drops off the board.
// Every one follows the sound switch: switched off, the loops stop at once and nothing starts.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class SoundController;

class GameSoundsController : public engine::Component {
public:
    // The ball drops past this height (out of the board's reach, on its way out of view).
    static constexpr float FALL_SOUND_HEIGHT = -3.0f;

    SoundController* sound = nullptr;
    engine::GameObjectRef ball;             // carries WindController
    engine::GameObjectRef gamePanel;        // shown in play
    engine::GameObjectRef continuePanel;    // shown after a fall
    engine::GameObjectRef levelDeterminer;  // carries LevelDeterminer
    std::vector<engine::Ref<engine::ParticleSystem>> rainEmitters;  // raining while one emits and shows
    engine::AudioSource* rainLoop = nullptr;  // "rain"
    engine::AudioSource* windLoop = nullptr;  // "wind"
    engine::AudioSource* levelUp = nullptr;   // "levelup"
    engine::AudioSource* fall = nullptr;      // "fall"

    void Start() override;
    void Update() override;

    bool IsRaining() const;
    // The wind loop's volume for a wind of this size.
    static float WindVolume(float windSpeed);

private:
    void FollowLoop(engine::AudioSource* source, float target);
    void PlayOnce(engine::AudioSource* source, float volume);

    bool soundOn_ = true;
    int level_ = 0;
    bool fallHeard_ = false;  // for the fall under way; cleared once the ball is back up
};

}  // namespace game
