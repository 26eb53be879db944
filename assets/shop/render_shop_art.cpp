// Renders the shop's look pictures from the game's own materials: for every ball look a lit
// ball, for every platform look a lit disc, each as a normal picture and a "chosen" one (a gold
// ring and a tick). The surface is shaded exactly like the game's lit shader (ambient + diffuse
// + Blinn-Phong highlight, colour x texture, unlit looks flat) under the "Game" scene's light,
// and the texture is wrapped the way the engine's sphere and cylinder meshes wrap it, so what
// the player picks is what the ball wears.
//
//   tilt_shop_art <asset dir> [out dir]   reads <asset dir>/materials and textures, writes the
//   pictures into out dir (<asset dir>/ui/shop by default); a picture whose bytes would not change
//   is left as it is, so what the build makes of it is not made again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "game/shop/ShopCatalog.h"

namespace {
using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr int kSize = 256;       // pictures are kSize x kSize
constexpr int kSamples = 4;      // kSamples x kSamples rays per pixel (smooth edges, filtered texture)

// The "Game" scene's light: shining along (0.35, -1, 0.55), warm white, cool ambient.
const vec3 kLightDir = glm::normalize(vec3(0.35f, -1.0f, 0.55f));
const vec3 kLightColor{1.0f, 0.97f, 0.92f};
const vec3 kAmbient{0.32f, 0.34f, 0.4f};

const vec4 kGold{1.0f, 0.72f, 0.16f, 1.0f};
const vec4 kTickGreen{0.2f, 0.74f, 0.34f, 1.0f};

// A picture being composed: straight RGBA floats.
struct Canvas {
    std::vector<vec4> px = std::vector<vec4>(kSize * kSize, vec4(0.0f));
    // Lays `c` (straight alpha, times coverage) over the pixel.
    void Over(int x, int y, vec4 c, float coverage) {
        float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        if (a <= 0.0f) return;
        vec4& d = px[static_cast<size_t>(y) * kSize + x];
        float outA = a + d.a * (1.0f - a);
        vec3 rgb = (vec3(c) * a + vec3(d) * d.a * (1.0f - a)) / std::max(outA, 1e-6f);
        d = vec4(rgb, outA);
    }
    // Fills a shape given by a signed distance (pixels, negative inside), anti-aliased.
    template <typename Sdf>
    void Fill(vec4 c, Sdf sdf) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                float d = sdf(vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
                Over(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }
    bool Save(const std::string& path) const {
        std::vector<unsigned char> bytes(px.size() * 4);
        for (size_t i = 0; i < px.size(); ++i)
            for (int k = 0; k < 4; ++k)
                bytes[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(px[i][k], 0.0f, 1.0f) * 255.0f));
        std::string png;
        auto append = [](void* to, void* data, int n) { static_cast<std::string*>(to)->append(static_cast<char*>(data), n); };
        if (!stbi_write_png_to_func(append, &png, kSize, kSize, 4, bytes.data(), kSize * 4)) return false;
        {
            std::ifstream old(path, std::ios::binary);
            if (old && std::string(std::istreambuf_iterator<char>(old), {}) == png) return true;
        }
        const std::string tmp = path + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!(f << png) || !f.flush()) return false;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        return !ec;
    }
};

float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
float Ring(vec2 p, vec2 c, float r, float halfWidth) { return std::abs(glm::length(p - c) - r) - halfWidth; }
float RoundRect(vec2 p, vec2 c, vec2 half, float radius) {
    vec2 q = glm::abs(p - c) - (half - vec2(radius));
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float Segment(vec2 p, vec2 a, vec2 b, float halfWidth) {
    vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfWidth;
}

// Bilinear texel fetch, u repeating, v clamped (as the ball's poles are).
vec4 Sample(const engine::Texture& t, vec2 uv) {
    float u = uv.x - std::floor(uv.x);
    float fx = u * static_cast<float>(t.width) - 0.5f;
    float fy = std::clamp(uv.y, 0.0f, 1.0f) * static_cast<float>(t.height) - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    auto at = [&](int x, int y) {
        x = ((x % t.width) + t.width) % t.width;
        y = std::clamp(y, 0, t.height - 1);
        return t.Texel(x, y);
    };
    vec4 top = glm::mix(at(x0, y0), at(x0 + 1, y0), ax);
    vec4 bottom = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), ax);
    return glm::mix(top, bottom, ay);
}

// The game's lit shader for one surface point.
vec4 Shade(const engine::Material& m, vec2 uv, vec3 n, vec3 toViewer) {
    vec4 base = m.color;
    if (m.texture && m.texture->Valid()) base *= Sample(*m.texture, uv);
    if (m.unlit) return base;
    vec3 l = -kLightDir;
    float diffuse = std::max(glm::dot(n, l), 0.0f);
    vec3 c = vec3(base) * (kAmbient + kLightColor * diffuse);
    if (m.shininess > 0.0f && diffuse > 0.0f) {
        vec3 h = glm::normalize(l + toViewer);
        c += kLightColor * m.specular * std::pow(std::max(glm::dot(n, h), 0.0f), m.shininess);
    }
    return vec4(c, base.a);
}

// Draws a lit object by casting kSamples^2 parallel rays per pixel. `hit` takes a ray (origin,
// direction) and returns false on a miss, else the colour.
template <typename Hit>
void Raytrace(Canvas& canvas, vec3 forward, vec3 up, vec3 right, vec2 centre, float unitsPerPixel, Hit hit) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            vec4 sum(0.0f);
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    vec3 origin = -forward * 10.0f + right * ((px - centre.x) * unitsPerPixel) -
                                  up * ((py - centre.y) * unitsPerPixel);
                    vec4 c;
                    if (hit(origin, forward, c)) sum += vec4(vec3(c) * c.a, c.a);  // premultiplied
                }
            float n = static_cast<float>(kSamples * kSamples);
            float a = sum.a / n;
            if (a > 0.0f) canvas.Over(x, y, vec4(vec3(sum) / sum.a, 1.0f), a);
        }
}

// A ball of the engine's sphere mesh (radius 0.5, u = 0.5 on +z, v = 0 at the top pole) turned so
// the texture column `facing` looks at the viewer, seen slightly from above.
void DrawBall(Canvas& canvas, const engine::Material& m, float facing) {
    const float elevation = glm::radians(18.0f);
    vec3 forward(0.0f, -std::sin(elevation), std::cos(elevation));  // looking along +z, a little down
    vec3 up(0.0f, std::cos(elevation), std::sin(elevation));
    vec3 right(1.0f, 0.0f, 0.0f);
    const float radiusPx = 86.0f;
    // Turn about the ball's up axis: the world normal facing the viewer (longitude pi in the
    // mesh's terms, the -z side) shows the texture column `facing`.
    const float turn = glm::two_pi<float>() * facing - glm::pi<float>() - glm::pi<float>();
    Raytrace(canvas, forward, up, right, {128.0f, 122.0f}, 0.5f / radiusPx, [&](vec3 o, vec3 d, vec4& out) {
        float b = glm::dot(o, d);
        float disc = b * b - (glm::dot(o, o) - 0.25f);
        if (disc < 0.0f) return false;
        vec3 p = o + d * (-b - std::sqrt(disc));
        vec3 n = glm::normalize(p);
        float theta = std::acos(std::clamp(n.y, -1.0f, 1.0f));
        float phi = std::atan2(n.x, -n.z) + turn;  // the sphere mesh's wrap: u = 0.5 faces -Z
        float u = (phi + glm::pi<float>()) / glm::two_pi<float>();
        out = Shade(m, {u - std::floor(u), theta / glm::pi<float>()}, n, -d);
        return true;
    });
}

// A platform: the engine's cylinder mesh (radius 0.5, caps mapped across the whole texture,
// u = 0.5 + x, v = 0.5 - z on the top) flattened into a thin disc, seen from above at an angle.
void DrawPlatform(Canvas& canvas, const engine::Material& m) {
    const float elevation = glm::radians(38.0f);
    vec3 forward(0.0f, -std::sin(elevation), std::cos(elevation));
    vec3 up(0.0f, std::cos(elevation), std::sin(elevation));
    vec3 right(1.0f, 0.0f, 0.0f);
    const float radiusPx = 108.0f, halfHeight = 0.06f;
    Raytrace(canvas, forward, up, right, {128.0f, 124.0f}, 0.5f / radiusPx, [&](vec3 o, vec3 d, vec4& out) {
        // Top cap.
        if (d.y < 0.0f) {
            float t = (halfHeight - o.y) / d.y;
            vec3 p = o + d * t;
            if (p.x * p.x + p.z * p.z <= 0.25f) {
                out = Shade(m, {0.5f + p.x, 0.5f - p.z}, {0, 1, 0}, -d);
                return true;
            }
        }
        // Side wall.
        float a = d.x * d.x + d.z * d.z;
        float b = o.x * d.x + o.z * d.z;
        float c = o.x * o.x + o.z * o.z - 0.25f;
        float disc = b * b - a * c;
        if (a <= 0.0f || disc < 0.0f) return false;
        float t = (-b - std::sqrt(disc)) / a;
        vec3 p = o + d * t;
        if (std::abs(p.y) > halfHeight) return false;
        vec3 n = glm::normalize(vec3(p.x, 0.0f, p.z));
        float ang = std::atan2(n.x, n.z);
        float u = ang / glm::two_pi<float>();
        out = Shade(m, {u - std::floor(u), 0.5f - p.y / (2.0f * halfHeight)}, n, -d);
        return true;
    });
}

void DrawTick(Canvas& canvas, vec2 c) {
    canvas.Fill(vec4(1.0f), [&](vec2 p) { return Circle(p, c, 33.0f); });
    canvas.Fill(kTickGreen, [&](vec2 p) { return Circle(p, c, 28.0f); });
    vec2 a = c + vec2(-14.0f, 1.0f), b = c + vec2(-4.0f, 11.0f), e = c + vec2(15.0f, -11.0f);
    canvas.Fill(vec4(1.0f), [&](vec2 p) { return std::min(Segment(p, a, b, 4.5f), Segment(p, b, e, 4.5f)); });
}

Canvas BallPicture(const engine::Material& m, float facing, bool chosen) {
    Canvas c;
    const vec2 mid(128.0f, 128.0f);
    c.Fill(chosen ? vec4(1.0f, 0.85f, 0.45f, 0.30f) : vec4(1.0f, 1.0f, 1.0f, 0.12f),
           [&](vec2 p) { return Circle(p, mid, 120.0f); });
    if (!chosen) c.Fill(vec4(1.0f, 1.0f, 1.0f, 0.22f), [&](vec2 p) { return Ring(p, mid, 119.0f, 1.5f); });
    // A soft contact shadow under the ball.
    c.Fill(vec4(0.0f, 0.0f, 0.0f, 0.22f), [&](vec2 p) {
        vec2 q = (p - vec2(128.0f, 214.0f)) / vec2(64.0f, 11.0f);
        return (glm::length(q) - 1.0f) * 11.0f - 3.0f;
    });
    DrawBall(c, m, facing);
    if (chosen) {
        c.Fill(kGold, [&](vec2 p) { return Ring(p, mid, 117.0f, 6.0f); });
        DrawTick(c, {206.0f, 206.0f});
    }
    return c;
}

Canvas PlatformPicture(const engine::Material& m, bool chosen) {
    Canvas c;
    const vec2 mid(128.0f, 128.0f);
    c.Fill(chosen ? vec4(1.0f, 0.85f, 0.45f, 0.30f) : vec4(1.0f, 1.0f, 1.0f, 0.12f),
           [&](vec2 p) { return RoundRect(p, mid, vec2(124.0f), 36.0f); });
    if (!chosen)
        c.Fill(vec4(1.0f, 1.0f, 1.0f, 0.22f), [&](vec2 p) { return std::abs(RoundRect(p, mid, vec2(122.5f), 35.0f)) - 1.5f; });
    c.Fill(vec4(0.0f, 0.0f, 0.0f, 0.22f), [&](vec2 p) {
        vec2 q = (p - vec2(128.0f, 150.0f)) / vec2(112.0f, 72.0f);
        return (glm::length(q) - 1.0f) * 40.0f - 4.0f;
    });
    DrawPlatform(c, m);
    if (chosen) {
        c.Fill(kGold, [&](vec2 p) { return std::abs(RoundRect(p, mid, vec2(118.0f), 32.0f)) - 6.0f; });
        DrawTick(c, {206.0f, 206.0f});
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tilt_shop_art <asset dir> [out dir]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    const fs::path out = argc == 3 ? fs::path(argv[2]) : root / "ui" / "shop";
    std::error_code ec;
    fs::create_directories(out, ec);
    engine::Resources::SetRoot(root.string());
    bool ok = true;
    auto save = [&](const Canvas& c, const std::string& name) {
        if (!c.Save((out / (name + ".png")).string())) {
            std::fprintf(stderr, "tilt_shop_art: cannot write %s.png\n", name.c_str());
            ok = false;
        }
    };
    auto load = [&](const game::ShopLook& look) {
        auto m = engine::Resources::LoadMaterial(look.materialName);
        if (!m || !m->texture) {
            std::fprintf(stderr, "tilt_shop_art: material %s or its texture is missing\n", look.materialName.c_str());
            ok = false;
        }
        return m;
    };
    for (const auto& look : game::BallLooks()) {
        auto m = load(look);
        if (!m) continue;
        save(BallPicture(*m, look.facing, false), look.picture);
        save(BallPicture(*m, look.facing, true), std::string(look.picture) + "_chosen");
    }
    for (const auto& look : game::PlatformLooks()) {
        auto m = load(look);
        if (!m) continue;
        save(PlatformPicture(*m, false), look.picture);
        save(PlatformPicture(*m, true), std::string(look.picture) + "_chosen");
    }
    return ok ? 0 : 1;
}
