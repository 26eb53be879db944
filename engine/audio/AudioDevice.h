#pragma once
// The game's one audio output. Everything is static: there is a single device per process.
//
// Open() uses the system's default output. When there is no output (no sound card, or
// ALSOFT_DRIVERS=null without a null backend) it logs one line and the game plays silently:
// clips keep their samples and voices accept every call as a no-op.
//
// OpenLoopback() opens a device that mixes only on request, for tests: RenderLoopback(frames)
// returns what a listener would hear, interleaved stereo floats (L, R, L, R, ...), so the
// returned vector holds 2 * frames values in [-1, 1].
#include <vector>

namespace engine {

class AudioClip;
class AudioVoice;

class AudioDevice {
public:
    static bool Open();
    static bool OpenLoopback(int sampleRate = 44100);
    // Releases every voice's source and every clip's buffer (they are re-created on demand
    // when a device opens again), then closes the device. Safe to call when nothing is open.
    static void Close();
    static bool IsOpen();
    static bool IsLoopback();
    static int SampleRate();  // 0 when closed

    // Interleaved stereo, 2 * frames floats. Empty unless a loopback device is open.
    static std::vector<float> RenderLoopback(int frames);

    // The app goes to the background / comes back. Uses ALC_SOFT_pause_device when the
    // device supports it, otherwise pauses the playing voices and resumes those later.
    static void Pause();
    static void Resume();
    static bool IsPaused();

    // Once a frame: voices playing a streamed clip read their next pieces.
    static void Update();

    // Master volume, clamped to [0, 1]; kept across Close()/Open().
    static void SetListenerGain(float gain);
    static float GetListenerGain();

private:
    friend class AudioClip;
    friend class AudioVoice;
    static void Register(AudioClip* clip);
    static void Unregister(AudioClip* clip);
    static void Register(AudioVoice* voice);
    static void Unregister(AudioVoice* voice);
    static bool OpenWith(bool loopback, int sampleRate);
    static bool PausesVoices();  // paused without ALC_SOFT_pause_device
};

}  // namespace engine
