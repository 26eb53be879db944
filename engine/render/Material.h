#pragma once
// A surface look: colour, optional texture. Renderers share a base material until a component asks
// for its own instance (Renderer component's material()), whose colour can change without touching others.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    std::string name;
    glm::vec4 color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;  // may be null: colour only
    float shininess = 32.0f;           // specular highlight size; 0 turns the highlight off
    float specular = 0.25f;            // strength of the highlight
    bool unlit = false;                // ignores the light (sprites, backgrounds, glow)
    bool transparent = false;          // alpha blended, drawn after opaque objects
    // The finish of a made object (the boards): edges rounded over `bevel` world units, as on a
    // box (BevelShape::Box) or a round shape whose rim and top edge are rounded (BevelShape::Round);
    // and, with tintKeepsLook, a colour that tints the texture keeping its own light and dark
    // instead of multiplying it (a pattern stays a pattern under any colour).
    enum class BevelShape { None, Box, Round };
    float bevel = 0.0f;
    BevelShape bevelShape = BevelShape::None;
    bool tintKeepsLook = false;
    // How light a tintKeepsLook surface is drawn, so it can stand out from what is behind it: its
    // tinted look times toneGain (its highlights too), then mixed by toneLift towards a pale tint
    // of `color` (toneTint of the colour, the rest white; on the colour values as stored, before
    // the light falls on it), keeping on it some of the look's own light and dark against
    // toneLookMean, the mean luma of the tinted look (0: unknown, the pale tint is flat). A gain
    // of 1 and a lift of 0 draw the look as it is.
    float toneGain = 1.0f;
    float toneLift = 0.0f;
    float toneTint = 0.3f;
    float toneLookMean = 0.0f;
    float toneGlow = 0.0f;  // the pale tint shining of itself, whatever the light (0: not at all)

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace engine
