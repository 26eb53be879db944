// The frame's passes: the backdrop drawn once and copied while it does not change, and the
// meshes anti-aliased in their rectangle (multisampled or filtered), laid over what is behind
// them, with sprites and particles behind them still hidden.
#include <algorithm>
#include <functional>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Gl.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

constexpr glm::vec4 kBlack{0, 0, 0, 1};

class FramePassesTest : public testing::RenderTest {
protected:
    static constexpr int cx = kWidth / 2, cy = kHeight / 2;

    void TearDown() override {
        if (renderer_) renderer_->SetEdgeSmoothing(Renderer::EdgeSmoothing::Auto);
    }
    // A frame whose backdrop is `backdrop` (drawn between BeginBackdrop and EndBackdrop).
    Frame Draw(const std::function<void()>& backdrop, glm::vec4 clear = kBlack) {
        Begin(clear);
        R().BeginBackdrop();
        backdrop();
        R().EndBackdrop();
        return End();
    }
    void Look() {
        glm::vec3 eye(0, 0, 3);
        R().SetCamera(glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 1, 0)),
                      glm::perspective(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f), eye);
    }
    static Material Unlit(glm::vec4 color) {
        Material m;
        m.color = color;
        m.unlit = true;
        return m;
    }
    // A flat box turned 20 degrees about the view axis: its long edges are slanted on screen.
    static glm::mat4 Slanted() {
        glm::mat4 m = glm::rotate(glm::mat4(1.0f), glm::radians(20.0f), glm::vec3(0, 0, 1));
        return glm::scale(m, glm::vec3(1.2f, 0.4f, 0.2f));
    }
    // Pixels of row y that are neither (nearly) `a` nor (nearly) `b`: the edge's partly covered ones.
    static int Between(const Frame& f, int y, glm::vec4 a, glm::vec4 b) {
        int n = 0;
        for (int x = 0; x < f.w; ++x)
            if (f.Differs(x, y, a, 24.0f / 255.0f) && f.Differs(x, y, b, 24.0f / 255.0f)) ++n;
        return n;
    }

    MeshData box = MeshData::Box();
};

TEST_F(FramePassesTest, BackdropIsDrawnOnceAndAgainWhenWhatItShowsChanges) {
    const float w = kWidth, h = kHeight;
    auto picture = Texture::Solid({0.2f, 0.4f, 0.6f, 1}, 2, 2);
    auto wash = Texture::Solid({1, 0, 0, 0.5f}, 2, 2);  // see-through, over the picture
    glm::vec4 tint{1, 1, 1, 1};
    glm::vec4 rect{0, 0, w, h};
    glm::vec4 clear = kBlack;
    auto backdrop = [&] {
        R().DrawRect({0, 0, w, h}, glm::vec4(1), picture.get());
        R().DrawRect(rect, tint, wash.get());
    };
    Frame first = Draw(backdrop, clear);
    ASSERT_TRUE(R().stats().backdropDrawn);
    EXPECT_TRUE(ColorNear(first.At(cx, cy), {0.6f, 0.2f, 0.3f, 1}));

    struct Case {
        const char* name;
        std::function<void()> change;
        bool drawn;
        glm::vec4 centre;  // the colour at the centre afterwards
        glm::vec4 top{-1.0f};  // and at the top, when it differs
    } cases[] = {
        {"nothing changed: copied", [] {}, false, {0.6f, 0.2f, 0.3f, 1}},
        {"a colour", [&] { tint = {1, 1, 1, 0.0f}; }, true, {0.2f, 0.4f, 0.6f, 1}},
        // The wash over the top quarter alone: the picture is the right way up.
        {"a place", [&] { tint = glm::vec4(1); rect = {0, 0, w, h / 4}; }, true, {0.2f, 0.4f, 0.6f, 1},
         {0.6f, 0.2f, 0.3f, 1}},
        {"a picture's pixels",
         [&] {
             rect = {0, 0, w, h};
             picture->pixels = Texture::Solid({0, 0, 1, 1}, 2, 2)->pixels;
             picture->MarkDirty();
         },
         true, {0.5f, 0, 0.5f, 1}},
        {"the same again: copied", [] {}, false, {0.5f, 0, 0.5f, 1}},
        // A new picture may take the freed one's place in memory: it is still a new picture.
        {"a new picture in place of the old",
         [&] {
             wash.reset();
             wash = Texture::Solid({0, 1, 0, 0.5f}, 2, 2);
         },
         true, {0, 0.5f, 0.5f, 1}},
        {"the clear colour under a see-through backdrop",
         [&] {
             picture = Texture::Solid({0, 0, 1, 0.0f}, 2, 2);
             clear = {1, 1, 1, 1};
         },
         true, {0.5f, 1, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Frame f = Draw(backdrop, clear);
        EXPECT_EQ(R().stats().backdropDrawn, c.drawn);
        EXPECT_GE(R().stats().copies, 1);
        EXPECT_TRUE(ColorNear(f.At(cx, cy), c.centre));
        EXPECT_TRUE(ColorNear(f.At(cx, 2), c.top.r < 0.0f ? c.centre : c.top));
        EXPECT_TRUE(ColorNear(f.At(cx, kHeight - 3), c.centre));
    }
    // A frame of another size draws it anew.
    R().BeginFrame(kWidth / 2, kHeight / 2, clear);
    R().BeginBackdrop();
    backdrop();
    R().EndBackdrop();
    R().EndFrame();
    EXPECT_TRUE(R().stats().backdropDrawn);
}

TEST_F(FramePassesTest, OverdrawViewCountsTheBackdropInEveryFrame) {
    auto picture = Texture::Solid({0.2f, 0.4f, 0.6f, 1}, 2, 2);
    R().SetOverdraw(true);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Draw([&] { R().DrawRect({0, 0, float(kWidth), float(kHeight)}, glm::vec4(1), picture.get()); });
        EXPECT_NEAR(R().stats().meanFragments, 1.0f, 0.01f);
    }
    R().SetOverdraw(false);
}

TEST_F(FramePassesTest, FadedOutLayersShadeNothing) {
    auto picture = Texture::Solid({1, 1, 1, 1}, 2, 2);
    const glm::vec4 gone{1, 1, 1, 0};
    Particle faded;
    faded.color = gone;
    Material glass;
    glass.color = gone;
    glass.transparent = true;
    struct Case {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"a full-screen rectangle", [&] { R().DrawRect({0, 0, float(kWidth), float(kHeight)}, gone, picture.get()); }},
        {"a sprite", [&] { R().DrawSprite(picture.get(), gone, glm::scale(glm::mat4(1.0f), glm::vec3(4.0f))); }},
        {"a particle", [&] { R().DrawParticles(nullptr, std::span(&faded, 1)); }},
        {"a see-through mesh", [&] { R().DrawMesh(box, glass, glm::mat4(1.0f)); }},
    };
    R().SetOverdraw(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(kBlack);
        c.draw();
        R().FlushScene();
        EXPECT_EQ(R().stats().drawCalls, 0);
        End();
        EXPECT_EQ(R().stats().meanFragments, 0.0f);
    }
    R().SetOverdraw(false);
}

TEST_F(FramePassesTest, MeshEdgesAreSmoothedOverTheBackdropAndWhatIsBehindThemStaysHidden) {
    auto picture = Texture::Solid({0.1f, 0.3f, 0.1f, 1}, 2, 2);
    const glm::vec4 green{0.1f, 0.3f, 0.1f, 1}, white{1, 1, 1, 1};
    auto white1 = Texture::Solid(white);
    using Mode = Renderer::EdgeSmoothing;
    for (Mode mode : {Mode::Multisample, Mode::Filter, Mode::Off}) {
        SCOPED_TRACE(static_cast<int>(mode));
        R().SetEdgeSmoothing(mode);
        Begin(kBlack);
        R().BeginBackdrop();
        R().DrawRect({0, 0, float(kWidth), float(kHeight)}, glm::vec4(1), picture.get());
        R().EndBackdrop();
        Look();
        R().DrawMesh(box, Unlit(white), Slanted());
        Particle behind, inFront, aside;
        behind.position = {0, 0, -1};
        inFront.position = {0.25f, 0, 0.5f};
        aside.position = {0, 0.9f, 0};
        for (Particle* p : {&behind, &inFront, &aside}) {
            p->size = 0.15f;
            p->color = {1, 0, 0, 1};
        }
        Particle all[] = {behind, inFront, aside};
        R().DrawParticles(white1.get(), all);
        Frame f = End();
        EXPECT_EQ(R().edgeSmoothing(), mode);
        // The slanted edges have partly covered pixels only when smoothed (rows clear of the
        // particles).
        int between = 0;
        for (int y : {cy - 30, cy - 25, cy - 20, cy + 20, cy + 25, cy + 30}) between += Between(f, y, green, white);
        if (mode != Mode::Off)
            EXPECT_GE(between, 6);
        else
            EXPECT_EQ(between, 0);
        EXPECT_TRUE(ColorNear(f.At(cx, cy), white));            // the particle behind stays hidden
        EXPECT_TRUE(ColorNear(f.At(cx + 39, cy), {1, 0, 0, 1}));   // the one in front shows
        EXPECT_TRUE(ColorNear(f.At(cx, cy - 116), {1, 0, 0, 1}));  // and the one aside
        // Round the box, inside its rectangle, the backdrop shows as it was.
        EXPECT_TRUE(ColorNear(f.At(cx - 60, cy - 30), green));
        EXPECT_TRUE(ColorNear(f.At(cx + 60, cy + 30), green));
    }
    // Left to choose, a GL that rasterizes on the CPU filters; a GPU multisamples.
    R().SetEdgeSmoothing(Mode::Auto);
    EXPECT_EQ(R().edgeSmoothing(), gl::SoftwareRasterizer() ? Mode::Filter : Mode::Multisample);
}

}  // namespace
}  // namespace engine
