#pragma once
// Halving RGBA8 pictures on the CPU: the mipmap chain the renderer uploads, and pictures
// decoded smaller than their file when they are never shown at full size.
#include <cstdint>
#include <vector>

namespace engine {

// The next mipmap level of a w x h RGBA8 picture: max(w / 2, 1) x max(h / 2, 1), each texel the
// mean of the 2 x 2 (or 2 x 1, 1 x 2 at a side of one texel) it covers, rounded to nearest.
// An odd last row or column is left out, as GL's own level sizes do.
std::vector<std::uint8_t> HalveRgba(const std::uint8_t* rgba, int w, int h);

}  // namespace engine
