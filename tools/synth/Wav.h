#pragma once
#include <string>

#include "tools/synth/Dsp.h"

namespace synth {

// Writes 16-bit mono PCM at synth::RATE. Samples are clamped to [-1, 1]. False on I/O errors.
bool WriteWav(const std::string& path, const Signal& samples);
// The same for two channels of equal length, interleaved.
bool WriteWav(const std::string& path, const Signal& left, const Signal& right);

}  // namespace synth
