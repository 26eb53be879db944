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
    Texture() = default;
    // Copies carry the pixels, not the GPU state: the copy uploads its own.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    ~Texture();

    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA8, row 0 at the top
    TextureFilter filter = TextureFilter::Bilinear;
    TextureWrap wrap = TextureWrap::Clamp;
    bool mipmaps = true;

    // Loads a PNG (or any format stb_image reads). Returns null (and logs why) when the file is missing or unreadable.
    static std::shared_ptr<Texture> FromFile(const std::string& path);
    // Null (and a log line) when the pixel count does not match w x h.
    static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<std::uint8_t> rgba);
    // One colour, w x h texels.
    static std::shared_ptr<Texture> Solid(glm::vec4 color, int w = 1, int h = 1);
    // The level gradient: 2 x 2 texels, clamped edges, bilinear filter. Corners: bottom-left, bottom-right, top-left, top-right.
    static std::shared_ptr<Texture> Gradient2x2(glm::vec4 bottomLeft, glm::vec4 bottomRight, glm::vec4 topLeft, glm::vec4 topRight);

    // Bump after changing pixels so the renderer uploads them again.
    void MarkDirty() { ++version; }

    // The texel at (x, y), row 0 at the top, as 0..1 colour (for tests and tools).
    glm::vec4 Texel(int x, int y) const;
    bool Valid() const { return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height * 4; }

    // Renderer-owned GPU state.
    mutable unsigned glId = 0;
    mutable unsigned uploadedVersion = 0;
    unsigned version = 1;
    mutable unsigned gpuGeneration = 0;  // which GL context generation glId belongs to
};

}  // namespace engine
