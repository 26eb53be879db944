/*
 * Checks WAV and Ogg Vorbis files, turns them into clips and delivers their samples as interleaved
 * 16-bit values. Loading a file fills in only the format, frame count and path, so the samples
 * stay on disk until ReadFrames fetches a range of them. Short clips go through Buffer(), which
 * pulls everything in with samples() and hands it to OpenAL; long ones are meant to be read piece
 * by piece with ReadFrames. A clip made from memory has an empty source_, and that is how the
 * reading code tells the two kinds apart. Several members change inside const methods without any
 * locking here, so concurrent reads of one clip need outside synchronisation.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {
namespace {

// Larger files are not sounds this game ships; refusing them keeps a bad path from eating memory.
constexpr std::uintmax_t MAX_WAV_BYTES = 256u * 1024u * 1024u;
// The first bytes of a file are read to check it; its samples are read when they are needed.
constexpr size_t HEADER_BYTES = 64 * 1024;
// A file's clip longer than this is read in pieces while it plays (the music, the long weather
// sounds) instead of being held whole.
constexpr float STREAM_SECONDS = 4.0f;

// WAV numbers are little-endian, so the bytes are combined by hand and the host's byte order does
// not matter: 44 AC 00 00 (hex) gives 0xAC44 = 44100. Each byte is widened to unsigned first,
// because a high byte shifted by 24 would not fit a signed int.
uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// What ParseWav learns from the headers. The contents count only when it returned an empty string
// with `more` false; a refused or unfinished parse may leave some fields set.
struct Parsed {
    int channels = 0;
    int sampleRate = 0;
    int bits = 16;
    size_t dataOffset = 0;  // where the samples start in the file
    size_t frames = 0;
};

// Checks the headers in `bytes`, the first bytes of a file of `size` bytes. Returns an empty
// string on success, otherwise why the file is refused; sets `more` (and returns nothing) when
// the headers go on past `bytes`.
std::string ParseWav(const std::vector<unsigned char>& bytes, size_t size, Parsed& out, bool& more) {
    more = false;
    if (size < 12) return "file too short for a RIFF header";
    const unsigned char* b = bytes.data();
    if (std::memcmp(b, "RIFF", 4) != 0) return "no RIFF header";
    if (std::memcmp(b + 8, "WAVE", 4) != 0) return "not a WAVE file";

    // These start afresh in each call, so a second parse with more bytes walks the chunks again
    // from the first one.
    bool haveFmt = false;
    int format = 0, bits = 0, blockAlign = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        // 48 is the 8-byte chunk header plus the 40 bytes of an extensible fmt body, so the fixed
        // offsets read below stay inside `bytes`. Once the whole file is loaded this test cannot
        // ask for more, and the size checks against `available` take over.
        if (pos + 48 > bytes.size() && bytes.size() < size) {  // a chunk header or fmt body not read yet
            more = true;
            return {};
        }
        const unsigned char* chunk = b + pos;
        // Held in 64 bits so that adding the pad byte to a size of 0xFFFFFFFF does not wrap to 0.
        const uint64_t chunkSize = ReadU32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) return "bad fmt chunk size";
            format = ReadU16(b + body);
            out.channels = ReadU16(b + body + 2);
            // The cap keeps the conversion to int from going negative; a rate that large is then
            // refused by the range check at the data chunk.
            out.sampleRate = static_cast<int>(std::min<uint32_t>(ReadU32(b + body + 4), 1u << 30));
            blockAlign = ReadU16(b + body + 12);
            bits = ReadU16(b + body + 14);
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xFFFE && chunkSize >= 40) format = ReadU16(b + body + 24);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The samples can only be measured with a known format, so the fmt chunk has to come
            // first.
            if (!haveFmt) return "data chunk before fmt chunk";
            if (format != 1) return "not PCM (format " + std::to_string(format) + ")";
            if (out.channels != 1 && out.channels != 2)
                return "unsupported channel count " + std::to_string(out.channels);
            if (bits != 8 && bits != 16) return "unsupported sample size " + std::to_string(bits) + " bits";
            if (out.sampleRate < 1000 || out.sampleRate > 384000)
                return "unsupported sample rate " + std::to_string(out.sampleRate);
            // 16-bit stereo must give 2 * 16 / 8 = 4. Since channels and bits were checked just
            // before, this also guarantees that the division below is not by zero.
            if (blockAlign != out.channels * bits / 8) return "inconsistent block size";
            if (chunkSize > available) return "data chunk is truncated";
            // Whole frames only: 176400 bytes at 4 per frame are 44100 frames, and an incomplete
            // frame at the end is dropped.
            out.frames = static_cast<size_t>(chunkSize) / static_cast<size_t>(blockAlign);
            if (out.frames == 0) return "no audio data";
            if (out.frames > static_cast<size_t>(INT32_MAX)) return "too long";
            out.bits = bits;
            out.dataOffset = body;
            return {};
        }
        if (chunkSize > available) break;
        // A 5-byte chunk at position 12 has its body at 20 and ends at 25, so the next chunk
        // starts at 26.
        pos = body + static_cast<size_t>(chunkSize) + (chunkSize & 1);  // chunks are padded to even sizes
    }
    return haveFmt ? "no data chunk" : "no fmt chunk";
}

// Checks the file and reads its format, not its samples; false and `why` when it is refused.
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
    const size_t size = static_cast<size_t>(fileSize);
    std::vector<unsigned char> bytes(std::min(size, HEADER_BYTES));
    for (;;) {
        // An empty file skips the read and is left for ParseWav to refuse as too short.
        if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            why = "AudioClip: cannot read '" + path + "'";
            return false;
        }
        bool more = false;
        const std::string error = ParseWav(bytes, size, parsed, more);
        if (!more) {
            if (error.empty()) return true;
            why = "AudioClip: '" + path + "' is not a playable WAV file: " + error;
            return false;
        }
        // Headers beyond the first bytes (a long chunk before the samples): the whole file.
        bytes.assign(size, 0);
        // The next pass reads from the start again, now with `bytes` as long as the file, so
        // ParseWav cannot set `more` and the loop ends there.
        in.seekg(0);
    }
}

// Opens `path` as Ogg Vorbis; null and `why` when it is not one this game can play.
stb_vorbis* OpenVorbis(const std::string& path, std::string& why) {
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "AudioClip: cannot open '" + path + "'";
        return nullptr;
    }
    // The limit applies to the compressed file, not to the size of the decoded sound.
    if (fileSize > MAX_WAV_BYTES) {
        why = "AudioClip: '" + path + "' is too large to be a sound";
        return nullptr;
    }
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
    if (!v) {
        why = "AudioClip: '" + path + "' is not a playable Ogg Vorbis file (decoder error " +
              std::to_string(error) + ")";
        return nullptr;
    }
    return v;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    return path.ends_with(".ogg") ? LoadOgg(path) : LoadWav(path);
}

std::shared_ptr<AudioClip> AudioClip::LoadOgg(const std::string& path) {
    std::string why;
    stb_vorbis* v = OpenVorbis(path, why);
    if (!v) {
        Debug::Log(why);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned frames = stb_vorbis_stream_length_in_samples(v);
    // This decoder served only to check the file; ReadVorbis opens another one when samples are
    // wanted.
    stb_vorbis_close(v);
    if (info.channels != 1 && info.channels != 2) why = "unsupported channel count " + std::to_string(info.channels);
    else if (info.sample_rate < 1000 || info.sample_rate > 384000)
        why = "unsupported sample rate " + std::to_string(info.sample_rate);
    else if (frames == 0) why = "no audio data";
    else if (frames > static_cast<unsigned>(INT32_MAX)) why = "too long";
    if (!why.empty()) {
        Debug::Log("AudioClip: '" + path + "' is not a playable Ogg Vorbis file: " + why);
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::filesystem::path(path).stem().string(), {},
                                                         info.channels, static_cast<int>(info.sample_rate)));
    clip->source_ = path;
    clip->vorbis_ = true;
    // The constructor counted 0 frames from the empty sample vector, so the real length has to be
    // set afterwards.
    clip->frames_ = static_cast<int>(frames);
    return clip;
}

// Nothing is opened here, so the file may still be absent. The length and format given are what
// length(), streamed() and the reads work with from then on.
std::shared_ptr<AudioClip> AudioClip::Expected(const std::string& path, int frames, int channels, int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate < 1000 || sampleRate > 384000 || frames <= 0) {
        Debug::Log("AudioClip: bad format given for '" + path + "'");
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(
        new AudioClip(std::filesystem::path(path).stem().string(), {}, channels, sampleRate));
    clip->source_ = path;
    clip->vorbis_ = true;
    clip->frames_ = frames;
    clip->expected_ = true;
    return clip;
}

// Looks at the disk on each call until the file has been seen once, then clears expected_ and
// answers without looking again.
bool AudioClip::Arrived() const {
    if (!expected_) return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source_, ec)) return false;
    expected_ = false;
    return true;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    Parsed parsed;
    std::string why;
    if (!ReadWav(path, parsed, why)) {
        Debug::Log(why);
        return nullptr;
    }
    // Checked and measured; the samples come from the file when a voice plays it.
    auto clip = std::shared_ptr<AudioClip>(
        new AudioClip(std::filesystem::path(path).stem().string(), {}, parsed.channels, parsed.sampleRate));
    clip->source_ = path;
    clip->frames_ = static_cast<int>(parsed.frames);
    clip->dataOffset_ = parsed.dataOffset;
    clip->bits_ = parsed.bits;
    return clip;
}

// Exactly 4 seconds is still held whole: at 44100 Hz, 176400 frames are not streamed and 176401
// are.
bool AudioClip::streamed() const { return !source_.empty() && length() > STREAM_SECONDS; }

// A failed read leaves samples_ empty, so the caller gets an empty vector and a later call tries
// again. For a file's clip the returned reference is emptied when Buffer() uploads, so copy what
// must outlive that.
const std::vector<int16_t>& AudioClip::samples() const {
    if (samples_.empty() && !source_.empty()) {
        std::vector<int16_t> all;
        if (ReadFrames(0, frames_, all)) samples_ = std::move(all);
    }
    return samples_;
}

bool AudioClip::ReadFrames(int first, int count, std::vector<int16_t>& out) const {
    out.clear();
    if (first < 0 || count <= 0 || first >= frames_) return false;
    // Asking for 100 frames from frame 10 of a 50-frame clip gives 40; in stereo that is 80 values
    // starting at value 20.
    count = std::min(count, frames_ - first);
    const size_t values = static_cast<size_t>(count) * static_cast<size_t>(channels_);
    const size_t from = static_cast<size_t>(first) * static_cast<size_t>(channels_);
    // Samples already in memory are used first, which also covers a file's clip whose samples()
    // were asked for earlier.
    if (source_.empty() || !samples_.empty()) {
        out.assign(samples_.begin() + static_cast<std::ptrdiff_t>(from),
                   samples_.begin() + static_cast<std::ptrdiff_t>(from + values));
        return true;
    }
    if (vorbis_) return ReadVorbis(first, count, out);
    const size_t width = static_cast<size_t>(bits_ / 8);
    std::vector<unsigned char> bytes(values * width);
    std::ifstream in(source_, std::ios::binary);
    if (in) in.seekg(static_cast<std::streamoff>(dataOffset_ + from * width));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        FailRead();
        return false;
    }
    out.resize(values);
    if (bits_ == 16) {
        for (size_t i = 0; i < values; ++i) out[i] = static_cast<int16_t>(ReadU16(bytes.data() + 2 * i));
    } else {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (size_t i = 0; i < values; ++i) out[i] = static_cast<int16_t>((int(bytes[i]) - 128) * 256);
    }
    return true;
}

// readFailed_ only silences repeated messages; later reads are still attempted.
void AudioClip::FailRead() const {
    if (!readFailed_) Debug::Log("AudioClip: '" + source_ + "' changed since it was loaded");
    readFailed_ = true;
}

// `count` frames from `first` on (count already clamped to the clip). The decoder stays open
// between reads; a read elsewhere than where the last one ended seeks first.
bool AudioClip::ReadVorbis(int first, int count, std::vector<int16_t>& out) const {
    if (!decoder_) {
        std::string why;
        decoder_ = OpenVorbis(source_, why);
        decoderFrame_ = 0;
        if (!decoder_) {
            FailRead();
            return false;
        }
    }
    // With pieces of 22050 frames, the second read starts at 22050, where the first one ended, and
    // needs no seek. Looping back to frame 0 does.
    if (first != decoderFrame_) {
        if (!stb_vorbis_seek(decoder_, static_cast<unsigned>(first))) {
            FailRead();
            return false;
        }
        decoderFrame_ = first;
    }
    out.resize(static_cast<size_t>(count) * static_cast<size_t>(channels_));
    int got = 0;
    while (got < count) {
        // The decoder may return less than asked, hence the loop. It takes the room left as a
        // count of 16-bit values but returns frames per channel, so only the argument is
        // multiplied by the channels.
        const int n = stb_vorbis_get_samples_short_interleaved(
            decoder_, channels_, out.data() + static_cast<size_t>(got) * static_cast<size_t>(channels_),
            (count - got) * channels_);
        if (n <= 0) break;
        got += n;
    }
    // Advanced even after a short read, so that it keeps matching where the decoder really stands.
    decoderFrame_ += got;
    if (got < count) {  // the file ends before the length its last page gave
        out.clear();
        FailRead();
        return false;
    }
    return true;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate) {
    // The values must divide evenly into frames: 7 values cannot be stereo.
    if ((channels != 1 && channels != 2) || sampleRate < 1000 || sampleRate > 384000 || samples.empty() ||
        samples.size() % static_cast<size_t>(channels) != 0) {
        Debug::Log("AudioClip: bad samples for clip '" + name + "'");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, sampleRate));
}

// The frame count is taken from the member samples_, since the parameter has been moved from by
// then. This relies on samples_ being declared before frames_ in the class.
AudioClip::AudioClip(std::string n, std::vector<int16_t> samples, int channels, int sampleRate)
    : name(std::move(n)),
      samples_(std::move(samples)),
      frames_(static_cast<int>(samples_.size() / static_cast<size_t>(channels))),
      channels_(channels),
      sampleRate_(sampleRate) {
    AudioDevice::Register(this);
}

AudioClip::~AudioClip() {
    if (decoder_) stb_vorbis_close(decoder_);
    ReleaseBuffer();
    AudioDevice::Unregister(this);
}

float AudioClip::length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }

// Returns the existing buffer, or builds one. Each failure returns 0 and leaves buffer_ at 0, so
// the next call tries again.
unsigned AudioClip::Buffer() {
    if (buffer_ || !AudioDevice::IsOpen()) return buffer_;
    // Clears an error left by earlier OpenAL calls, which would otherwise be taken for a failure
    // of alGenBuffers.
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
        return 0;  // logged by ReadFrames
    }
    alBufferData(id, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sampleRate_);
    // Swapping with an empty vector gives the memory back, which clear() would not promise. `pcm`
    // refers to samples_ and is empty after this. A clip made from memory keeps its samples,
    // having no file to read them from again.
    if (!source_.empty()) std::vector<int16_t>().swap(samples_);  // OpenAL has its own copy now
    if (decoder_) {  // a clip held whole decodes nothing more
        stb_vorbis_close(decoder_);
        decoder_ = nullptr;
    }
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Debug::Log("AudioClip: cannot upload '" + name + "'");
        return 0;
    }
    buffer_ = id;
    return buffer_;
}

// buffer_ is zeroed even when no device is open, so a stale id is not reused and Buffer() uploads
// again on a later device.
void AudioClip::ReleaseBuffer() {
    if (buffer_ && AudioDevice::IsOpen()) alDeleteBuffers(1, &buffer_);
    buffer_ = 0;
}

}  // namespace engine
