#pragma once
// A picture: RGBA8 pixels on the CPU, uploaded to the GPU by the renderer on first use. A
// picture from a file is decoded only when first needed (its size is read from the file's
// header at once), and the renderer frees its pixels once they are on the GPU: the file can
// give them again if the GPU copy is ever lost.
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
    // RGBA8, row 0 at the top. Empty for a file's picture until Decode() (and again after
    // DropPixels()); mutable because decoding is a cache of what the file holds.
    mutable std::vector<std::uint8_t> pixels;
    std::string source;  // the file the pixels come from; empty for pictures made in memory
    TextureFilter filter = TextureFilter::Bilinear;
    TextureWrap wrap = TextureWrap::Clamp;
    bool mipmaps = true;

    // A PNG (or any format stb_image reads), decoded when first needed. Returns null (and logs
    // why) when the file is missing or its header unreadable, unless the file is one that is
    // still on its way (ExpectFile): then the picture has its size and no pixels until the file
    // is there, and Decode() says false without a word meanwhile.
    static std::shared_ptr<Texture> FromFile(const std::string& path);
    // `path` (w x h pixels) is still arriving (the browser fetches most pictures after the
    // first screen is up); ClearExpected() forgets every such file.
    static void ExpectFile(const std::string& path, int w, int h);
    static void ClearExpected();
    // The file's picture can be decoded now: its file is there (always so for pictures made in
    // memory and files not expected).
    bool Arrived() const;
    // Makes sure the pixels are in memory, decoding the file if need be (a file that fails to
    // decode is logged once). True when the picture has its pixels.
    bool Decode() const;
    // A file's picture that is never shown larger than maxWidth x maxHeight pixels: it is
    // decoded halved (as its mipmaps are) until it fits, and width and height say the smaller
    // size from now on. Pixels already decoded are halved at once; pictures made in memory keep
    // their size.
    void LimitSize(int maxWidth, int maxHeight);
    // Frees the CPU copy of a file's picture (it can be decoded again); pictures made in
    // memory keep theirs.
    void DropPixels() const;
    // Lets go of the GPU copy (deleted at the renderer's next frame) and, for a file's
    // picture, of the pixels too; the next draw decodes and uploads again.
    void ReleaseGpu() const;
    // Null (and a log line) when the pixel count does not match w x h.
    static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<std::uint8_t> rgba);
    // One colour, w x h texels.
    static std::shared_ptr<Texture> Solid(glm::vec4 color, int w = 1, int h = 1);
    // The level gradient: 2 x 2 texels, clamped edges, bilinear filter. Corners: bottom-left, bottom-right, top-left, top-right.
    static std::shared_ptr<Texture> Gradient2x2(glm::vec4 bottomLeft, glm::vec4 bottomRight, glm::vec4 topLeft, glm::vec4 topRight);

    // Bump after changing pixels so the renderer uploads them again.
    void MarkDirty() { ++version; }

    // The picture in small, for what it looks like on the whole (how light it is behind something
    // drawn over it) without keeping its pixels: halved down to at most kThumbnailSide texels a
    // side, RGBA8, row 0 at the top. With keepThumbnail it is made whenever the pixels are
    // decoded, and it stays when they go.
    struct Thumbnail {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        unsigned version = 0;  // the picture's version it was made from
        bool empty() const { return rgba.empty(); }
    };
    static constexpr int kThumbnailSide = 32;
    bool keepThumbnail = false;
    // The thumbnail, made now from the pixels if they are in memory; empty when it has not been
    // made and the pixels are not here (nothing is decoded for it). Pixels changed since
    // (MarkDirty) make it again.
    const Thumbnail& SmallCopy() const;

    // Every texel's alpha is 255 (decoding the picture if need be; false when it cannot be).
    bool Opaque() const;

    // The texel at (x, y), row 0 at the top, as 0..1 colour (for tests and tools).
    glm::vec4 Texel(int x, int y) const;
    // Has, or can decode, its pixels.
    bool Valid() const {
        return width > 0 && height > 0 &&
               (pixels.size() == static_cast<size_t>(width) * height * 4 || (!source.empty() && !decodeFailed));
    }

    // Tells this picture from every other one made in this process, even one made later at the
    // same address (the renderer's picture of the backdrop is keyed on it). Assigning a picture
    // gives it a new one.
    std::uint64_t serial = NextSerial();

    // Renderer-owned GPU state.
    mutable unsigned glId = 0;
    mutable unsigned uploadedVersion = 0;
    unsigned version = 1;
    mutable unsigned gpuGeneration = 0;  // which GL context generation glId belongs to
    mutable bool opaque = false;  // every texel's alpha is 255 (known once uploaded)

private:
    static std::uint64_t NextSerial() {
        static std::uint64_t last = 0;
        return ++last;
    }
    mutable bool decodeFailed = false;
    mutable Thumbnail thumbnail_;
    int fileWidth = 0, fileHeight = 0;  // the file's own size, before LimitSize halves it
    int halvings = 0;
};

}  // namespace engine
