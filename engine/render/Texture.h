#pragma once
// A picture: RGBA8 pixels on the CPU, uploaded to the GPU by the renderer on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {

enum class TextureFilter { Nearest, Bilinear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA8, row 0 at the top
    TextureFilter filter = TextureFilter::Bilinear;
    TextureWrap wrap = TextureWrap::Clamp;
    bool mipmaps = true;

    // Loads a PNG (or any format stb_image reads). Returns null when the file is missing or unreadable.
    static std::shared_ptr<Texture> FromFile(const std::string& path);
    static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<std::uint8_t> rgba);
    // The level gradient: 2 x 2 texels, clamped edges, bilinear filter. Corners: bottom-left, bottom-right, top-left, top-right.
    static std::shared_ptr<Texture> Gradient2x2(glm::vec4 bottomLeft, glm::vec4 bottomRight, glm::vec4 topLeft, glm::vec4 topRight);

    // Bump after changing pixels so the renderer uploads them again.
    void MarkDirty() { ++version; }

    // Renderer-owned GPU state.
    unsigned glId = 0;
    unsigned uploadedVersion = 0;
    unsigned version = 1;
};

}  // namespace engine
