#pragma once
// The game's sounds, each a recipe that renders mono (or, for the music, stereo) samples at
// synth::RATE.
#include <string>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

// Two channels of the same length.
struct Stereo {
    Signal left, right;
};

struct Recipe {
    std::string name;  // file name without ".wav"
    Signal (*render)();                  // a mono sound, or
    Stereo (*renderStereo)() = nullptr;  // a stereo one
};

const std::vector<Recipe>& Recipes();

}  // namespace synth
