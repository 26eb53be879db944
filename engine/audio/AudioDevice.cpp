/*
 * Holds the process's one OpenAL device and context, plus lists of the clips and voices that
 * exist. Both ways of opening end in OpenWith, which records the device only once its context is
 * current; from then on a non-null device is what IsOpen and the other calls go by. Clips and
 * voices enter the lists in their constructors and leave them in their destructors, device or not,
 * so that Close, Pause, Resume and Update can reach them. Close takes back their sources and
 * buffers, and they make new ones on demand after the next open.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#endif

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool floatOutput = true;  // loopback renders float, else int16
    bool paused = false;
    // Tells Resume which way to undo the pause; set only while `paused` is set too.
    bool devicePause = false;  // paused through ALC_SOFT_pause_device
    int sampleRate = 0;
    float listenerGain = 1.0f;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    // Not owned: an entry is valid because its object removes itself on destruction.
    std::vector<AudioClip*> clips;
    std::vector<AudioVoice*> voices;
};

// Never destroyed: clips and voices held by other statics may outlive any static here.
DeviceState& State() {
    static DeviceState* s = new DeviceState;
    return *s;
}

// Removes every entry equal to `p` and keeps the order of the rest; does nothing when `p` is
// absent.
template <class T>
void Erase(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

bool AudioDevice::Open() { return OpenWith(false, 0); }

bool AudioDevice::OpenLoopback(int sampleRate) { return OpenWith(true, sampleRate); }

// A device already open in the same mode is kept and `sampleRate` ignored: with loopback running
// at 44100, asking for 48000 returns true and stays at 44100. Changing mode closes the old device
// first, so a failure after that leaves none open.
bool AudioDevice::OpenWith(bool loopback, int sampleRate) {
    DeviceState& s = State();
    if (s.device) {
        if (s.loopback == loopback) return true;
        Close();
    }
    ALCdevice* device = nullptr;
    std::vector<ALCint> attrs;
    if (loopback) {
        if (sampleRate < 8000 || sampleRate > 192000) {
            Debug::Log("Audio: loopback sample rate " + std::to_string(sampleRate) + " is out of range");
            return false;
        }
        // Asked with a null device because the loopback functions are needed before there is a
        // device to ask.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Debug::Log("Audio: loopback rendering is not available");
            return false;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto isFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        s.renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback && s.renderSamples ? openLoopback(nullptr) : nullptr;
        if (!device) {
            Debug::Log("Audio: cannot open a loopback device");
            return false;
        }
        // Float is also taken when the query function cannot be found; int16 only when the device
        // says no to float.
        s.floatOutput = !isFormatSupported ||
                        isFormatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
        // Key and value pairs. A loopback device has no hardware format to fall back on, so the
        // context must be told channels, sample type and rate.
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                 ALC_FORMAT_TYPE_SOFT, s.floatOutput ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT,
                 ALC_FREQUENCY, sampleRate};
    } else {
        device = alcOpenDevice(nullptr);
        if (!device) {
            Debug::Log("Audio: no output device, the game plays without sound");
            return false;
        }
        // The game's mix stays below full scale by its fixed volumes; OpenAL Soft's output
        // limiter catches whatever chance still adds up past it, instead of a hard clip.
#ifdef ALC_OUTPUT_LIMITER_SOFT  // not in the browser's OpenAL (Web Audio)
        if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) attrs = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE};
#endif
    }
    // No effect sends: the game uses no effects, and OpenAL Soft keeps each send's state in
    // every one of its voices (about 0.4 MB a send).
#ifdef ALC_MAX_AUXILIARY_SENDS
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) attrs.insert(attrs.end(), {ALC_MAX_AUXILIARY_SENDS, 0});
#endif
    // The zero ends the list; with no attributes added, the list is this zero alone.
    attrs.push_back(0);
    ALCcontext* context = alcCreateContext(device, attrs.data());
    if (!context || !alcMakeContextCurrent(context)) {
        // The context goes before its device, as a device with a context left cannot be closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Debug::Log(loopback ? "Audio: cannot create a loopback context"
                            : "Audio: cannot start the output device, the game plays without sound");
        return false;
    }
    s.device = device;
    s.context = context;
    s.loopback = loopback;
    s.paused = false;
    s.devicePause = false;
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    // If the query gives nothing, the requested rate stands, which is 0 for the default output.
    s.sampleRate = rate > 0 ? rate : sampleRate;
    if (!loopback && alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        s.pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        s.resumeDevice =
            reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    } else {
        s.pauseDevice = nullptr;
        s.resumeDevice = nullptr;
    }
    // A new context starts at gain 1, so a volume set earlier or while closed is applied here.
    alListenerf(AL_GAIN, s.listenerGain);
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (loopback) {
        Debug::Log("Audio: loopback device at " + std::to_string(s.sampleRate) + " Hz");
    } else {
        Debug::Log(std::string("Audio: opened '") + (name ? name : "default") + "' at " +
                   std::to_string(s.sampleRate) + " Hz");
    }
    return true;
}

void AudioDevice::Close() {
    DeviceState& s = State();
    if (!s.device) return;
    // Sources first (they hold buffers), then the buffers, then the context and device.
    for (AudioVoice* v : s.voices) v->ReleaseSource();
    for (AudioClip* c : s.clips) c->ReleaseBuffer();
    // Detached first, since a context should not be destroyed while it is current.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    // Cleared only after the loops above: ReleaseSource and ReleaseBuffer delete their OpenAL
    // objects only while IsOpen() is true, and otherwise just forget the ids.
    s.device = nullptr;
    s.loopback = false;
    s.paused = false;
    s.devicePause = false;
    s.sampleRate = 0;
    s.renderSamples = nullptr;
    s.pauseDevice = nullptr;
    s.resumeDevice = nullptr;
}

bool AudioDevice::IsOpen() { return State().device != nullptr; }
bool AudioDevice::IsLoopback() { return State().device && State().loopback; }
int AudioDevice::SampleRate() { return State().sampleRate; }
bool AudioDevice::IsPaused() { return State().paused; }
// AudioVoice::Play asks this so that a voice started during such a pause is held at once and
// marked for Resume.
bool AudioDevice::PausesVoices() { return State().paused && !State().devicePause; }

// Each call moves the mix on by `frames`: at 44100 Hz, 44100 frames are one second of sound and
// 88200 floats.
std::vector<float> AudioDevice::RenderLoopback(int frames) {
    DeviceState& s = State();
    if (!s.device || !s.loopback || frames <= 0) return {};
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    if (s.floatOutput) {
        s.renderSamples(s.device, out.data(), frames);
    } else {
        std::vector<int16_t> pcm(out.size());
        s.renderSamples(s.device, pcm.data(), frames);
        // Maps -32768 to -1.0, 0 to 0.0 and 32767 to just under 1.0.
        for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32768.0f;
    }
    return out;
}

void AudioDevice::Pause() {
    DeviceState& s = State();
    if (!s.device || s.paused) return;
    s.paused = true;
    if (s.pauseDevice && s.resumeDevice) {
        s.pauseDevice(s.device);
        s.devicePause = true;
        return;
    }
    // Each voice marks itself only if it was playing, so Resume leaves stopped voices alone.
    for (AudioVoice* v : s.voices) v->PauseForDevice();
}

void AudioDevice::Resume() {
    DeviceState& s = State();
    if (!s.device || !s.paused) return;
    s.paused = false;
    if (s.devicePause) {
        s.resumeDevice(s.device);
        s.devicePause = false;
        return;
    }
    for (AudioVoice* v : s.voices) v->ResumeForDevice();
}

// Must run more often than a stream's queue lasts (4 pieces of 0.5 seconds), or the sound halts
// until the next call. Voices without a queued stream return at once.
void AudioDevice::Update() {
    DeviceState& s = State();
    if (!s.device) return;
    for (AudioVoice* v : s.voices) v->Refill();
}

void AudioDevice::SetListenerGain(float gain) {
    DeviceState& s = State();
    // For example 1.5 becomes 1 and -0.2 becomes 0.
    s.listenerGain = gain > 0.0f ? std::min(gain, 1.0f) : 0.0f;  // NaN counts as 0
    if (s.device) alListenerf(AL_GAIN, s.listenerGain);
}

float AudioDevice::GetListenerGain() { return State().listenerGain; }

void AudioDevice::Register(AudioClip* clip) { State().clips.push_back(clip); }
// Called last in the destructor, after the buffer is released; a pointer left in the list would be
// followed by the next Close.
void AudioDevice::Unregister(AudioClip* clip) { Erase(State().clips, clip); }
void AudioDevice::Register(AudioVoice* voice) { State().voices.push_back(voice); }
void AudioDevice::Unregister(AudioVoice* voice) { Erase(State().voices, voice); }

}  // namespace engine
