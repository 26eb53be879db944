#pragma once
// A sound on a scene object: play (from the start, cutting off the clip still playing), stop,
// play position, volume. Silent but well-behaved when the machine has no sound device.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;

    void Awake() override {
        if (playOnAwake) Play();
    }
    void OnDisable() override { voice_.Stop(); }

    // Starts from the position set with SetTime since the last Play, else from the start.
    void Play() {
        if (voice_.GetClip() != clip) voice_.SetClip(clip);
        voice_.SetLoop(loop);
        voice_.SetVolume(volume_);
        voice_.Play();
    }
    void Stop() { voice_.Stop(); }
    bool isPlaying() const { return voice_.IsPlaying(); }
    float time() const { return voice_.GetTime(); }
    void SetTime(float seconds) {
        if (voice_.GetClip() != clip) voice_.SetClip(clip);
        voice_.SetTime(seconds);
    }
    float volume() const { return volume_; }
    void SetVolume(float v) {
        volume_ = v;
        voice_.SetVolume(v);
    }

private:
    AudioVoice voice_;
    float volume_ = 1.0f;
};

}  // namespace engine
