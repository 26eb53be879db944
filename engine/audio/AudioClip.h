#pragma once
// A sound loaded from a WAV file (PCM, 8 or 16 bits, mono or stereo). The samples are kept
// in memory as 16-bit; the OpenAL buffer is made the first time a voice needs it while a
// device is open, so clips may be loaded before the device exists (or without one at all).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Returns null and logs one line when the file is missing or is not a WAV this game
    // can play. Never reads past the file's data, whatever its headers claim.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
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
    // A file's samples are read again when asked for: a clip loaded from a file keeps only its
    // size in memory until a voice needs it, and its OpenAL buffer holds the sound from then on.
    const std::vector<int16_t>& samples() const;

    // The OpenAL buffer, created on first use; 0 while no device is open.
    unsigned Buffer();

private:
    AudioClip(std::string name, std::vector<int16_t> samples, int channels, int sampleRate);
    friend class AudioDevice;
    void ReleaseBuffer();  // the device is closing

    // Reads the file's samples again; false (logged) when it no longer reads as it did.
    bool ReadSamples() const;

    mutable std::vector<int16_t> samples_;  // empty for a file's clip until needed
    std::string source_;                    // the file, for a clip loaded from one
    int frames_ = 0;
    int channels_ = 1;
    int sampleRate_ = 44100;
    unsigned buffer_ = 0;
};

}  // namespace engine
