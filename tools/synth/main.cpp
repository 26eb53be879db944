// tilt_synth: renders the game's sounds into WAV files.
//   tilt_synth <output-dir> [name...]   (all sounds when no name is given)
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/synth/Sounds.h"
#include "tools/synth/Wav.h"

// Creates the output directory, then goes through the recipes, rendering and writing one sound at
// a time. Unknown names and failed writes are only counted, so the remaining sounds still get
// written. The exit status is 2 without arguments, 1 after a failure and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tilt_synth <output-dir> [name...]\nsounds:");
        for (const auto& r : synth::Recipes()) std::fprintf(stderr, " %s", r.name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // A directory that already exists leaves ec clear, so repeated runs work.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tilt_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    // Names need their own pass, since the rendering loop walks recipes and would silently skip an
    // unknown one.
    for (int a = 2; a < argc; ++a) {
        bool known = false;
        for (const auto& r : synth::Recipes()) known = known || r.name == argv[a];
        if (!known) {
            std::fprintf(stderr, "tilt_synth: no sound named '%s'\n", argv[a]);
            ++failures;
        }
    }
    for (const auto& r : synth::Recipes()) {
        // A name given twice still renders once, because arguments only select recipes.
        bool wanted = argc == 2;
        for (int a = 2; a < argc; ++a) wanted = wanted || r.name == argv[a];
        if (!wanted) continue;
        const std::string path = (dir / (r.name + ".wav")).string();
        bool written = false;
        if (r.renderStereo) {
            const synth::Stereo st = r.renderStereo();
            written = synth::WriteWav(path, st.left, st.right);
        } else {
            written = synth::WriteWav(path, r.render());
        }
        if (!written) {
            std::fprintf(stderr, "tilt_synth: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
