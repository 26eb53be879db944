// The 3D pass: lit meshes, textured materials, transparency order, sprites, particles,
// screenshots and surviving a lost GL context.
#include <cstdio>
#include <filesystem>

#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

// Draws small scenes between Begin and End, then compares single pixels of the returned Frame with
// colours worked out by hand. Look sets the camera and light inside that span and aims at the
// origin, so whatever stands there lands on the pixel (cx, cy). Pixel rows count downwards, so cy
// - 40 is above the centre. The later tests also check a saved PNG against the frame and draw
// again in a second GL context.
constexpr glm::vec4 kClear{0.1f, 0.2f, 0.3f, 1.0f};
constexpr glm::vec4 kBlack{0, 0, 0, 1};

class SceneTest : public testing::RenderTest {
protected:
    static constexpr int cx = kWidth / 2, cy = kHeight / 2;

    // Camera 3 units back on +Z looking at the origin; light straight from the camera.
    void Look(float intensity = 1.0f, glm::vec3 ambient = glm::vec3(0.0f), glm::vec3 lightDir = {0, 0, -1}) {
        // From 3 units away a 45 degree view reaches 3 x tan(22.5), about 1.24 units, above and
        // below the origin. The pixel offsets probed in the tests depend on this distance and
        // angle.
        glm::vec3 eye(0, 0, 3);
        R().SetCamera(glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 1, 0)),
                      glm::perspective(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f), eye);
        R().SetLight(lightDir, glm::vec3(1.0f), intensity, ambient);
    }
    // Light leaves this colour unchanged, so blending and depth results can be computed exactly
    // from the colour and its alpha.
    static Material Unlit(glm::vec4 color, bool transparent = false) {
        Material m;
        m.color = color;
        m.unlit = true;
        m.transparent = transparent;
        return m;
    }
    static glm::mat4 At(glm::vec3 p, float scale = 1.0f) {
        // The scale applies to the mesh first and the move second, so p is the centre's place in
        // the world whatever the scale.
        return glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(scale));
    }

    MeshData sphere = MeshData::Sphere();
    MeshData quad = MeshData::Quad();
    MeshData box = MeshData::Box();
};

struct LitCase {
    const char* name;
    glm::vec4 color;
    float intensity;
    glm::vec3 ambient;
    float specular;
    glm::vec3 expectedCentre;  // light and view straight on: colour x (ambient + intensity) + highlight
};

TEST_F(SceneTest, LitSphereShowsItsMaterialAtTheCentreAndTheClearColourInTheCorners) {
    // In "ambient adds", red is 0.5 x (0.2 + 0.5) = 0.35 and green, with no ambient, 0.5 x 0.5 =
    // 0.25. In "highlight", the specular 0.25 is added to each channel: 0.4 becomes 0.65. In "no
    // light" the specular is 0.5 yet black is expected, because the highlight scales with the
    // light too.
    const LitCase cases[] = {
        {"plain", {0.8f, 0.3f, 0.1f, 1}, 1.0f, glm::vec3(0.0f), 0.0f, {0.8f, 0.3f, 0.1f}},
        {"dimmed light", {0.8f, 0.4f, 0.6f, 1}, 0.5f, glm::vec3(0.0f), 0.0f, {0.4f, 0.2f, 0.3f}},
        {"ambient adds", {0.5f, 0.5f, 1.0f, 1}, 0.5f, glm::vec3(0.2f, 0.0f, 0.2f), 0.0f, {0.35f, 0.25f, 0.7f}},
        {"highlight", {0.4f, 0.2f, 0.1f, 1}, 1.0f, glm::vec3(0.0f), 0.25f, {0.65f, 0.45f, 0.35f}},
        {"no light", {0.9f, 0.9f, 0.9f, 1}, 0.0f, glm::vec3(0.0f), 0.5f, {0, 0, 0}},
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Material m;
        m.color = c.color;
        m.specular = c.specular;
        Begin(kClear);
        Look(c.intensity, c.ambient);
        R().DrawMesh(sphere, m, glm::mat4(1.0f));
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(cx, cy), glm::vec4(c.expectedCentre, 1)));
        // The ball must not reach the corners; kClear is not black, so an unlit surface there
        // would show up as a difference.
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
            EXPECT_TRUE(ColorNear(f.At(x, y), kClear)) << x << "," << y;
    }
}

TEST_F(SceneTest, LightDirectionDecidesWhichSideIsLit) {
    Material m;
    m.specular = 0;
    Begin(kClear);
    Look(1.0f, glm::vec3(0.1f), {-1, 0, 0});  // shines towards -x: the ball's +x side faces it
    R().DrawMesh(sphere, m, glm::mat4(1.0f));
    Frame f = End();
    EXPECT_GT(f.At(cx + 40, cy).r, 0.4f);
    // The side turned away gets no negative light: only the ambient 0.1 is left, times the
    // material's default white.
    EXPECT_TRUE(ColorNear(f.At(cx - 40, cy), glm::vec4(0.1f, 0.1f, 0.1f, 1)));
}

TEST_F(SceneTest, TexturedSphereWrapsItsPictureOnceWithTopAtTheNorthPole) {
    // Quadrants in texture space: red top-left, green top-right, blue bottom-left, yellow bottom-right.
    auto tex = Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
    // Smoothing or a smaller mipmap level would mix the four texels, and the probes below expect
    // pure quadrant colours.
    tex->filter = TextureFilter::Nearest;
    tex->mipmaps = false;
    Material m;
    m.texture = tex;
    // Only red is halved, which shows in two quadrants: red becomes 0.5, 0, 0 and yellow 0.5, 1,
    // 0, while green and blue pass unchanged.
    m.color = {0.5f, 1, 1, 1};  // colour times texture
    m.specular = 0;
    Begin(kClear);
    Look(0.0f, glm::vec3(1.0f));  // ambient only: flat, exact colours
    R().DrawMesh(sphere, m, glm::mat4(1.0f));
    Frame f = End();
    // Seen from the front the middle of the picture (u = 0.5) faces the camera, u grows to the right.
    EXPECT_TRUE(ColorNear(f.At(cx - 20, cy - 20), {0.5f, 0, 0, 1}));
    EXPECT_TRUE(ColorNear(f.At(cx + 20, cy - 20), {0, 1, 0, 1}));
    EXPECT_TRUE(ColorNear(f.At(cx - 20, cy + 20), {0, 0, 1, 1}));
    EXPECT_TRUE(ColorNear(f.At(cx + 20, cy + 20), {0.5f, 1, 0, 1}));
}

TEST_F(SceneTest, TransparentMeshesBlendAfterOpaqueOnesFarthestFirst) {
    Begin(kBlack);
    Look();
    // Submitted before the opaque wall behind them, and nearest first.
    R().DrawMesh(quad, Unlit({0, 1, 0, 0.5f}, true), At({0, 0, 1.0f}));
    R().DrawMesh(quad, Unlit({0, 0, 1, 0.5f}, true), At({0, 0, 0.5f}));
    R().DrawMesh(box, Unlit({1, 0, 0, 1}), At({0, 0, -1.0f}, 3.0f));
    // Each layer covers half: red 1, 0, 0 turns to 0.5, 0, 0.5 under blue, then to 0.25, 0.5, 0.25
    // under green. Blending in the submitted order would end at 0.25, 0.25, 0.5, so the result
    // tells the orders apart.
    Frame f = End();
    // red wall, then blue over it, then green over both
    EXPECT_TRUE(ColorNear(f.At(cx, cy), {0.25f, 0.5f, 0.25f, 1}));
}

TEST_F(SceneTest, SpritesBlendTheirTextureAndHideBehindOpaqueMeshes) {
    auto tex = Texture::Solid({1, 1, 0, 1}, 4, 4);
    Begin(kBlack);
    Look();
    R().DrawSprite(tex.get(), {1, 1, 1, 0.5f}, At({0.3f, 0, 0}, 0.4f));   // in front, right of centre
    // Fully opaque yellow, so it would replace the box's blue if sprites ignored depth.
    R().DrawSprite(tex.get(), {1, 1, 1, 1.0f}, At({-0.3f, 0, -0.5f}, 0.4f));  // behind the box
    // Submitted last, yet it must be in the depth buffer before the sprites are drawn.
    R().DrawMesh(box, Unlit({0, 0, 1, 1}), At({-0.3f, 0, 0}, 0.3f));
    Frame f = End();
    // Yellow at half alpha over black gives 0.5, 0.5, 0.
    EXPECT_TRUE(ColorNear(f.At(cx + 24, cy), {0.5f, 0.5f, 0, 1}));
    EXPECT_TRUE(ColorNear(f.At(cx - 24, cy), {0, 0, 1, 1}));
}

TEST_F(SceneTest, ParticlesFaceTheCameraAndStreakAlongTheirVelocity) {
    auto white = Texture::Solid({1, 1, 1, 1});
    struct Case {
        const char* name;
        glm::vec3 velocity;
        // Speed times stretch sets the streak's length: 10 x 0.1 is 1 unit, against a particle
        // size of 0.2.
        float stretch;
        bool litAbove, litRight;
    } cases[] = {
        {"round", {0, 0, 0}, 0.0f, false, false},
        {"falling streak", {0, -10, 0}, 0.1f, true, false},
        {"sideways streak", {10, 0, 0}, 0.1f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p;
        p.position = {0, 0, 0};
        p.size = 0.2f;
        p.color = {1, 1, 1, 1};
        p.velocity = c.velocity;
        Begin(kBlack);
        Look();
        R().DrawParticles(white.get(), std::span(&p, 1), true, c.stretch);
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(cx, cy), {1, 1, 1, 1}));
        // A round particle is too small to reach 40 pixels out. The falling streak is lit above,
        // against its velocity, and the sideways one to the right, along it, so a streak has to
        // extend both ways from its position.
        EXPECT_EQ(f.Differs(cx, cy - 40, kBlack), c.litAbove);
        EXPECT_EQ(f.Differs(cx + 40, cy, kBlack), c.litRight);
    }
}

TEST_F(SceneTest, ScreenshotPngHoldsTheFramePixels) {
    auto gradient = Texture::Gradient2x2({0.1f, 0.1f, 0.4f, 1}, {0.1f, 0.3f, 0.5f, 1}, {0.5f, 0.7f, 0.9f, 1},
                                         {0.9f, 0.8f, 0.6f, 1});
    Material ball;
    ball.color = {0.9f, 0.2f, 0.15f, 1};
    Material board;
    board.color = {0.4f, 0.8f, 0.4f, 1};
    MeshData boardMesh = MeshData::CurvedBoard(true);
    Begin(kBlack);
    R().DrawBackground(gradient.get(), {1, 1, 1, 1});
    glm::vec3 eye(0, 1.2f, 3);
    R().SetCamera(glm::lookAt(eye, glm::vec3(0, -0.2f, 0), glm::vec3(0, 1, 0)),
                  glm::perspective(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f), eye);
    R().SetLight({-0.4f, -1, -0.6f}, glm::vec3(1.0f), 0.9f, glm::vec3(0.25f));
    R().DrawMesh(boardMesh, board, glm::scale(glm::translate(glm::mat4(1), {0, -0.6f, 0}), {1.6f, 1, 1.2f}));
    R().DrawMesh(sphere, ball, At({0, -0.2f, 0}, 0.6f));
    std::vector<Particle> rain;
    // Forty drops run from x = -1 to 0.95, their heights cycling through nine steps from 1.2 down
    // to 0.64.
    for (int i = 0; i < 40; ++i)
        rain.push_back({{-1.0f + 0.05f * i, 1.2f - 0.07f * (i % 9), -0.5f}, 0.03f, {0.7f, 0.8f, 1, 0.7f}, {0, -8, 0}});
    R().DrawParticles(nullptr, rain, true, 0.04f);
    R().DrawRect({10, 10, 160, 40}, {0, 0, 0, 0.4f}, nullptr, {0, 0, 1, 1}, 0, 12);
    // Without a default font the text is left out; the test still holds, since it compares the
    // file with whatever was drawn.
    if (auto font = Font::Default(true))
        R().DrawText("Score 42", *font, 24, {1, 1, 1, 1}, {10, 10, 160, 40}, HAlign::Center, VAlign::Middle);
    Frame f = End();

    std::filesystem::create_directories(TILT_BINARY_DIR "/render-shots");
    const std::string path = TILT_BINARY_DIR "/render-shots/scene.png";
    ASSERT_TRUE(R().SavePng(path));
    int w = 0, h = 0, n = 0;
    // Four channels are requested so that the bytes line up with the frame's RGBA pixels.
    stbi_uc* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    // Both sizes must match before the comparison below, which reads as many bytes from png as the
    // frame has and cannot see where png ends.
    ASSERT_EQ(w, f.w);
    ASSERT_EQ(h, f.h);
    EXPECT_TRUE(std::equal(f.px.begin(), f.px.end(), png));
    stbi_image_free(png);
}

TEST_F(SceneTest, TexturesAndMeshesComeBackAfterTheContextIsLost) {
    auto tex = Texture::Solid({0.2f, 0.9f, 0.4f, 1}, 8, 8);
    Material m = Unlit({1, 1, 1, 1});
    m.texture = tex;
    // The texture and the box are made once and drawn in both rounds, so the second round has to
    // upload them again from their CPU data.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first context" : "new context");
        Begin(kBlack);
        Look();
        R().DrawMesh(box, m, glm::mat4(1.0f));
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(cx, cy), {0.2f, 0.9f, 0.4f, 1}));
        if (round == 0) {
            // The old context goes away with every GL name in it; a fresh one takes its place.
            R().ReleaseGpu();
            // ReleaseGpu comes first, while the context its GL names belong to still exists.
            delete window_;
            // The fixture holds the window as a raw owning pointer, so release() hands over
            // ownership; on failure it is null and the test stops with error_.
            window_ = Window::Create({.width = kWidth, .height = kHeight, .headless = true}, &error_).release();
            ASSERT_NE(window_, nullptr) << error_;
            // Something else takes the low GL names first, so stale names would point at it.
            auto other = Texture::Solid({1, 0, 1, 1}, 2, 2);
            // This frame's pixels are not read. It only gets the magenta texture uploaded, so a
            // stale name in the next round would show magenta instead of green.
            R().BeginFrame(kWidth, kHeight, kBlack);
            R().DrawBackground(other.get(), {1, 1, 1, 1});
            R().EndFrame();
        }
    }
}

}  // namespace
}  // namespace engine
