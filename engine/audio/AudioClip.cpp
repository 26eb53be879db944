#include "engine/audio/AudioClip.h"

#include <AL/al.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Larger files are not sounds this game ships; refusing them keeps a bad path from eating memory.
constexpr std::uintmax_t MAX_WAV_BYTES = 256u * 1024u * 1024u;

uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct Parsed {
    std::vector<int16_t> samples;
    int channels = 0;
    int sampleRate = 0;
};

// Returns an empty string on success, otherwise why the file is refused.
std::string ParseWav(const std::vector<unsigned char>& bytes, Parsed& out) {
    const size_t size = bytes.size();
    if (size < 12) return "file too short for a RIFF header";
    const unsigned char* b = bytes.data();
    if (std::memcmp(b, "RIFF", 4) != 0) return "no RIFF header";
    if (std::memcmp(b + 8, "WAVE", 4) != 0) return "not a WAVE file";

    bool haveFmt = false;
    int format = 0, bits = 0, blockAlign = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = b + pos;
        const uint64_t chunkSize = ReadU32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) return "bad fmt chunk size";
            format = ReadU16(b + body);
            out.channels = ReadU16(b + body + 2);
            out.sampleRate = static_cast<int>(std::min<uint32_t>(ReadU32(b + body + 4), 1u << 30));
            blockAlign = ReadU16(b + body + 12);
            bits = ReadU16(b + body + 14);
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xFFFE && chunkSize >= 40) format = ReadU16(b + body + 24);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return "data chunk before fmt chunk";
            if (format != 1) return "not PCM (format " + std::to_string(format) + ")";
            if (out.channels != 1 && out.channels != 2)
                return "unsupported channel count " + std::to_string(out.channels);
            if (bits != 8 && bits != 16) return "unsupported sample size " + std::to_string(bits) + " bits";
            if (out.sampleRate < 1000 || out.sampleRate > 384000)
                return "unsupported sample rate " + std::to_string(out.sampleRate);
            if (blockAlign != out.channels * bits / 8) return "inconsistent block size";
            if (chunkSize > available) return "data chunk is truncated";
            const size_t frames = static_cast<size_t>(chunkSize) / static_cast<size_t>(blockAlign);
            if (frames == 0) return "no audio data";
            const size_t count = frames * static_cast<size_t>(out.channels);
            out.samples.resize(count);
            const unsigned char* d = b + body;
            if (bits == 16) {
                for (size_t i = 0; i < count; ++i) out.samples[i] = static_cast<int16_t>(ReadU16(d + 2 * i));
            } else {
                for (size_t i = 0; i < count; ++i) out.samples[i] = static_cast<int16_t>((int(d[i]) - 128) * 256);
            }
            return {};
        }
        if (chunkSize > available) break;
        pos = body + static_cast<size_t>(chunkSize) + (chunkSize & 1);  // chunks are padded to even sizes
    }
    return haveFmt ? "no data chunk" : "no fmt chunk";
}

}  // namespace

namespace {

// The file's samples, or an empty string and `why`.
bool ReadWav(const std::string& path, Parsed& parsed, std::string& why);

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    Parsed parsed;
    std::string why;
    if (!ReadWav(path, parsed, why)) {
        Debug::Log(why);
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::filesystem::path(path).stem().string(),
                                                         std::move(parsed.samples), parsed.channels, parsed.sampleRate));
    // Checked and measured; the samples come back from the file when a voice first plays it.
    clip->source_ = path;
    std::vector<int16_t>().swap(clip->samples_);
    return clip;
}

const std::vector<int16_t>& AudioClip::samples() const {
    if (samples_.empty() && !source_.empty()) ReadSamples();
    return samples_;
}

bool AudioClip::ReadSamples() const {
    Parsed parsed;
    std::string why;
    if (!ReadWav(source_, parsed, why) || parsed.channels != channels_ || parsed.sampleRate != sampleRate_ ||
        parsed.samples.size() != static_cast<size_t>(frames_) * static_cast<size_t>(channels_)) {
        Debug::Log(why.empty() ? "AudioClip: '" + source_ + "' changed since it was loaded" : why);
        return false;
    }
    samples_ = std::move(parsed.samples);
    return true;
}

namespace {

bool ReadWav(const std::string& path, Parsed& parsed, std::string& why) {
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        why = "AudioClip: cannot open '" + path + "'";
        return false;
    }
    if (fileSize > MAX_WAV_BYTES) {
        why = "AudioClip: '" + path + "' is too large to be a sound";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(fileSize));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        why = "AudioClip: cannot read '" + path + "'";
        return false;
    }
    const std::string error = ParseWav(bytes, parsed);
    if (!error.empty()) {
        why = "AudioClip: '" + path + "' is not a playable WAV file: " + error;
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate < 1000 || sampleRate > 384000 || samples.empty() ||
        samples.size() % static_cast<size_t>(channels) != 0) {
        Debug::Log("AudioClip: bad samples for clip '" + name + "'");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, sampleRate));
}

AudioClip::AudioClip(std::string n, std::vector<int16_t> samples, int channels, int sampleRate)
    : name(std::move(n)),
      samples_(std::move(samples)),
      frames_(static_cast<int>(samples_.size() / static_cast<size_t>(channels))),
      channels_(channels),
      sampleRate_(sampleRate) {
    AudioDevice::Register(this);
}

AudioClip::~AudioClip() {
    ReleaseBuffer();
    AudioDevice::Unregister(this);
}

float AudioClip::length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }

unsigned AudioClip::Buffer() {
    if (buffer_ || !AudioDevice::IsOpen()) return buffer_;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Debug::Log("AudioClip: cannot create a buffer for '" + name + "'");
        return 0;
    }
    const std::vector<int16_t>& pcm = samples();
    if (pcm.empty()) {
        alDeleteBuffers(1, &id);
        return 0;  // logged by ReadSamples
    }
    alBufferData(id, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sampleRate_);
    if (!source_.empty()) std::vector<int16_t>().swap(samples_);  // OpenAL has its own copy now
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Debug::Log("AudioClip: cannot upload '" + name + "'");
        return 0;
    }
    buffer_ = id;
    return buffer_;
}

void AudioClip::ReleaseBuffer() {
    if (buffer_ && AudioDevice::IsOpen()) alDeleteBuffers(1, &buffer_);
    buffer_ = 0;
}

}  // namespace engine
