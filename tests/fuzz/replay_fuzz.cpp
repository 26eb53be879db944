// libFuzzer target for the replay reader (tests/fuzz/run_replay_fuzz.sh builds and runs it):
// whatever the bytes, Decode returns a replay or a reason, never crashes, hangs or reads past
// the bytes given; a replay it accepts reads back frame by frame to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::replay;
    const std::span<const std::uint8_t> bytes(data, size);
    Decoded any = Decode(bytes, "");
    Decoded mine = Decode(bytes, "desktop-0123456789abcdef");
    if (mine.replay && !any.replay) std::abort();  // naming a build can only refuse more
    if (!any.replay) {
        if (any.error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const Replay& r = *any.replay;
    if (r.frameCount == 0 || r.frameCount > kMaxFrames || r.checkpoints.empty()) std::abort();
    FrameReader reader(r.frames, r.start);
    Frame f;
    std::uint32_t n = 0;
    while (!reader.AtEnd()) {
        if (!reader.Next(f)) std::abort();  // Decode read them all once already
        ++n;
    }
    if (n != r.frameCount) std::abort();
    // Written again, it reads back as the same replay.
    Decoded again = Decode(Encode(r), "");
    if (!again.replay || again.replay->frames != r.frames || again.replay->claimed != r.claimed) std::abort();
    return 0;
}
