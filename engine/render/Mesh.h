#pragma once
// Triangle meshes on the CPU (physics reads the same triangles) and the shape generators.
// Every shape is unit sized and centred at the origin; scale it with the model matrix.
// Triangles wind counter-clockwise seen from outside. Texture coordinates have v = 0 at the
// top of the image, like Texture's rows.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/GpuCache.h"

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle

    // Bump after changing vertices or indices so the renderer uploads them again.
    void MarkDirty() { ++version; }

    // The vertices' bounding box (false when there are none), worked out again only after
    // MarkDirty.
    bool Bounds(glm::vec3& min, glm::vec3& max) const;

    // Ball of radius 0.5. Equirectangular texture coordinates: u = longitude 0..1 around +Y
    // (u = 0.5 faces -Z, the camera's side, and grows towards +X; the seam is at +Z), v = 0 at
    // the top pole and 1 at the bottom, so a 2:1 picture wraps once round the ball and reads
    // the right way round in the game's left-handed world.
    static MeshData Sphere(int segments = 48, int rings = 24);
    // 1 x 1 x 1 cube; each face maps the whole texture.
    static MeshData Box();
    // Radius 0.5, height 1 along Y, with caps.
    static MeshData Cylinder(int segments = 32);
    // Base radius 0.5 at y = -0.5, apex at y = +0.5, with a base cap.
    static MeshData Cone(int segments = 32);
    // A board 1 wide (x), 1 deep (z) and `thickness` thick, bent along x like a shallow arc
    // whose middle lies `sag` below (concave: a valley) or above (convex: a hill) its edges.
    // The board's middle height is centred at y = 0.
    static MeshData CurvedBoard(bool concave, float sag = 0.15f, float thickness = 0.1f, int segments = 32);
    // The same board with its facets' edges at the given x positions, ascending (the ends -0.5
    // and 0.5 are always edges; values not inside them, not finite or out of order are left out).
    static MeshData CurvedBoard(bool concave, float sag, float thickness, const std::vector<float>& edges);
    // 1 x 1 in the XY plane facing +Z; uv (0,0) at the top-left corner.
    static MeshData Quad();

    // Renderer-owned GPU state.
    unsigned version = 1;
    mutable gpu::MeshNames gpu;

private:
    mutable unsigned boundsVersion_ = 0;
    mutable size_t boundsCount_ = 0;
    mutable glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
};

}  // namespace engine
