/*
 * Shrinks an RGBA8 picture to half its size by averaging neighbouring texels channel by channel.
 */
#include "engine/render/ImageScale.h"

#include <algorithm>
#include <cstddef>

namespace engine {

std::vector<std::uint8_t> HalveRgba(const std::uint8_t* rgba, int w, int h) {
    // For 5 x 1 this gives 2 x 1: columns 0 and 1, then 2 and 3, are averaged, and column 4 is
    // never read.
    const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    const int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;  // a side of one texel averages it with itself
    std::vector<std::uint8_t> out(static_cast<size_t>(hw) * hh * 4);
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < hh; ++y) {
        const std::uint8_t* r0 = rgba + static_cast<size_t>(y * 2) * row;
        const std::uint8_t* r1 = r0 + dy * row;
        std::uint8_t* o = &out[static_cast<size_t>(y) * hw * 4];
        for (int x = 0; x < hw; ++x) {
            const size_t a = static_cast<size_t>(x * 2) * 4, b = a + dx * 4;
            // Adding 2 before dividing rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2, not 1.
            for (int c = 0; c < 4; ++c)
                o[x * 4 + c] = static_cast<std::uint8_t>((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
        }
    }
    return out;
}

}  // namespace engine
