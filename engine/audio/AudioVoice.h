#pragma once
// One playing sound: an OpenAL source with a clip, volume, loop flag and play position.
//
// Play() always starts the clip over (cutting off what was playing) from the position given
// by SetTime() since the last Play()/Stop(), 0 otherwise. SetTime() on a playing voice seeks
// at once. Without an open device every call is accepted and remembered, nothing is heard
// and IsPlaying() is false; the source is made when a device is there to hold it.
#include <memory>

namespace engine {

class AudioClip;

class AudioVoice {
public:
    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Stops the voice if it was playing.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& GetClip() const { return clip_; }

    void Play();
    void Stop();
    bool IsPlaying() const;

    // Seconds into the clip, clamped to its length.
    void SetTime(float seconds);
    float GetTime() const;

    // Clamped to [0, 1].
    void SetVolume(float volume);
    float GetVolume() const { return volume_; }

    void SetLoop(bool loop);
    bool GetLoop() const { return loop_; }

private:
    friend class AudioDevice;
    bool EnsureSource();
    void ReleaseSource();  // the device is closing
    void PauseForDevice();
    void ResumeForDevice();

    std::shared_ptr<AudioClip> clip_;
    unsigned source_ = 0;
    bool attached_ = false;    // the clip's buffer is queued on source_
    bool devicePaused_ = false;  // paused by AudioDevice::Pause(), resumed by Resume()
    float volume_ = 1.0f;
    bool loop_ = false;
    float startTime_ = 0.0f;   // where the next Play() starts
};

}  // namespace engine
