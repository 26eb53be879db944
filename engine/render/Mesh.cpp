/*
 * Builds unit-sized triangle meshes and measures a mesh's bounding box. The generators start from
 * an empty mesh and append to it through small helpers: vertices go in first, then the indices
 * they were given are joined into triangles. Those indices are positions in the whole mesh's
 * vertex list, so parts can be added one after another without renumbering. Surfaces meeting at a
 * sharp edge have separate vertices there, because a vertex holds one normal. Winding comes from
 * index order, not from the stored normals, so the two must be kept in agreement.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace engine {
namespace {

// Splits the quad along its a-c diagonal, so the corners must follow the outline; swapping b and d
// turns both triangles to face the other way.
void AddQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // a-b-c-d counter-clockwise seen from the front.
    m.indices.insert(m.indices.end(), {a, b, c, c, d, a});
}

// Returns the new vertex's index, 0 in an empty mesh. Equal vertices are not merged: callers share
// one by reusing its index.
std::uint32_t Add(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A flat face: centre, outward normal, and the in-plane axes (right and up as seen from outside).
void AddFace(MeshData& m, glm::vec3 center, glm::vec3 normal, glm::vec3 right, glm::vec3 up) {
    // right and up are half extents, so lengths of 0.5 give a face of side 1. Their cross product
    // right x up must point along normal, or winding and lighting would disagree.
    std::uint32_t a = Add(m, center - right - up, normal, {0, 1});
    std::uint32_t b = Add(m, center + right - up, normal, {1, 1});
    std::uint32_t c = Add(m, center + right + up, normal, {1, 0});
    std::uint32_t d = Add(m, center - right + up, normal, {0, 0});
    AddQuad(m, a, b, c, d);
}

// A disc at height y facing up (+1) or down (-1).
void AddDisc(MeshData& m, float y, float facing, int segments, float radius) {
    glm::vec3 n(0, facing, 0);
    std::uint32_t centre = Add(m, {0, y, 0}, n, {0.5f, 0.5f});
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    // The last rim point repeats the first one's position, so the fan below can use p + 1 without
    // wrapping: 8 segments give 9 rim points.
    for (int i = 0; i <= segments; ++i) {
        float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        float s = std::sin(a), c = std::cos(a);
        Add(m, {radius * s, y, radius * c}, n, {0.5f + 0.5f * s, 0.5f - 0.5f * c * facing});
    }
    for (int i = 0; i < segments; ++i) {
        std::uint32_t p = first + static_cast<std::uint32_t>(i);
        // Angle grows from +Z towards +X, which is counter-clockwise seen from below.
        if (facing > 0)
            m.indices.insert(m.indices.end(), {centre, p, p + 1});
        else
            m.indices.insert(m.indices.end(), {centre, p + 1, p});
    }
}

}  // namespace

MeshData MeshData::Sphere(int segments, int rings) {
    // Three segments and two rings are the least that enclose a volume.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MeshData m;
    const float r = 0.5f;
    for (int i = 0; i <= rings; ++i) {
        float v = static_cast<float>(i) / static_cast<float>(rings);
        float theta = glm::pi<float>() * v;  // 0 at the top pole
        // The first and last columns share positions but need u = 0 and u = 1; with one shared
        // vertex the last strip would run back across the whole picture. 48 segments and 24 rings
        // give 49 * 25 = 1225 vertices.
        for (int j = 0; j <= segments; ++j) {
            float u = static_cast<float>(j) / static_cast<float>(segments);
            // The game's world is left-handed (+x to the right of a camera looking along +z), so
            // the picture wraps the other way round than in a right-handed world: u = 0.5 faces
            // -Z, towards the camera, and u grows towards +X, the screen's right.
            float phi = glm::two_pi<float>() * u - glm::pi<float>();
            glm::vec3 n(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
            Add(m, n * r, n, {u, v});
        }
    }
    const std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
    // A pole's row of vertices lies in one point, so the top and bottom bands keep one triangle
    // per segment; the other would have no area. 48 segments and 24 rings give 48 * 46 = 2208
    // triangles.
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            std::uint32_t a = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            std::uint32_t b = a + row;  // one ring lower
            // Counter-clockwise seen from outside (the wrap above is a mirror image).
            if (i != 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
            if (i != rings - 1) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
        }
    }
    return m;
}

MeshData MeshData::Box() {
    MeshData m;
    const float h = 0.5f;
    AddFace(m, {0, 0, h}, {0, 0, 1}, {h, 0, 0}, {0, h, 0});
    AddFace(m, {0, 0, -h}, {0, 0, -1}, {-h, 0, 0}, {0, h, 0});
    AddFace(m, {h, 0, 0}, {1, 0, 0}, {0, 0, -h}, {0, h, 0});
    AddFace(m, {-h, 0, 0}, {-1, 0, 0}, {0, 0, h}, {0, h, 0});
    AddFace(m, {0, h, 0}, {0, 1, 0}, {h, 0, 0}, {0, 0, -h});
    AddFace(m, {0, -h, 0}, {0, -1, 0}, {h, 0, 0}, {0, 0, h});
    return m;
}

MeshData MeshData::Cylinder(int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    // Vertices go in as bottom-top pairs, so column i starts at first + 2 * i and the next column
    // is two further on.
    for (int i = 0; i <= segments; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(segments);
        float a = glm::two_pi<float>() * u;
        glm::vec3 n(std::sin(a), 0, std::cos(a));
        Add(m, {r * n.x, -h, r * n.z}, n, {u, 1});
        Add(m, {r * n.x, h, r * n.z}, n, {u, 0});
    }
    for (int i = 0; i < segments; ++i) {
        std::uint32_t b0 = first + 2 * static_cast<std::uint32_t>(i);
        AddQuad(m, b0, b0 + 2, b0 + 3, b0 + 1);
    }
    AddDisc(m, h, 1, segments, r);
    AddDisc(m, -h, -1, segments, r);
    return m;
}

MeshData MeshData::Cone(int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    // Side normals lean up by the slope: (cos, r/height, sin) normalised, height = 1.
    for (int i = 0; i < segments; ++i) {
        float u0 = static_cast<float>(i) / static_cast<float>(segments);
        float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        float a0 = glm::two_pi<float>() * u0, a1 = glm::two_pi<float>() * u1, am = 0.5f * (a0 + a1);
        auto normal = [&](float a) { return glm::normalize(glm::vec3(std::sin(a), r, std::cos(a))); };
        std::uint32_t p0 = Add(m, {r * std::sin(a0), -h, r * std::cos(a0)}, normal(a0), {u0, 1});
        std::uint32_t p1 = Add(m, {r * std::sin(a1), -h, r * std::cos(a1)}, normal(a1), {u1, 1});
        // The apex is repeated per segment because its normal and u depend on the side it belongs
        // to. With 4 segments the first one leans towards 45 degrees and has u = 0.125.
        std::uint32_t apex = Add(m, {0, h, 0}, normal(am), {0.5f * (u0 + u1), 0});
        m.indices.insert(m.indices.end(), {p0, p1, apex});
    }
    AddDisc(m, -h, -1, segments, r);
    return m;
}

MeshData MeshData::CurvedBoard(bool concave, float sag, float thickness, int segments) {
    segments = std::max(segments, 2);
    std::vector<float> xs(static_cast<size_t>(segments) + 1);
    // The generated ends are dropped by the overload called below, which puts in its own exact
    // -0.5 and 0.5.
    for (int i = 0; i <= segments; ++i) xs[static_cast<size_t>(i)] = -0.5f + static_cast<float>(i) / static_cast<float>(segments);
    return CurvedBoard(concave, sag, thickness, xs);
}

MeshData MeshData::CurvedBoard(bool concave, float sag, float thickness, const std::vector<float>& edges) {
    // Comparing with the last kept edge removes duplicates and backward steps, which would make
    // empty or folded facets: {0.2, 0.1, 0.3} becomes {-0.5, 0.2, 0.3, 0.5}. An empty list leaves
    // one flat facet.
    std::vector<float> xs{-0.5f};
    for (float x : edges)
        if (std::isfinite(x) && x > xs.back() + 1e-6f && x < 0.5f - 1e-6f) xs.push_back(x);
    xs.push_back(0.5f);
    const int segments = static_cast<int>(xs.size()) - 1;
    // The sign of sag is ignored, as concave sets the direction. The lower limit keeps the radius
    // division away from zero; the upper one corresponds to a half circle.
    sag = std::clamp(std::fabs(sag), 1e-4f, 0.5f);
    MeshData m;
    // The arc is part of a circle through the edges (x = +-0.5) with the given sag.
    const float radius = (0.25f + sag * sag) / (2.0f * sag);
    const float sign = concave ? 1.0f : -1.0f;
    const float half = 0.5f * thickness, d = 0.5f;
    // Subtracting half the sag centres the arc on y = 0. For a concave board with sag 0.15 the
    // radius is about 0.908, the middle lies at -0.075 and the ends at +0.075.
    auto height = [&](float x) { return sign * (radius - std::sqrt(radius * radius - x * x) - 0.5f * sag); };
    auto slope = [&](float x) { return sign * x / std::sqrt(radius * radius - x * x); };

    // Top and bottom surfaces: a strip along x, front edge (+z) and back edge (-z).
    for (int surface = 0; surface < 2; ++surface) {
        const float side = surface == 0 ? 1.0f : -1.0f;  // top faces up, bottom down
        std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float x = xs[static_cast<size_t>(i)];
            // The offset is vertical, so thickness is measured along y, not across the slope.
            float y = height(x) + side * half;
            glm::vec3 n = side * glm::normalize(glm::vec3(-slope(x), 1, 0));
            float u = x + 0.5f;
            Add(m, {x, y, d}, n, {u, 1});
            Add(m, {x, y, -d}, n, {u, 0});
        }
        for (int i = 0; i < segments; ++i) {
            std::uint32_t f0 = first + 2 * static_cast<std::uint32_t>(i), b0 = f0 + 1, f1 = f0 + 2, b1 = f0 + 3;
            // The bottom takes the same corners in reverse order, which makes it face down.
            if (side > 0)
                AddQuad(m, f0, f1, b1, b0);
            else
                AddQuad(m, f0, b0, b1, f1);
        }
    }
    // Front (+z) and back (-z) walls follow the arc.
    for (int wall = 0; wall < 2; ++wall) {
        const float z = wall == 0 ? d : -d;
        glm::vec3 n(0, 0, wall == 0 ? 1.0f : -1.0f);
        std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float x = xs[static_cast<size_t>(i)];
            // u runs against x on the back wall, so the picture is not mirrored when seen from
            // behind.
            float u = wall == 0 ? x + 0.5f : 0.5f - x;
            Add(m, {x, height(x) - half, z}, n, {u, 1});
            Add(m, {x, height(x) + half, z}, n, {u, 0});
        }
        for (int i = 0; i < segments; ++i) {
            std::uint32_t lo0 = first + 2 * static_cast<std::uint32_t>(i), hi0 = lo0 + 1, lo1 = lo0 + 2, hi1 = lo0 + 3;
            if (wall == 0)
                AddQuad(m, lo0, lo1, hi1, hi0);
            else
                AddQuad(m, lo0, hi0, hi1, lo1);
        }
    }
    // The two ends (x = +-0.5).
    for (int end = 0; end < 2; ++end) {
        const float x = end == 0 ? 0.5f : -0.5f;
        glm::vec3 n(x * 2.0f, 0, 0);
        float y = height(x);
        // The right axis changes sign with x, which keeps right x up pointing outwards at both
        // ends.
        AddFace(m, {x, y, 0}, n, {0, 0, -x * 2.0f * d}, {0, half, 0});
    }
    return m;
}

// With no vertices, min and max are left untouched, so check the result before using them.
bool MeshData::Bounds(glm::vec3& min, glm::vec3& max) const {
    if (vertices.empty()) return false;
    // The count catches added or removed vertices even without MarkDirty; positions moved in place
    // need MarkDirty, or the old box is returned. The cached version starts at 0 and version at 1,
    // so the first call computes the box.
    if (boundsVersion_ != version || boundsCount_ != vertices.size()) {
        boundsMin_ = boundsMax_ = vertices.front().position;
        for (const Vertex& v : vertices) {
            boundsMin_ = glm::min(boundsMin_, v.position);
            boundsMax_ = glm::max(boundsMax_, v.position);
        }
        boundsVersion_ = version;
        boundsCount_ = vertices.size();
    }
    min = boundsMin_;
    max = boundsMax_;
    return true;
}

MeshData MeshData::Quad() {
    MeshData m;
    AddFace(m, {0, 0, 0}, {0, 0, 1}, {0.5f, 0, 0}, {0, 0.5f, 0});
    return m;
}

}  // namespace engine
