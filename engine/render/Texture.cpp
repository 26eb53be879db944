/*
 * Holds pictures in memory, decoding those from files late and scaling them down by halves.
 * FromFile records only a path and a size; Decode later fills the pixels, first asking Arrived
 * whether an expected file has come, then repeating the halvings that LimitSize counted. A picture
 * counts as decoded when pixels holds exactly width x height x 4 bytes, so those three members
 * must change together. A GL name keeps one owner: copies start without one, moves hand it over,
 * and names let go are passed to gpu::QueueDelete. The list of expected files is shared by all
 * pictures.
 */
#include "engine/render/Texture.h"

#include <filesystem>
#include <map>

#include <algorithm>
#include <cmath>

#include <stb_image.h>

#include "engine/core/Log.h"
#include "engine/render/GpuCache.h"
#include "engine/render/ImageScale.h"

namespace engine {
namespace {

// Values are clamped before rounding, so none wrap around: 0.5 becomes 127.5 and rounds to 128,
// and 1.7 becomes 255.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The index counts texels, not bytes: i = 2 writes bytes 8 to 11, which px must already hold.
void PutTexel(std::vector<std::uint8_t>& px, size_t i, glm::vec4 c) {
    px[i * 4 + 0] = ToByte(c.r);
    px[i * 4 + 1] = ToByte(c.g);
    px[i * 4 + 2] = ToByte(c.b);
    px[i * 4 + 3] = ToByte(c.a);
}

}  // namespace

// The GL fields, version and serial are left to their initializers, so the copy owns no GL name
// and gets a serial of its own.
Texture::Texture(const Texture& other)
    : name(other.name),
      width(other.width),
      height(other.height),
      pixels(other.pixels),
      source(other.source),
      filter(other.filter),
      wrap(other.wrap),
      mipmaps(other.mipmaps),
      keepThumbnail(other.keepThumbnail),
      decodeFailed(other.decodeFailed),
      thumbnail_(other.thumbnail_),
      fileWidth(other.fileWidth),
      fileHeight(other.fileHeight),
      halvings(other.halvings) {}

Texture& Texture::operator=(const Texture& other) {
    // Without this check a self-assignment would queue its own GL name for deletion and then
    // forget it.
    if (this == &other) return *this;
    gpu::QueueDelete(gpu::Kind::Texture, glId, gpuGeneration);
    name = other.name;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    source = other.source;
    filter = other.filter;
    wrap = other.wrap;
    mipmaps = other.mipmaps;
    keepThumbnail = other.keepThumbnail;
    decodeFailed = other.decodeFailed;
    thumbnail_ = other.thumbnail_;
    fileWidth = other.fileWidth;
    fileHeight = other.fileHeight;
    halvings = other.halvings;
    glId = 0;
    gpuGeneration = 0;
    uploadedVersion = 0;
    // With uploadedVersion at 0 and the version raised, the new pixels cannot pass for ones
    // already uploaded.
    ++version;
    serial = NextSerial();
    return *this;
}

Texture::Texture(Texture&& other) noexcept
    : name(std::move(other.name)),
      width(other.width),
      height(other.height),
      pixels(std::move(other.pixels)),
      source(std::move(other.source)),
      filter(other.filter),
      wrap(other.wrap),
      mipmaps(other.mipmaps),
      keepThumbnail(other.keepThumbnail),
      glId(other.glId),
      uploadedVersion(other.uploadedVersion),
      version(other.version),
      gpuGeneration(other.gpuGeneration),
      decodeFailed(other.decodeFailed),
      thumbnail_(std::move(other.thumbnail_)),
      fileWidth(other.fileWidth),
      fileHeight(other.fileHeight),
      halvings(other.halvings) {
    // The name belongs to this object now; other's destructor must not queue it for deletion.
    other.glId = 0;
    other.gpuGeneration = 0;
}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this == &other) return *this;
    gpu::QueueDelete(gpu::Kind::Texture, glId, gpuGeneration);
    name = std::move(other.name);
    width = other.width;
    height = other.height;
    pixels = std::move(other.pixels);
    source = std::move(other.source);
    filter = other.filter;
    wrap = other.wrap;
    mipmaps = other.mipmaps;
    keepThumbnail = other.keepThumbnail;
    decodeFailed = other.decodeFailed;
    thumbnail_ = std::move(other.thumbnail_);
    fileWidth = other.fileWidth;
    fileHeight = other.fileHeight;
    halvings = other.halvings;
    glId = other.glId;
    // Both version numbers travel with the GL name, so a picture whose upload was current still
    // counts as current here.
    uploadedVersion = other.uploadedVersion;
    version = other.version;
    gpuGeneration = other.gpuGeneration;
    serial = NextSerial();
    other.glId = 0;
    other.gpuGeneration = 0;
    return *this;
}

Texture::~Texture() { gpu::QueueDelete(gpu::Kind::Texture, glId, gpuGeneration); }

namespace {
// Files still on their way, with their size in pixels.
std::map<std::string, std::pair<int, int>>& Expected() {
    static std::map<std::string, std::pair<int, int>> files;
    return files;
}
bool FileThere(const std::string& path) {
    // With an error_code a failed lookup gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

void Texture::ExpectFile(const std::string& path, int w, int h) {
    if (w > 0 && h > 0) Expected()[path] = {w, h};
}
void Texture::ClearExpected() { Expected().clear(); }

bool Texture::Arrived() const {
    if (source.empty()) return true;
    auto it = Expected().find(source);
    if (it == Expected().end()) return true;
    if (!FileThere(source)) return false;
    // Once seen, the file leaves the list, and later calls answer without asking the file system.
    Expected().erase(it);
    return true;
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // An expected file that is not there yet is no failure: the announced size stands in, and
    // Decode later holds the real file to it.
    if (auto it = Expected().find(path); it != Expected().end() && !FileThere(path)) {
        auto tex = std::make_shared<Texture>();
        tex->name = path;
        tex->source = path;
        tex->width = tex->fileWidth = it->second.first;
        tex->height = tex->fileHeight = it->second.second;
        return tex;
    }
    if (!stbi_info(path.c_str(), &w, &h, &channels) || w <= 0 || h <= 0) {
        const char* why = stbi_failure_reason();
        Debug::Log("Texture: cannot load '" + path + "' (" + (why ? why : "unknown error") + ")");
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    tex->name = path;
    tex->source = path;
    tex->width = tex->fileWidth = w;
    tex->height = tex->fileHeight = h;
    return tex;
}

// Halves both sides together until both fit, never below 1. With a limit of 256 x 256, 1000 x 600
// goes to 500 x 300, then 250 x 150, and halvings becomes 2. The count adds up over repeated
// calls, because Decode starts again from the file's full size.
void Texture::LimitSize(int maxWidth, int maxHeight) {
    if (source.empty() || width <= 0 || height <= 0) return;
    maxWidth = std::max(maxWidth, 1);
    maxHeight = std::max(maxHeight, 1);
    const bool decoded = pixels.size() == static_cast<size_t>(width) * height * 4;
    while (width > maxWidth || height > maxHeight) {
        if (decoded) pixels = HalveRgba(pixels.data(), width, height);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++halvings;
    }
    MarkDirty();
}

bool Texture::Decode() const {
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (width > 0 && height > 0 && pixels.size() == bytes) return true;
    // A failure sticks, so a broken file is not read again at each call.
    if (source.empty() || decodeFailed) return false;
    if (!Arrived()) return false;  // still on its way: drawn once it is there
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which the RGBA size
    // arithmetic relies on.
    stbi_uc* data = stbi_load(source.c_str(), &w, &h, &channels, 4);
    if (!data || w != fileWidth || h != fileHeight) {
        const char* why = data ? "its size changed" : stbi_failure_reason();
        Debug::Log("Texture: cannot load '" + source + "' (" + (why ? why : "unknown error") + ")");
        stbi_image_free(data);
        // A file of another size than recorded fails too: halving it could give a byte count that
        // does not match width and height.
        decodeFailed = true;
        return false;
    }
    if (halvings == 0) {
        pixels.assign(data, data + bytes);
    } else {
        // Repeats what LimitSize worked out: with halvings at 2, a 1000 x 600 file becomes 500 x
        // 300 here and 250 x 150 in the loop, where w and h are the size before each halving.
        pixels = HalveRgba(data, w, h);
        for (int i = 1; i < halvings; ++i) {
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
            pixels = HalveRgba(pixels.data(), w, h);
        }
    }
    stbi_image_free(data);
    if (keepThumbnail) {
        // Decoding does not raise the version, so an old thumbnail would look current to SmallCopy
        // unless it is emptied first.
        thumbnail_ = {};
        SmallCopy();
    }
    return true;
}

const Texture::Thumbnail& Texture::SmallCopy() const {
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const bool here = width > 0 && height > 0 && pixels.size() == bytes;
    // Without pixels the stored thumbnail is returned as it is, possibly empty or from an earlier
    // version.
    if (!here || (!thumbnail_.empty() && thumbnail_.version == version)) return thumbnail_;
    int w = width, h = height;
    std::vector<std::uint8_t> small;
    const std::uint8_t* src = pixels.data();
    // A 250 x 150 picture passes through 125 x 75 and 62 x 37 to 31 x 18.
    while (w > kThumbnailSide || h > kThumbnailSide) {
        small = HalveRgba(src, w, h);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        // The assignment above replaced the buffer, so src has to be aimed at the new one.
        src = small.data();
    }
    if (src == pixels.data()) small = pixels;
    thumbnail_ = {std::move(small), w, h, version};
    return thumbnail_;
}

void Texture::ReleaseGpu() const {
    gpu::QueueDelete(gpu::Kind::Texture, glId, gpuGeneration);
    glId = 0;
    gpuGeneration = 0;
    uploadedVersion = 0;
    DropPixels();
}

void Texture::DropPixels() const {
    if (source.empty()) return;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels);
}

std::shared_ptr<Texture> Texture::FromPixels(int w, int h, std::vector<std::uint8_t> rgba) {
    // Widening to size_t before multiplying keeps a large w x h from overflowing int.
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) {
        Debug::Log("Texture: " + std::to_string(rgba.size()) + " bytes do not make a " + std::to_string(w) + "x" +
                   std::to_string(h) + " RGBA picture");
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    tex->width = w;
    tex->height = h;
    tex->pixels = std::move(rgba);
    return tex;
}

std::shared_ptr<Texture> Texture::Solid(glm::vec4 color, int w, int h) {
    // Sides of at least 1 make FromPixels accept the buffer, so tex is not null below.
    w = std::max(w, 1);
    h = std::max(h, 1);
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) PutTexel(px, i, color);
    auto tex = FromPixels(w, h, std::move(px));
    tex->name = "solid";
    return tex;
}

std::shared_ptr<Texture> Texture::Gradient2x2(glm::vec4 bottomLeft, glm::vec4 bottomRight, glm::vec4 topLeft,
                                              glm::vec4 topRight) {
    std::vector<std::uint8_t> px(16);
    // Row 0 is the top, so the top corners come first although the parameters begin with the
    // bottom ones.
    PutTexel(px, 0, topLeft);
    PutTexel(px, 1, topRight);
    PutTexel(px, 2, bottomLeft);
    PutTexel(px, 3, bottomRight);
    auto tex = FromPixels(2, 2, std::move(px));
    tex->name = "gradient";
    tex->filter = TextureFilter::Bilinear;
    tex->wrap = TextureWrap::Clamp;
    tex->mipmaps = false;
    return tex;
}

bool Texture::Opaque() const {
    // Once uploaded, the stored answer serves, and pixels that were dropped need not be decoded
    // again.
    if (glId && uploadedVersion == version) return opaque;
    if (!Decode()) return false;
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255) return false;
    return true;
}

glm::vec4 Texture::Texel(int x, int y) const {
    // Transparent black stands both for a position outside the picture and for a picture that
    // cannot be decoded.
    if (!Decode() || x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
    const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

}  // namespace engine
