#include "tools/synth/Wav.h"

#include <cstdio>

namespace synth {
namespace {

// Shifting emits the low byte first on any host, as RIFF needs: 0x1234 becomes 34 12 00 00.
void PutU32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}

}  // namespace

namespace {

bool WritePcm(const std::string& path, const Signal& samples, uint16_t channels);

}  // namespace

bool WriteWav(const std::string& path, const Signal& samples) { return WritePcm(path, samples, 1); }

bool WriteWav(const std::string& path, const Signal& left, const Signal& right) {
    if (left.size() != right.size()) return false;
    Signal both(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        both[2 * i] = left[i];
        both[2 * i + 1] = right[i];
    }
    return WritePcm(path, both, 2);
}

namespace {

bool WritePcm(const std::string& path, const Signal& samples, uint16_t channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string b;
    b.reserve(44 + dataBytes);
    b += "RIFF";
    PutU32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    PutU32(b, 16);
    PutU16(b, 1);         // PCM
    PutU16(b, channels);
    PutU32(b, RATE);
    PutU32(b, RATE * 2 * channels);  // bytes per second
    PutU16(b, 2 * channels);         // bytes per frame
    PutU16(b, 16);
    b += "data";
    PutU32(b, dataBytes);
    for (float v : samples) {
        const double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        PutU16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
    }
    // A file that already holds these bytes is left as it is, so the build sees nothing new
    // and does not encode the sound again.
    if (std::FILE* old = std::fopen(path.c_str(), "rb")) {
        std::string had(b.size() + 1, '\0');
        const size_t n = std::fread(had.data(), 1, had.size(), old);
        std::fclose(old);
        if (n == b.size() && had.compare(0, n, b) == 0) return true;
    }
    // Written under a temporary name and renamed, so a failed build never leaves half a file.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

}  // namespace synth
