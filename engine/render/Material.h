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

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace engine
