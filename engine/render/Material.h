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

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace engine
