// Textures as the player sees them: the level gradient behind the scene, filters and wrap
// modes, pictures loaded from files, and pictures changed during play.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stb_image_write.h>

#include "engine/render/ImageScale.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

constexpr glm::vec4 kBlack{0, 0, 0, 1};
const glm::vec4 kBottomLeft{0.9f, 0.1f, 0.1f, 1}, kBottomRight{0.1f, 0.9f, 0.1f, 1}, kTopLeft{0.1f, 0.1f, 0.9f, 1},
    kTopRight{0.9f, 0.9f, 0.2f, 1};

class TextureTest : public testing::RenderTest {};

TEST_F(TextureTest, GradientBackgroundShowsItsCornerColoursAndBlendsInTheMiddle) {
    auto g = Texture::Gradient2x2(kBottomLeft, kBottomRight, kTopLeft, kTopRight);
    Begin(kBlack);
    R().DrawBackground(g.get(), {1, 1, 1, 1});
    Frame f = End();
    const int r = kWidth - 1, b = kHeight - 1;
    EXPECT_TRUE(ColorNear(f.At(0, b), kBottomLeft));
    EXPECT_TRUE(ColorNear(f.At(r, b), kBottomRight));
    EXPECT_TRUE(ColorNear(f.At(0, 0), kTopLeft));
    EXPECT_TRUE(ColorNear(f.At(r, 0), kTopRight));
    glm::vec4 mean = (kBottomLeft + kBottomRight + kTopLeft + kTopRight) * 0.25f;
    EXPECT_TRUE(ColorNear(f.At(kWidth / 2, kHeight / 2), mean, 6.0f / 255.0f));
    // Halfway down the left edge: between top-left and bottom-left.
    EXPECT_TRUE(ColorNear(f.At(0, kHeight / 2), (kTopLeft + kBottomLeft) * 0.5f, 6.0f / 255.0f));
}

TEST_F(TextureTest, BackgroundTintMultipliesAndStandsAloneWithoutTexture) {
    auto g = Texture::Gradient2x2(kBottomLeft, kBottomRight, kTopLeft, kTopRight);
    struct Case {
        const char* name;
        const Texture* tex;
        glm::vec4 tint, expectedTopLeft;
    } cases[] = {
        {"tinted", g.get(), {0.5f, 1, 0.5f, 1}, kTopLeft * glm::vec4(0.5f, 1, 0.5f, 1)},
        {"no texture", nullptr, {0.3f, 0.6f, 0.2f, 1}, {0.3f, 0.6f, 0.2f, 1}},
        {"half transparent", nullptr, {1, 1, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(kBlack);
        R().DrawBackground(c.tex, c.tint);
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(0, 0), c.expectedTopLeft));
    }
}

TEST_F(TextureTest, FilterAndWrapModesAreHonoured) {
    // Red | green, two texels wide, drawn over a rect with u running 0..2.
    struct Case {
        const char* name;
        TextureFilter filter;
        TextureWrap wrap;
        glm::vec4 at[4];  // colours at 1/8, 3/8, 5/8 and 7/8 of the width
    } cases[] = {
        {"nearest repeat", TextureFilter::Nearest, TextureWrap::Repeat, {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}},
        {"nearest clamp", TextureFilter::Nearest, TextureWrap::Clamp, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}},
        {"bilinear clamp", TextureFilter::Bilinear, TextureWrap::Clamp, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
        t->filter = c.filter;
        t->wrap = c.wrap;
        t->mipmaps = false;
        Begin(kBlack);
        R().DrawRect({0, 0, float(kWidth), float(kHeight)}, {1, 1, 1, 1}, t.get(), {0, 0, 2, 1});
        Frame f = End();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(ColorNear(f.At(kWidth * (2 * i + 1) / 8, kHeight / 2), c.at[i])) << "eighth " << 2 * i + 1;
        // Bilinear blends across the red-green border; nearest keeps it hard.
        glm::vec4 border = f.At(kWidth / 4, kHeight / 2);
        bool blended = border.r > 0.2f && border.g > 0.2f;
        EXPECT_EQ(blended, c.filter == TextureFilter::Bilinear);
    }
}

TEST_F(TextureTest, ChangedPixelsShowAfterMarkDirty) {
    auto t = Texture::Solid({1, 0, 0, 1}, 4, 4);
    Begin(kBlack);
    R().DrawBackground(t.get(), {1, 1, 1, 1});
    EXPECT_TRUE(ColorNear(End().At(5, 5), {1, 0, 0, 1}));
    for (size_t i = 0; i < t->pixels.size(); i += 4) {
        t->pixels[i] = 0;
        t->pixels[i + 2] = 255;
    }
    t->MarkDirty();
    Begin(kBlack);
    R().DrawBackground(t.get(), {1, 1, 1, 1});
    EXPECT_TRUE(ColorNear(End().At(5, 5), {0, 0, 1, 1}));
}

TEST_F(TextureTest, PngFileLoadsWithTopRowFirst) {
    const std::string path = TILT_BINARY_DIR "/render-shots/two-rows.png";
    std::filesystem::create_directories(TILT_BINARY_DIR "/render-shots");
    const std::uint8_t px[] = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 255, 100, 110, 120, 0};
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, px, 8));
    auto t = Texture::FromFile(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    EXPECT_TRUE(t->pixels.empty());  // decoded when first needed
    ASSERT_TRUE(t->Decode());
    EXPECT_TRUE(std::equal(std::begin(px), std::end(px), t->pixels.begin()));
}

TEST_F(TextureTest, AFilesPictureIsDecodedWhenDrawnAndFreedOnceOnTheGpu) {
    const std::string dir = TILT_BINARY_DIR "/render-shots";
    std::filesystem::create_directories(dir);
    std::vector<std::uint8_t> blue(8 * 8 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) {
        blue[i + 2] = 255;
        blue[i + 3] = 255;
    }
    ASSERT_TRUE(stbi_write_png((dir + "/blue.png").c_str(), 8, 8, 4, blue.data(), 32));
    auto t = Texture::FromFile(dir + "/blue.png");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->pixels.empty());
    Begin(kBlack);
    R().DrawBackground(t.get(), {1, 1, 1, 1});
    EXPECT_TRUE(ColorNear(End().At(5, 5), {0, 0, 1, 1}));
    EXPECT_TRUE(t->pixels.empty());  // uploaded, then the CPU copy let go
    EXPECT_EQ(t->Texel(3, 3), glm::vec4(0, 0, 1, 1));  // and still there to read from the file

    // Let go of on the GPU (a background set no longer shown), it comes back at the next draw.
    ASSERT_NE(t->glId, 0u);
    t->ReleaseGpu();
    EXPECT_EQ(t->glId, 0u);
    EXPECT_TRUE(t->pixels.empty());
    Begin(kBlack);
    R().DrawBackground(t.get(), {1, 1, 1, 1});
    EXPECT_TRUE(ColorNear(End().At(5, 5), {0, 0, 1, 1}));

    // A picture made in memory keeps its pixels: nothing could give them back.
    auto solid = Texture::Solid({0, 1, 0, 1}, 4, 4);
    Begin(kBlack);
    R().DrawBackground(solid.get(), {1, 1, 1, 1});
    End();
    EXPECT_EQ(solid->pixels.size(), 4u * 4u * 4u);

    // A file whose header reads but whose data is cut short draws white, said once.
    const std::string png = [&] {
        std::ifstream in(dir + "/blue.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(dir + "/cut.png", std::ios::binary) << png.substr(0, 40);
    LogCapture log;
    auto cut = Texture::FromFile(dir + "/cut.png");
    ASSERT_NE(cut, nullptr);
    for (int i = 0; i < 2; ++i) {
        Begin(kBlack);
        R().DrawBackground(cut.get(), {1, 1, 1, 1});
        EXPECT_TRUE(ColorNear(End().At(5, 5), {1, 1, 1, 1}));
    }
    EXPECT_EQ(log.StartingWith("Texture: cannot load '" + dir + "/cut.png'").size(), 1u);
}

TEST_F(TextureTest, MinifiedPicturesShowTheMeanOfTheirTexels) {
    // Drawn far smaller than their size, pictures sample their mipmap chain: a black and white
    // checker turns grey; a chain missing a level (odd sizes shrink to 1 x 1 on their own
    // schedule) would leave the texture incomplete, drawn black.
    struct Case {
        const char* name;
        int w, h;
        bool checker;
        glm::vec4 expected;
    } cases[] = {
        {"checker", 64, 64, true, {0.5f, 0.5f, 0.5f, 1}},
        {"odd sizes", 67, 5, false, {0.2f, 0.6f, 0.9f, 1}},
        {"one texel tall", 128, 1, false, {0.2f, 0.6f, 0.9f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Texture> t;
        if (c.checker) {
            std::vector<std::uint8_t> px(static_cast<size_t>(c.w) * c.h * 4, 255);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if ((x + y) % 2) std::fill_n(&px[(static_cast<size_t>(y) * c.w + x) * 4], 3, 0);
            t = Texture::FromPixels(c.w, c.h, std::move(px));
        } else {
            t = Texture::Solid(c.expected, c.w, c.h);
        }
        Begin(kBlack);
        R().DrawRect({10, 10, 2, 2}, {1, 1, 1, 1}, t.get());
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(11, 11), c.expected, 0.1f));
    }
}

TEST_F(TextureTest, HalvingAveragesEachBlockAndDropsAnOddLastColumn) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        {"2 x 2", 2, 2, {0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 40, 11, 21, 31, 41}, {69, 74, 79, 84}},
        {"odd column left out", 3, 1, {100, 0, 0, 255, 200, 0, 0, 255, 0, 255, 0, 255}, {150, 0, 0, 255}},
        {"one column", 1, 2, {0, 0, 0, 0, 1, 3, 5, 7}, {1, 2, 3, 4}},
        {"one texel", 1, 1, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HalveRgba(c.in.data(), c.w, c.h), c.out);
    }
}

TEST_F(TextureTest, ALimitedPictureDecodesHalvedAndStillDraws) {
    const std::string dir = TILT_BINARY_DIR "/render-shots";
    std::filesystem::create_directories(dir);
    // 16 x 8: the left half red, the right half green.
    std::vector<std::uint8_t> px(16 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &px[(static_cast<size_t>(y) * 16 + x) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = x < 8 ? 0 : 255;
            p[2] = 0;
        }
    ASSERT_TRUE(stbi_write_png((dir + "/halves.png").c_str(), 16, 8, 4, px.data(), 16 * 4));

    auto t = Texture::FromFile(dir + "/halves.png");
    ASSERT_NE(t, nullptr);
    t->LimitSize(5, 100);  // two halvings to fit 5 wide
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->height, 2);
    ASSERT_TRUE(t->Decode());
    EXPECT_EQ(t->pixels.size(), 4u * 2u * 4u);
    EXPECT_EQ(t->Texel(0, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(t->Texel(3, 0), glm::vec4(0, 1, 0, 1));
    t->mipmaps = false;
    Begin(kBlack);
    R().DrawRect({0, 0, float(kWidth), float(kHeight)}, {1, 1, 1, 1}, t.get());
    Frame f = End();
    EXPECT_TRUE(ColorNear(f.At(kWidth / 8, kHeight / 2), {1, 0, 0, 1}));
    EXPECT_TRUE(ColorNear(f.At(kWidth * 7 / 8, kHeight / 2), {0, 1, 0, 1}));
    // Let go of on the GPU, it decodes at the limited size again.
    t->ReleaseGpu();
    ASSERT_TRUE(t->Decode());
    EXPECT_EQ(t->pixels.size(), 4u * 2u * 4u);

    // Already decoded: halved at once. A limit it already fits changes nothing.
    auto decoded = Texture::FromFile(dir + "/halves.png");
    ASSERT_TRUE(decoded && decoded->Decode());
    decoded->LimitSize(8, 8);
    EXPECT_EQ(decoded->width, 8);
    EXPECT_EQ(decoded->pixels.size(), 8u * 4u * 4u);
    EXPECT_EQ(decoded->Texel(7, 3), glm::vec4(0, 1, 0, 1));
    decoded->LimitSize(64, 64);
    EXPECT_EQ(decoded->width, 8);

    // A picture made in memory has no file to decode smaller: it keeps its size.
    auto solid = Texture::Solid({1, 1, 1, 1}, 16, 16);
    solid->LimitSize(4, 4);
    EXPECT_EQ(solid->width, 16);
}

TEST_F(TextureTest, MissingOrBrokenPicturesLogAndDrawWhite) {
    LogCapture log;
    EXPECT_EQ(Texture::FromFile("/nonexistent/ball.png"), nullptr);
    EXPECT_EQ(log.StartingWith("Texture: cannot load '/nonexistent/ball.png'").size(), 1u);
    EXPECT_EQ(Texture::FromPixels(3, 3, std::vector<std::uint8_t>(7)), nullptr);

    Texture broken;
    broken.name = "broken";
    broken.width = 4;
    broken.height = 4;  // but no pixels
    Begin(kBlack);
    R().DrawBackground(&broken, {0.2f, 0.4f, 0.6f, 1});
    EXPECT_TRUE(ColorNear(End().At(3, 3), {0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(log.StartingWith("Renderer: texture 'broken'").size(), 1u);
}

}  // namespace
}  // namespace engine
