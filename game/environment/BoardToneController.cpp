#include "game/environment/BoardToneController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/SceneComponents.h"
#include "game/core/MenuGameController.h"

namespace game {
using namespace engine;

namespace {

// How the board comes out drawn against what its look and the light make of it: its sides are
// shaded towards the bottom (kSideShade on the whole), its bevels and the ball's shadow take a
// little (kSeenShare), its highlights (the shine and the lit bevel) add to it (kHighlight).
constexpr float kSideShade = 0.92f, kSeenShare = 1.0f, kHighlight = 0.034f;
// Past this a board is lifted so far, or made so deep, that its look is gone.
constexpr float kMostLift = 0.88f, kLeastGain = 0.12f;
// Behind this luminance a light board stands out more than a deep one can.
const float kCrossing = std::sqrt(1.05f * 0.05f) - 0.05f;

float Linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }
// The picture in small, decoding it if need be: it is about to be drawn anyway, and then it
// keeps its pixels for the renderer. One already on the GPU without its small copy (drawn
// before anyone asked) lets them go again.
const Texture::Thumbnail& SmallOf(const Texture& t) {
    const Texture::Thumbnail& small = t.SmallCopy();
    if (small.empty() && t.Decode()) {
        t.SmallCopy();
        if (t.glId != 0) t.DropPixels();
    }
    return small;
}
glm::vec3 Texel(const Texture::Thumbnail& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}
constexpr glm::vec3 kLuma{0.2126f, 0.7152f, 0.0722f};
// The board's look under the level colour, as the board's shader tints it.
glm::vec3 Tinted(glm::vec3 tex, glm::vec3 color) {
    const float luma = glm::dot(tex, kLuma);
    const glm::vec3 washed = tex * glm::mix(glm::vec3(1.0f), color, 0.35f);
    const glm::vec3 colourised = color * (0.15f + 0.7f * luma);
    return glm::mix(washed, colourised, 0.3f) * 0.68f;
}
// Bisection on a quantity that grows with x on [lo, hi]: the x where it reaches `want`.
template <typename F>
float Solve(float lo, float hi, float want, F f) {
    for (int i = 0; i < 16; ++i) {
        const float mid = 0.5f * (lo + hi);
        (f(mid) < want ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

}  // namespace

float BoardToneController::Luminance(glm::vec3 c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float BoardToneController::LookMean(const Look& look) {
    if (look.texels.empty()) return 0.0f;
    double sum = 0.0;
    for (const glm::vec3& tex : look.texels) sum += glm::dot(Tinted(tex, glm::vec3(look.color)), kLuma);
    return static_cast<float>(sum / static_cast<double>(look.texels.size()));
}

float BoardToneController::BoardLuminance(const Look& look, Tone t) {
    if (look.texels.empty()) return 0.0f;
    // As the board's shader lifts it: towards a pale tint of the level colour.
    const glm::vec3 pale = glm::mix(glm::vec3(1.0f), glm::vec3(look.color), t.tint);
    const float mean = std::max(look.mean >= 0.0f ? look.mean : LookMean(look), 1e-3f);
    double sum = 0.0;
    for (const glm::vec3& tex : look.texels) {
        const glm::vec3 base = Tinted(tex, glm::vec3(look.color));
        const float rel = glm::mix(1.0f, glm::dot(base, kLuma) / mean, 0.6f);
        const glm::vec3 toned = glm::mix(base * t.gain, pale * rel, t.lift);
        sum += Luminance(glm::min(toned * look.lighting * kSeenShare + pale * rel * t.glow, glm::vec3(1.0f)));
    }
    const float highlight = kHighlight * t.gain * t.gain;  // dimmed with the board's gain
    return std::min(1.0f, static_cast<float>(sum / static_cast<double>(look.texels.size())) + highlight);
}

BoardToneController::Tone BoardToneController::ToneFor(const Look& look, float behind) {
    const float natural = BoardLuminance(look, {});
    if (behind >= kCrossing) {
        // Deeper: as deep as it takes, never lighter than its look.
        const float want = (behind + 0.05f) / CONTRAST - 0.05f;
        if (want >= natural) return {};
        const float gain = Solve(kLeastGain, 1.0f, want, [&](float g) { return BoardLuminance(look, {g, 0.0f}); });
        return {gain, 0.0f};
    }
    if (Contrast(natural, behind) >= CONTRAST) return {};  // it stands out as it is
    // Lighter, towards a pale tint of its colour.
    const float want = std::min(CONTRAST * (behind + 0.05f) - 0.05f, 1.0f);
    const Tone palest{1.0f, kMostLift, Tone{}.tint};
    if (BoardLuminance(look, palest) < want) {
        // Its pale tint is not light enough (a deep blue's is not): paler still, nearer white.
        const Tone white{1.0f, kMostLift, 0.0f};
        if (BoardLuminance(look, white) < want) {
            // Not even white is, in a light this dim (night): the board glows a little.
            const float glow =
                Solve(0.0f, 1.0f, want, [&](float k) { return BoardLuminance(look, {1.0f, kMostLift, 0.0f, k}); });
            return {1.0f, kMostLift, 0.0f, glow};
        }
        // Lighter as the tint goes, so solved for its darkness.
        const float tint =
            Solve(0.0f, palest.tint, -want, [&](float k) { return -BoardLuminance(look, {1.0f, kMostLift, k}); });
        return {1.0f, kMostLift, tint};
    }
    const float lift =
        Solve(0.0f, kMostLift, want, [&](float l) { return BoardLuminance(look, {1.0f, l, palest.tint}); });
    return {1.0f, lift, palest.tint};
}

float BoardToneController::BackdropLuminance(const Texture::Thumbnail& picture, float pictureAspect,
                                             const std::array<glm::vec3, 4>& corners, glm::vec4 gradientColor,
                                             float aspect, Area board) {
    if (picture.empty() || pictureAspect <= 0.0f || aspect <= 0.0f) return -1.0f;
    // Which part of the picture the screen shows (cover: the overflow cut off evenly).
    float u0 = 0.0f, uSpan = 1.0f, v0 = 0.0f, vSpan = 1.0f;
    if (aspect > pictureAspect) {
        vSpan = pictureAspect / aspect;
        v0 = 0.5f * (1.0f - vSpan);
    } else {
        uSpan = aspect / pictureAspect;
        u0 = 0.5f * (1.0f - uSpan);
    }
    // The gradient's corners (bottom-left, bottom-right, top-left, top-right), filtered between
    // its four texel centres as the GL draws it.
    auto gradientAt = [&](float x, float y) {
        const float s = std::clamp((x - 0.25f) / 0.5f, 0.0f, 1.0f), t = std::clamp((y - 0.25f) / 0.5f, 0.0f, 1.0f);
        const glm::vec3 upper = glm::mix(corners[2], corners[3], s), lower = glm::mix(corners[0], corners[1], s);
        return glm::mix(upper, lower, t) * glm::vec3(gradientColor);
    };
    const float share = std::clamp(gradientColor.a, 0.0f, 1.0f);
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        const float sy = ((y + 0.5f) / picture.height - v0) / vSpan;  // on the screen
        if (sy < board.top || sy > board.bottom) continue;
        for (int x = 0; x < picture.width; ++x) {
            const float sx = ((x + 0.5f) / picture.width - u0) / uSpan;
            if (sx < 0.0f || sx > 1.0f || (sx > board.left && sx < board.right)) continue;
            const glm::vec3 seen = glm::mix(Texel(picture, x, y), gradientAt(sx, sy), share);
            sum += Luminance(seen);
            ++count;
        }
    }
    return count > 0 ? static_cast<float>(sum / count) : -1.0f;
}

bool BoardToneController::ViewProjection(glm::mat4& viewProj, glm::mat4& model, glm::vec3& eye, glm::vec3& lo,
                                         glm::vec3& hi) const {
    auto* ctl = gameController ? gameController->GetComponent<MenuGameController>() : nullptr;
    Camera* cam = camera ? camera->GetComponent<Camera>() : nullptr;
    if (!ctl || !ctl->platform || !cam || Screen::height <= 0) return false;
    const Transform& ct = cam->transform();
    eye = ct.position();
    const float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
    // As the scene is drawn: x mirrored in view space (the world is left-handed).
    viewProj = glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip) *
               glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * glm::lookAt(eye, eye + ct.forward(), ct.up());
    model = ctl->platform->transform().localToWorldMatrix();
    lo = glm::vec3(-0.5f);
    hi = glm::vec3(0.5f);
    auto* mr = ctl->platform->GetComponent<MeshRenderer>();
    if (mr && mr->mesh) mr->mesh->Bounds(lo, hi);  // a curved board fills only a band of its unit box
    return true;
}

// The light on the board as the camera sees it: its top and the sides that face the camera
// (shaded a little towards the bottom), each by the share of the screen it covers.
glm::vec3 BoardToneController::SeenLighting() const {
    Light* sun = light ? light->GetComponent<Light>() : nullptr;
    if (!sun) return glm::vec3(1.0f);
    const glm::vec3 toLight = -sun->transform().forward();
    auto lit = [&](glm::vec3 n) {
        return sun->ambient + sun->color * std::max(sun->intensity, 0.0f) * std::max(glm::dot(n, toLight), 0.0f);
    };
    glm::mat4 viewProj, model;
    glm::vec3 eye, lo, hi;
    if (!ViewProjection(viewProj, model, eye, lo, hi)) return lit(glm::vec3(0, 1, 0));
    const glm::vec3 middle = 0.5f * (lo + hi), half = 0.5f * (hi - lo);
    const float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
    auto onScreen = [&](glm::vec3 p) {
        const glm::vec4 clip = viewProj * model * glm::vec4(p, 1.0f);
        return clip.w > 0.0f ? glm::vec2(clip.x / clip.w * aspect, clip.y / clip.w) : glm::vec2(0.0f);
    };
    glm::vec3 sum(0.0f);
    float area = 0.0f;
    // The faces of the mesh's box: +y (the top), then the four sides.
    const glm::vec3 normals[5] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 5; ++f) {
        const glm::vec3 n = normals[f];
        const glm::vec3 u = (f == 0 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)) * half * 2.0f;
        const glm::vec3 v = glm::cross(n, glm::normalize(u)) * half * 2.0f;
        const glm::vec3 centre = middle + n * half;
        const glm::vec3 worldNormal = glm::normalize(glm::vec3(glm::transpose(glm::inverse(model)) * glm::vec4(n, 0)));
        if (glm::dot(worldNormal, eye - glm::vec3(model * glm::vec4(centre, 1.0f))) <= 0.0f) continue;  // turned away
        const glm::vec2 a = onScreen(centre - 0.5f * u - 0.5f * v), b = onScreen(centre + 0.5f * u - 0.5f * v),
                        c = onScreen(centre + 0.5f * u + 0.5f * v), d = onScreen(centre - 0.5f * u + 0.5f * v);
        const float faceArea = 0.5f * std::fabs((a.x * b.y - b.x * a.y) + (b.x * c.y - c.x * b.y) +
                                                (c.x * d.y - d.x * c.y) + (d.x * a.y - a.x * d.y));
        sum += lit(worldNormal) * (f == 0 ? 1.0f : kSideShade) * faceArea;
        area += faceArea;
    }
    return area > 0.0f ? sum / area : lit(glm::vec3(0, 1, 0));
}

BoardToneController::Area BoardToneController::BoardArea() const {
    Area area;  // where the boards are when there is no camera to tell
    glm::mat4 viewProj, model;
    glm::vec3 eye, lo, hi;
    if (!ViewProjection(viewProj, model, eye, lo, hi)) return area;
    Area seen{1.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f);
        const glm::vec4 clip = viewProj * model * corner;
        if (clip.w <= 0.0f) return area;  // behind the camera: not where it is drawn
        const float x = 0.5f * (1.0f + clip.x / clip.w), y = 0.5f * (1.0f - clip.y / clip.w);
        seen = {std::min(seen.left, x), std::max(seen.right, x), std::min(seen.top, y), std::max(seen.bottom, y)};
    }
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {unit(seen.left), unit(seen.right), unit(seen.top), unit(seen.bottom)};
}

bool BoardToneController::Behind(float& luminance) const {
    if (!background || !background->sprite) return false;
    const Texture& picture = *background->sprite;
    const Texture::Thumbnail& small = SmallOf(picture);
    if (small.empty() || picture.height <= 0) return false;
    std::array<glm::vec3, 4> corners{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
    glm::vec4 gradientColor{0.0f};
    if (gradient && gradient->sprite && gradient->gameObject()->activeInHierarchy()) {
        const Texture& g = *gradient->sprite;
        if (g.width == 2 && g.height == 2 && g.pixels.size() == 16) {
            // Texture rows run from the top: top-left, top-right, bottom-left, bottom-right.
            auto at = [&](int i) {
                return glm::vec3(g.pixels[i * 4], g.pixels[i * 4 + 1], g.pixels[i * 4 + 2]) / 255.0f;
            };
            corners = {at(2), at(3), at(0), at(1)};
            gradientColor = gradient->color;
        }
    }
    const float aspect = Screen::height > 0 ? static_cast<float>(Screen::width) / Screen::height : 0.5625f;
    luminance = BackdropLuminance(small, static_cast<float>(picture.width) / picture.height, corners, gradientColor,
                                  aspect, BoardArea());
    return luminance >= 0.0f;
}

BoardToneController::Look BoardToneController::MakeLook(const Texture::Thumbnail* small, glm::vec4 color,
                                                        glm::vec3 lighting) {
    Look look;
    if (small && !small->empty()) {
        // Every other texel of the small copy is plenty to tell how light the look is.
        const int step = std::max(1, std::max(small->width, small->height) / 16);
        for (int y = step / 2; y < small->height; y += step)
            for (int x = step / 2; x < small->width; x += step) look.texels.push_back(Texel(*small, x, y));
    } else {
        look.texels.push_back(glm::vec3(1.0f));
    }
    look.color = color;
    look.lighting = lighting;
    look.mean = LookMean(look);
    return look;
}

bool BoardToneController::LookOf(Material& material, Look& look) const {
    const Texture::Thumbnail* small = nullptr;
    if (material.texture) {
        small = &SmallOf(*material.texture);
        if (small->empty()) return false;  // not decoded yet: once it is drawn
    }
    look = MakeLook(small, material.color, SeenLighting());
    return true;
}

void BoardToneController::Update() {
    if (!Application::isDrawing) return;  // nothing is seen: no picture is decoded for it
    auto* ctl = gameController ? gameController->GetComponent<MenuGameController>() : nullptr;
    auto* mr = ctl && ctl->platform ? ctl->platform->GetComponent<MeshRenderer>() : nullptr;
    Material* material = mr ? mr->material() : nullptr;
    if (!material || !material->tintKeepsLook) return;

    // Worked out again only when what it depends on changes (a picture, a level, the light, the
    // screen's shape, which crops the picture).
    const Texture* picture = background ? background->sprite.get() : nullptr;
    const Texture* grad = gradient ? gradient->sprite.get() : nullptr;
    Light* sun = light ? light->GetComponent<Light>() : nullptr;
    const bool changed = !known || material != material_ || (picture && picture->serial != pictureSerial_) ||
                         (picture && picture->version != pictureVersion_) ||
                         (grad && grad->version != gradientVersion_) ||
                         (gradient && gradient->color != gradientColor_) || material->color != boardColor_ ||
                         (sun && sun->intensity != lightIntensity_) || Screen::width != screenWidth_ ||
                         Screen::height != screenHeight_;
    if (changed) {
        Look look;
        if (Behind(behind) && LookOf(*material, look)) {
            pictureSerial_ = picture ? picture->serial : 0;
            pictureVersion_ = picture ? picture->version : 0;
            gradientVersion_ = grad ? grad->version : 0;
            gradientColor_ = gradient ? gradient->color : glm::vec4(0.0f);
            boardColor_ = material->color;
            lightIntensity_ = sun ? sun->intensity : -1.0f;
            screenWidth_ = Screen::width;
            screenHeight_ = Screen::height;
            const bool first = !known || material != material_;
            material_ = material;
            target = ToneFor(look, behind);
            lookMean_ = look.mean;
            from_ = first ? target : shown;
            eased_ = first ? 1.0f : 0.0f;
            known = true;
        }
    }
    if (!known) return;
    eased_ = std::min(1.0f, eased_ + Time::unscaledDeltaTime / EASE);
    shown.gain = from_.gain + (target.gain - from_.gain) * eased_;
    shown.lift = from_.lift + (target.lift - from_.lift) * eased_;
    shown.tint = from_.tint + (target.tint - from_.tint) * eased_;
    shown.glow = from_.glow + (target.glow - from_.glow) * eased_;
    material->toneGain = shown.gain;
    material->toneLift = shown.lift;
    material->toneTint = shown.tint;
    material->toneLookMean = lookMean_;
    material->toneGlow = shown.glow;
}

}  // namespace game
