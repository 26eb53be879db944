// tilt_jpeg: turns an opaque picture the build rasterised (PNG) into the JPEG the game ships.
//   tilt_jpeg <in.png> <out.jpg> [quality 1..100, 85 by default]
// A picture with any transparent pixel is refused: it must stay PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tilt_jpeg <in.png> <out.jpg> [quality]\n");
        return 2;
    }
    const int quality = argc == 4 ? std::atoi(argv[3]) : 85;
    if (quality < 1 || quality > 100) {
        std::fprintf(stderr, "tilt_jpeg: quality must be 1..100, not '%s'\n", argv[3]);
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!rgba) {
        std::fprintf(stderr, "tilt_jpeg: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < pixels; ++i) {
        if (rgba[4 * i + 3] != 255) {
            std::fprintf(stderr, "tilt_jpeg: %s has transparent pixels; it must stay PNG\n", argv[1]);
            stbi_image_free(rgba);
            return 1;
        }
    }
    // Written under a temporary name and renamed, so a failed build never leaves half a file.
    const std::string out = argv[2], tmp = out + ".tmp";
    const bool ok = stbi_write_jpg(tmp.c_str(), w, h, 4, rgba, quality) != 0;
    stbi_image_free(rgba);
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "tilt_jpeg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
