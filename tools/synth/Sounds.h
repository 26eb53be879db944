#pragma once
// The game's sounds, each a recipe that renders mono samples at synth::RATE.
#include <string>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

struct Recipe {
    std::string name;  // file name without ".wav"
    Signal (*render)();
};

const std::vector<Recipe>& Recipes();

}  // namespace synth
