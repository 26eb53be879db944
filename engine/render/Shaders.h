#pragma once
// The renderer's GLSL ES 3.0 programs, as source text.
namespace engine::shaders {

// Lit meshes: ambient + diffuse + a Blinn-Phong highlight, colour times texture.
extern const char* const kLitVs;
extern const char* const kLitFs;
// Textured quads: sprites, the background, and 2D rectangles (with rounded corners).
extern const char* const kUnlitVs;
extern const char* const kUnlitFs;
// Vertex-coloured quads built on the CPU: particles, and text from a distance-field atlas.
extern const char* const kStreamVs;
extern const char* const kStreamFs;

}  // namespace engine::shaders
