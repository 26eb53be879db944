#include "engine/audio/AudioVoice.h"

#include <AL/al.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// A streamed clip plays from this many buffers of this length each: two seconds queued, so a
// frame that takes long does not run the sound dry.
constexpr int STREAM_BUFFERS = 4;
constexpr float STREAM_PIECE_SECONDS = 0.5f;

}  // namespace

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
    if (!attached_ && clip_ && !Streaming()) {
        const ALuint buffer = clip_->Buffer();
        if (!buffer) return false;
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        attached_ = true;
    }
    return true;
}

bool AudioVoice::Streaming() const { return clip_ && clip_->streamed(); }

void AudioVoice::ClearStream() {
    streamEnded_ = true;
    if (!source_) return;
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);  // unqueues every buffer of a stopped source
    for (const Piece& p : queued_) spare_.push_back(p.buffer);
    queued_.clear();
}

// Reads the next piece into `buffer` and queues it; false when there is nothing left to read.
bool AudioVoice::Fill(unsigned buffer) {
    if (streamEnded_ || !clip_) return false;
    const int frames = clip_->frames();
    if (nextFrame_ >= frames) {
        if (!loop_) {
            streamEnded_ = true;
            return false;
        }
        nextFrame_ = 0;
    }
    const int piece = std::max(1, static_cast<int>(STREAM_PIECE_SECONDS * static_cast<float>(clip_->frequency())));
    if (!clip_->ReadFrames(nextFrame_, piece, scratch_)) {
        streamEnded_ = true;  // logged by the clip
        return false;
    }
    const int count = static_cast<int>(scratch_.size()) / clip_->channels();
    alBufferData(buffer, clip_->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch_.data(),
                 static_cast<ALsizei>(scratch_.size() * sizeof(int16_t)), clip_->frequency());
    alSourceQueueBuffers(source_, 1, &buffer);
    queued_.push_back({buffer, nextFrame_, count});
    nextFrame_ += count;
    return true;
}

void AudioVoice::StartStream(int frame) {
    ClearStream();
    waiting_ = !clip_->Arrived();
    waitingFrame_ = frame;
    if (waiting_) return;
    if (spare_.empty() && queued_.empty()) {
        ALuint ids[STREAM_BUFFERS] = {};
        alGetError();
        alGenBuffers(STREAM_BUFFERS, ids);
        if (alGetError() != AL_NO_ERROR) {
            Debug::Log("AudioVoice: cannot create buffers to stream '" + clip_->name + "'");
            return;
        }
        spare_.assign(ids, ids + STREAM_BUFFERS);
    }
    // A looping source would repeat its queue; the stream loops by reading from the start again.
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    nextFrame_ = std::clamp(frame, 0, std::max(clip_->frames() - 1, 0));
    streamEnded_ = false;
    while (!spare_.empty() && Fill(spare_.back())) spare_.pop_back();
    alSourcePlay(source_);
}

void AudioVoice::Refill() {
    if (waiting_) {
        if (source_ && clip_ && clip_->Arrived()) {
            StartStream(waitingFrame_);
            if (AudioDevice::PausesVoices()) PauseForDevice();
        }
        return;
    }
    if (!source_ || queued_.empty() || !Streaming()) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = queued_.front().buffer;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        queued_.pop_front();
        if (!Fill(buffer)) spare_.push_back(buffer);
    }
    // Run dry (a frame took longer than what was queued): it goes on where it stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !queued_.empty() && !devicePaused_) alSourcePlay(source_);
}

void AudioVoice::ReleaseSource() {
    if (source_ && AudioDevice::IsOpen()) {
        ClearStream();
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        if (!spare_.empty()) alDeleteBuffers(static_cast<ALsizei>(spare_.size()), spare_.data());
    }
    spare_.clear();
    queued_.clear();
    streamEnded_ = true;
    waiting_ = false;
    source_ = 0;
    attached_ = false;
    devicePaused_ = false;
}

void AudioVoice::SetClip(std::shared_ptr<AudioClip> clip) {
    if (source_) {
        ClearStream();
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    }
    attached_ = false;
    devicePaused_ = false;
    startTime_ = 0.0f;
    waiting_ = false;
    clip_ = std::move(clip);
}

void AudioVoice::Play() {
    const float start = startTime_;
    startTime_ = 0.0f;
    devicePaused_ = false;
    if (!clip_ || !EnsureSource()) return;
    if (Streaming()) {
        StartStream(static_cast<int>(start * static_cast<float>(clip_->frequency())));
        if (AudioDevice::PausesVoices()) PauseForDevice();
        return;
    }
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
    waiting_ = false;
    devicePaused_ = false;
    if (!source_) return;
    if (Streaming()) ClearStream();
    alSourceStop(source_);
}

bool AudioVoice::IsPlaying() const {
    if (!source_) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || (state == AL_PAUSED && devicePaused_)) return true;
    // A stream that ran dry but has more to play goes on at the next refill.
    return state == AL_STOPPED && Streaming() && !queued_.empty() && !streamEnded_;
}

void AudioVoice::SetTime(float seconds) {
    const float length = clip_ ? clip_->length() : 0.0f;
    // The last frame is the furthest a source can be placed.
    const float last = clip_ ? length - 1.0f / static_cast<float>(clip_->frequency()) : 0.0f;
    const float t = seconds > 0.0f ? std::min(seconds, std::max(last, 0.0f)) : 0.0f;  // NaN counts as 0
    if (!IsPlaying()) {
        startTime_ = t;
    } else if (Streaming()) {
        StartStream(static_cast<int>(t * static_cast<float>(clip_->frequency())));
    } else {
        alSourcef(source_, AL_SEC_OFFSET, t);
    }
}

float AudioVoice::GetTime() const {
    if (!IsPlaying()) return startTime_;
    if (Streaming()) {
        // The offset counts from the start of the oldest queued piece.
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        for (const Piece& p : queued_) {
            if (offset < p.count) return static_cast<float>(p.first + offset) / static_cast<float>(clip_->frequency());
            offset -= p.count;
        }
        return queued_.empty() ? 0.0f : static_cast<float>(queued_.back().first + queued_.back().count) /
                                             static_cast<float>(clip_->frequency());
    }
    ALfloat t = 0.0f;
    alGetSourcef(source_, AL_SEC_OFFSET, &t);
    return t;
}

void AudioVoice::SetVolume(float volume) {
    volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN counts as 0
    if (source_) alSourcef(source_, AL_GAIN, volume_);
}

void AudioVoice::SetLoop(bool loop) {
    loop_ = loop;
    if (source_ && !Streaming()) alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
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
