// The shape generators: closed, outward-facing triangles, unit sizes, and the ball's picture mapping.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

struct Shape {
    const char* name;
    std::function<MeshData()> make;
    glm::vec3 min, max;
    bool convex;  // every face looks away from the centre
};

const Shape kShapes[] = {
    {"sphere", [] { return MeshData::Sphere(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"box", [] { return MeshData::Box(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"cylinder", [] { return MeshData::Cylinder(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"cone", [] { return MeshData::Cone(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"quad", [] { return MeshData::Quad(); }, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    {"concave board", [] { return MeshData::CurvedBoard(true, 0.2f, 0.1f); }, {-0.5f, -0.15f, -0.5f}, {0.5f, 0.15f, 0.5f}, false},
    {"convex board", [] { return MeshData::CurvedBoard(false, 0.2f, 0.1f); }, {-0.5f, -0.15f, -0.5f}, {0.5f, 0.15f, 0.5f}, false},
};

TEST(MeshTest, ShapesHaveUnitSizeAndTrianglesFacingTheirNormals) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        MeshData m = s.make();
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (const Vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        glm::vec3 lo, hi;
        ASSERT_TRUE(m.Bounds(lo, hi));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], s.min[i], 1e-4f) << "axis " << i;
            EXPECT_NEAR(hi[i], s.max[i], 1e-4f) << "axis " << i;
        }
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            ASSERT_LT(std::max({m.indices[t], m.indices[t + 1], m.indices[t + 2]}), m.vertices.size());
            const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_GT(glm::length(face), 1e-9f) << "degenerate triangle " << t / 3;
            // Counter-clockwise seen from the side the normals point to.
            EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
            if (s.convex) {
                EXPECT_GT(glm::dot(face, a.position + b.position + c.position), 0.0f) << "triangle " << t / 3;
            }
        }
        // Vertices moved (and marked) are bounded anew.
        m.vertices.front().position = glm::vec3(3.0f);
        m.MarkDirty();
        ASSERT_TRUE(m.Bounds(lo, hi));
        EXPECT_EQ(hi, glm::vec3(3.0f));
    }
}

TEST(MeshTest, SphereMapsThePictureByLatitudeAndLongitude) {
    MeshData m = MeshData::Sphere(32, 16);
    for (const Vertex& v : m.vertices) {
        // v runs from 0 at the top pole to 1 at the bottom.
        EXPECT_NEAR(v.uv.y, std::acos(std::clamp(v.position.y / 0.5f, -1.0f, 1.0f)) / 3.14159265f, 1e-4f);
        if (std::fabs(v.position.y) > 0.499f) continue;
        // u = 0.5 faces -Z (the camera's side) and grows towards +X.
        float u = std::atan2(v.position.x, -v.position.z) / 6.2831853f + 0.5f;
        float du = std::fabs(u - v.uv.x);
        EXPECT_TRUE(du < 1e-4f || std::fabs(du - 1.0f) < 1e-4f) << u << " vs " << v.uv.x;  // the seam holds both 0 and 1
    }
}

TEST(MeshTest, ConcaveBoardIsAValleyAndConvexOneAHill) {
    // Height of the top surface in the middle and at the edges.
    auto top = [](const MeshData& m, float x) {
        float best = -1e9f;
        for (const Vertex& v : m.vertices)
            if (std::fabs(v.position.x - x) < 1e-4f && v.normal.y > 0.5f) best = std::max(best, v.position.y);
        return best;
    };
    MeshData valley = MeshData::CurvedBoard(true, 0.2f, 0.1f, 32);
    MeshData hill = MeshData::CurvedBoard(false, 0.2f, 0.1f, 32);
    EXPECT_NEAR(top(valley, 0.5f) - top(valley, 0.0f), 0.2f, 1e-4f);
    EXPECT_NEAR(top(valley, -0.5f) - top(valley, 0.0f), 0.2f, 1e-4f);
    EXPECT_NEAR(top(hill, 0.0f) - top(hill, 0.5f), 0.2f, 1e-4f);
    // The valley's top normals lean towards the middle, the hill's away from it.
    for (const Vertex& v : valley.vertices)
        if (v.normal.y > 0.5f && v.position.x > 0.1f) {
            EXPECT_LT(v.normal.x, 0.0f);
        }
    for (const Vertex& v : hill.vertices)
        if (v.normal.y > 0.5f && v.position.x > 0.1f) {
            EXPECT_GT(v.normal.x, 0.0f);
        }
}

TEST(MeshTest, CurvedBoardFacetsEndWhereTheyAreAskedTo) {
    // The top surface's distinct x positions: the facets' edges.
    auto edgesOf = [](const MeshData& m) {
        std::vector<float> xs;
        for (const Vertex& v : m.vertices)
            if (v.normal.y > 0.5f && std::find(xs.begin(), xs.end(), v.position.x) == xs.end()) xs.push_back(v.position.x);
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    const float nan = std::nanf("");
    const struct {
        std::vector<float> asked, made;
    } cases[] = {
        {{-0.1f, 0.1f}, {-0.5f, -0.1f, 0.1f, 0.5f}},
        {{-0.5f, -0.2f, 0.3f, 0.5f}, {-0.5f, -0.2f, 0.3f, 0.5f}},            // the ends given too
        {{0.3f, -0.2f, nan, 0.4f, 7.0f, 0.4f}, {-0.5f, 0.3f, 0.4f, 0.5f}},  // out of order, not finite, outside
        {{}, {-0.5f, 0.5f}},                                                 // one facet
    };
    for (const auto& c : cases) {
        const MeshData m = MeshData::CurvedBoard(false, 0.2f, 0.1f, c.asked);
        EXPECT_EQ(edgesOf(m), c.made);
        EXPECT_EQ(m.indices.size() % 3, 0u);
    }
    // Evenly spaced edges make the same board as the count of facets.
    std::vector<float> even;
    for (int i = 1; i < 8; ++i) even.push_back(-0.5f + static_cast<float>(i) / 8.0f);
    const MeshData a = MeshData::CurvedBoard(true, 0.2f, 0.1f, 8), b = MeshData::CurvedBoard(true, 0.2f, 0.1f, even);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.indices, b.indices);
    for (std::size_t i = 0; i < a.vertices.size(); ++i) EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
}

}  // namespace
}  // namespace engine
