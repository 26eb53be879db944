#pragma once
// The renderer's GLSL ES 3.0 programs, as source text. Every fragment shader has uOverdraw:
// set, it adds one to its pixel instead of shading (the overdraw view).
namespace engine::shaders {

// Lit meshes: ambient + diffuse + a Blinn-Phong highlight, colour times texture.
extern const char* const kLitVs;
extern const char* const kLitFs;
// Textured quads: sprites, the background, and 2D rectangles (with rounded corners).
extern const char* const kUnlitVs;
extern const char* const kUnlitFs;
// The meshes' rectangle laid over the frame, smoothed along its edges (with the unlit vertex
// shader; never drawn in the overdraw view).
extern const char* const kEdgeFilterFs;
// Particles: one instanced quad each, turned to the camera or streaked in the vertex shader.
extern const char* const kStreamVs;
extern const char* const kStreamFs;
// The overlay's batched quads: pictures (rounded corners), two pictures in one pass, and
// distance-field text.
extern const char* const kUiVs;
extern const char* const kUiImageFs;
extern const char* const kUiLayersFs;
extern const char* const kUiTextFs;

}  // namespace engine::shaders
