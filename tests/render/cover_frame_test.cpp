// A window's first frame that is only a picture over the whole screen (the curtain the first
// scene opens behind) is drawn before the renderer builds any program but the overlay's; the
// frames after it still draw meshes, sprites and text.
#include <glm/gtc/matrix_transform.hpp>

#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

class CoverFrameTest : public testing::RenderTest {
protected:
    static Frame Read(Renderer& r) {
        Frame f;
        f.px = r.ReadPixels(f.w, f.h);
        return f;
    }
};

TEST_F(CoverFrameTest, ACoverFrameShowsItsPictureAndTheNextFrameBuildsWhatItNeeds) {
    Renderer r;  // fresh: nothing built but what Init builds
    ASSERT_TRUE(r.Init());
    auto curtain = Texture::FromPixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});  // red over blue
    curtain->filter = TextureFilter::Nearest;
    curtain->mipmaps = false;
    r.DrawCoverFrame(kWidth, kHeight, curtain.get(), {1, 1, 1, 1});
    Frame cover = Read(r);
    ASSERT_EQ(cover.w, kWidth);
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight / 2 - 1}}) EXPECT_TRUE(ColorNear(cover.At(x, y), {1, 0, 0, 1}));
    for (auto [x, y] : {std::pair{0, kHeight / 2}, {kWidth - 1, kHeight - 1}}) EXPECT_TRUE(ColorNear(cover.At(x, y), {0, 0, 1, 1}));

    // The next frame: a lit ball, an unlit sprite above it and text at the bottom, each with a
    // program of its own, built now.
    r.BeginFrame(kWidth, kHeight, {0, 0, 0, 1});
    const glm::vec3 eye(0, 0, 3);
    r.SetCamera(glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 1, 0)),
                glm::perspective(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f), eye);
    r.SetLight({0, 0, -1}, glm::vec3(1.0f), 1.0f, glm::vec3(0.0f));
    Material green;
    green.color = {0, 1, 0, 1};
    green.specular = 0;
    const MeshData ball = MeshData::Sphere();
    r.DrawMesh(ball, green, glm::mat4(1.0f));
    r.DrawSprite(nullptr, {1, 0, 0, 1}, glm::scale(glm::translate(glm::mat4(1.0f), {0, 0.9f, 0}), glm::vec3(0.3f)));
    auto font = Font::Default(true);
    if (font) r.DrawText("WWW", *font, 60, {1, 1, 0, 1}, {0, kHeight - 80.0f, float(kWidth), 80}, HAlign::Center);
    r.EndFrame();
    Frame f = Read(r);
    EXPECT_GT(f.At(kWidth / 2, kHeight / 2).g, 0.5f);
    EXPECT_LT(f.At(kWidth / 2, kHeight / 2).r, 0.2f);
    EXPECT_TRUE(ColorNear(f.At(kWidth / 2, 44), {1, 0, 0, 1}));
    if (font) {
        int yellow = 0;
        for (int y = kHeight - 80; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) yellow += ColorNear(f.At(x, y), {1, 1, 0, 1}, 0.1f) ? 1 : 0;
        EXPECT_GT(yellow, 100);
    }
    r.Shutdown();
}

}  // namespace
}  // namespace engine
