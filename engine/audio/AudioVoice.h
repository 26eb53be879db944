#pragma once
// One playing sound: an OpenAL source with a clip, volume, loop flag and play position.
//
// Play() always starts the clip over (cutting off what was playing) from the position given
// by SetTime() since the last Play()/Stop(), 0 otherwise. SetTime() on a playing voice seeks
// at once. Without an open device every call is accepted and remembered, nothing is heard
// and IsPlaying() is false; the source is made when a device is there to hold it.
//
// A streamed clip (AudioClip::streamed) plays from a few short buffers that Refill() tops up
// from the file; AudioDevice::Update() does that for every voice once a frame. One whose file
// has not arrived yet (AudioClip::Arrived) is not playing until it has, then starts.
#include <deque>
#include <memory>
#include <vector>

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
    // A streamed clip's buffers on the source, each with the frames it holds.
    struct Piece {
        unsigned buffer;
        int first;
        int count;
    };
    bool EnsureSource();
    bool Streaming() const;
    // Streamed clips: the queue from `frame` on, played; emptied; topped up.
    void StartStream(int frame);
    void ClearStream();
    void Refill();
    bool Fill(unsigned buffer);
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
    // Streaming: the pieces queued, oldest first, spare buffers, the next frame to read, and
    // whether the clip has been read to its end (not looping) or stopped.
    std::deque<Piece> queued_;
    std::vector<unsigned> spare_;
    std::vector<int16_t> scratch_;
    int nextFrame_ = 0;
    bool streamEnded_ = true;
    // Played before its file arrived (the browser fetches the long weather sounds after the
    // first screen): it starts from waitingFrame_ once the file is there.
    bool waiting_ = false;
    int waitingFrame_ = 0;
};

}  // namespace engine
