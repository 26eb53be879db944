#include "engine/audio/AudioVoice.h"

#include <AL/al.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace engine {

AudioVoice::AudioVoice() { AudioDevice::Register(this); }

AudioVoice::~AudioVoice() {
    ReleaseSource();
    AudioDevice::Unregister(this);
}

bool AudioVoice::EnsureSource() {
    if (!AudioDevice::IsOpen()) return false;
    if (!source_) {
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) {
            Debug::Log("AudioVoice: cannot create a source");
            return false;
        }
        source_ = id;
        attached_ = false;
        // Plain 2D sound: no distance attenuation, centred on the listener.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(source_, AL_GAIN, volume_);
        alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    }
    if (!attached_ && clip_) {
        const ALuint buffer = clip_->Buffer();
        if (!buffer) return false;
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        attached_ = true;
    }
    return true;
}

void AudioVoice::ReleaseSource() {
    if (source_ && AudioDevice::IsOpen()) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    source_ = 0;
    attached_ = false;
    devicePaused_ = false;
}

void AudioVoice::SetClip(std::shared_ptr<AudioClip> clip) {
    if (source_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
    }
    attached_ = false;
    devicePaused_ = false;
    startTime_ = 0.0f;
    clip_ = std::move(clip);
}

void AudioVoice::Play() {
    const float start = startTime_;
    startTime_ = 0.0f;
    devicePaused_ = false;
    if (!clip_ || !EnsureSource()) return;
    // Rewound rather than stopped: from the initial state every OpenAL takes the offset for the
    // next play, while a seek on a stopped source fails in the browser's.
    alSourceRewind(source_);
    alSourcef(source_, AL_SEC_OFFSET, start);
    alSourcePlay(source_);
    // The app is in the background and voices are held one by one: this one waits as well.
    if (AudioDevice::PausesVoices()) PauseForDevice();
}

void AudioVoice::Stop() {
    startTime_ = 0.0f;
    devicePaused_ = false;
    if (source_) alSourceStop(source_);
}

bool AudioVoice::IsPlaying() const {
    if (!source_) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || (state == AL_PAUSED && devicePaused_);
}

void AudioVoice::SetTime(float seconds) {
    const float length = clip_ ? clip_->length() : 0.0f;
    // The last frame is the furthest a source can be placed.
    const float last = clip_ ? length - 1.0f / static_cast<float>(clip_->frequency()) : 0.0f;
    const float t = seconds > 0.0f ? std::min(seconds, std::max(last, 0.0f)) : 0.0f;  // NaN counts as 0
    if (IsPlaying()) {
        alSourcef(source_, AL_SEC_OFFSET, t);
    } else {
        startTime_ = t;
    }
}

float AudioVoice::GetTime() const {
    if (IsPlaying()) {
        ALfloat t = 0.0f;
        alGetSourcef(source_, AL_SEC_OFFSET, &t);
        return t;
    }
    return startTime_;
}

void AudioVoice::SetVolume(float volume) {
    volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN counts as 0
    if (source_) alSourcef(source_, AL_GAIN, volume_);
}

void AudioVoice::SetLoop(bool loop) {
    loop_ = loop;
    if (source_) alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioVoice::PauseForDevice() {
    if (!source_) return;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(source_);
        devicePaused_ = true;
    }
}

void AudioVoice::ResumeForDevice() {
    if (source_ && devicePaused_) alSourcePlay(source_);
    devicePaused_ = false;
}

}  // namespace engine
