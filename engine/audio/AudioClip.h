#pragma once
// A sound loaded from a WAV file (PCM, 8 or 16 bits, mono or stereo) or an Ogg Vorbis file (mono
// or stereo, decoded by stb_vorbis), or made from samples in memory. Loading a file checks it
// and keeps only its format and size. A short clip's samples
// are read (as 16-bit) into an OpenAL buffer the first time a voice needs it while a device is
// open, so clips may be loaded before the device exists (or without one at all); a long one's
// (streamed()) are read piece by piece while a voice plays it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stb_vorbis;

namespace engine {

class AudioClip {
public:
    // Returns null and logs one line when the file is missing or is not a WAV this game
    // can play. Never reads past the file's data, whatever its headers claim.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
    // The same for an Ogg Vorbis file: its first pages are decoded to check it and its length
    // is read from its last page; its samples are decoded when a voice needs them.
    static std::shared_ptr<AudioClip> LoadOgg(const std::string& path);
    // LoadOgg for a name ending in ".ogg", LoadWav otherwise.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // An Ogg Vorbis file still on its way (the browser fetches it after the first screen), of
    // the given length and format: its samples read once the file is there. Null for bad
    // arguments.
    static std::shared_ptr<AudioClip> Expected(const std::string& path, int frames, int channels, int sampleRate);
    // A clip from samples already in memory (interleaved when stereo). Null for bad arguments.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples,
                                                  int channels, int sampleRate);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    std::string name;  // file name without folder and extension, e.g. "bounce"

    float length() const;  // seconds
    int channels() const { return channels_; }
    int frequency() const { return sampleRate_; }
    int frames() const { return frames_; }
    // All of the samples (a file's are read from it and kept once asked for).
    const std::vector<int16_t>& samples() const;
    // A file's clip longer than a few seconds: voices play it from the file in pieces.
    bool streamed() const;
    // `count` frames from `first` on (fewer at the end), interleaved when stereo. False (logged
    // once) when the file no longer reads as it did when loaded.
    bool ReadFrames(int first, int count, std::vector<int16_t>& out) const;

    // The clip's file is there (always so but for an Expected one still on its way).
    bool Arrived() const;

    // The OpenAL buffer, created on first use; 0 while no device is open.
    unsigned Buffer();

private:
    AudioClip(std::string name, std::vector<int16_t> samples, int channels, int sampleRate);
    friend class AudioDevice;
    void ReleaseBuffer();  // the device is closing

    bool ReadVorbis(int first, int count, std::vector<int16_t>& out) const;
    void FailRead() const;

    mutable std::vector<int16_t> samples_;  // empty for a file's clip until needed
    std::string source_;                    // the file, for a clip loaded from one
    bool vorbis_ = false;                   // source_ is Ogg Vorbis
    mutable bool expected_ = false;         // made by Expected() and its file not seen yet
    // The open decoder of an Ogg Vorbis file (opened on the first read) and the frame it
    // decodes next, so pieces read in order need no seek.
    mutable stb_vorbis* decoder_ = nullptr;
    mutable int decoderFrame_ = 0;
    size_t dataOffset_ = 0;                 // where its samples start
    int bits_ = 16;                         // 8 or 16
    mutable bool readFailed_ = false;       // said once
    int frames_ = 0;
    int channels_ = 1;
    int sampleRate_ = 44100;
    unsigned buffer_ = 0;
};

}  // namespace engine
