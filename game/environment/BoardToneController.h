#pragma once
// The board stands out from the background beside it. From the picture shown and the level's
// gradient over it, in the rows of the screen the board covers (its own place left out), this
// works out how light the board is to be drawn: as its look is while that stands out enough,
// deeper on a light picture, lifted towards a pale tint of its colour on a dark one (space, a
// night sky; glowing a little where the night's dim light cannot make it light enough), for a
// contrast of about CONTRAST to one. The level colour keeps its hue as far as that allows and
// the look its pattern. A new picture, a new level or the night's light eases the board to its
// new tone over EASE seconds. It changes only how the board is drawn (the material's tone):
// nothing the play reads, and it draws no random numbers. A run that draws nothing (no
// renderer) leaves it be, decoding no picture for it.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace engine {
class Material;
}

namespace game {

class BoardToneController : public engine::Component {
public:
    // The contrast aimed at: drawn, the board comes out within a tenth or so of it, and 3 is the
    // least it may show.
    static constexpr float CONTRAST = 4.0f;
    static constexpr float EASE = 0.5f;      // seconds from one tone to the next

    // Set in the scene.
    engine::Image* background = nullptr;  // "Background": the picture (cover-fitted)
    engine::Image* gradient = nullptr;    // the level gradient laid over it (stretched)
    engine::GameObjectRef light;          // "Directional Light"
    engine::GameObjectRef camera;         // "Main Camera"
    engine::GameObjectRef gameController; // carries MenuGameController: its `platform` is the board

    // The tone the board is drawn with (Material's toneGain, toneLift, toneTint, toneGlow).
    struct Tone {
        float gain = 1.0f;
        float lift = 0.0f;
        float tint = 0.3f;
        float glow = 0.0f;
    };

    // What lies behind the board and what it is made of, for ToneFor.
    struct Look {
        std::vector<glm::vec3> texels;    // the look's picture in small (colour values 0..1)
        glm::vec4 color{1.0f};            // the level colour tinting it
        glm::vec3 lighting{1.0f};         // what the light makes of a colour on the board as seen
        float mean = -1.0f;               // LookMean, once worked out (below 0: not yet)
    };
    // The look of a board: its picture's small copy (null: a look of colour alone) under the
    // level colour in a light.
    static Look MakeLook(const engine::Texture::Thumbnail* small, glm::vec4 color, glm::vec3 lighting);
    // The mean luma of the look under its colour (Material's toneLookMean).
    static float LookMean(const Look& look);
    // The relative luminance of an sRGB colour.
    static float Luminance(glm::vec3 c);
    // How light the board is seen with tone t: the mean luminance of its lit look.
    static float BoardLuminance(const Look& look, Tone t);
    // The tone for a board of `look` in front of a background of luminance `behind`.
    static Tone ToneFor(const Look& look, float behind);
    // Where the board is on the screen, as fractions of it (0 at the left and at the top).
    struct Area {
        float left = 0.2f, right = 0.8f, top = 0.4f, bottom = 0.62f;
    };
    // The mean luminance of the background beside the board: in the rows of `board`, on either
    // side of it, on a screen of `aspect` (width over height), the picture cover-fitted and the
    // gradient stretched over it with `gradientColor` (its alpha the share). -1 when no part of
    // the picture is there.
    static float BackdropLuminance(const engine::Texture::Thumbnail& picture, float pictureAspect,
                                   const std::array<glm::vec3, 4>& gradientCorners, glm::vec4 gradientColor,
                                   float aspect, Area board);

    Tone shown;           // the tone drawn now
    Tone target;          // the tone it eases to
    bool known = false;   // a tone has been worked out (the pictures have been seen)
    float behind = 0.0f;  // the luminance of the background behind the board it was worked out for

    void Update() override;

private:
    bool Behind(float& luminance) const;
    bool LookOf(engine::Material& material, Look& look) const;
    Area BoardArea() const;
    glm::vec3 SeenLighting() const;
    // The camera's view and projection, the board's placing and the box its mesh fills.
    bool ViewProjection(glm::mat4& viewProj, glm::mat4& model, glm::vec3& eye, glm::vec3& lo, glm::vec3& hi) const;

    // What the tone was worked out from: it is worked out again when one of them changes.
    std::uint64_t pictureSerial_ = 0;
    unsigned pictureVersion_ = 0, gradientVersion_ = 0;
    glm::vec4 gradientColor_{0.0f}, boardColor_{0.0f};
    float lightIntensity_ = -1.0f;
    int screenWidth_ = 0, screenHeight_ = 0;
    const engine::Material* material_ = nullptr;
    Tone from_;
    float lookMean_ = 0.0f;
    float eased_ = 1.0f;  // how far from `from_` to `target` the board has come
};

}  // namespace game
