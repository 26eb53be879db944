// The 2D overlay: rectangles (blended, textured, rotated, rounded) and text labels.
#include <algorithm>
#include <tuple>

#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

// Draws rectangles and text labels over a cleared frame, reads the pixels back and checks colours,
// covered area and glyph measures. A drawing test goes through Begin, one draw call and End, which
// hands back the Frame to probe; text placement is then judged by the bounding box of the pixels
// that no longer match the clear colour. The fixture looks up a regular and a bold font once for
// the whole suite. The last tests draw nothing and question the font itself: its glyph lookup,
// measures, kerning and loading.
constexpr glm::vec4 kClear{0.0f, 0.0f, 0.4f, 1.0f};

// The box around every pixel that differs from the clear colour.
struct Ink {
    // The empty box is inside out, so the first inked pixel sets all four sides through min and
    // max, and maxX stays -1 if there was none. The sides are inclusive: ink in columns 5 to 7
    // gives minX 5 and maxX 7, a difference of 2 for three columns.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
};
Ink FindInk(const Frame& f, glm::vec4 clear) {
    Ink ink;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            if (f.Differs(x, y, clear)) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

class OverlayTest : public testing::RenderTest {
protected:
    // Static, so it hides the base's version instead of overriding it; the base's suite setup runs
    // only because it is called here, ahead of the font lookups.
    static void SetUpTestSuite() {
        RenderTest::SetUpTestSuite();
        font_ = Font::Default(false).get();
        bold_ = Font::Default(true).get();
    }
    // A skip raised in SetUp keeps the test body from running, so without both fonts the rectangle
    // tests are skipped as well.
    void SetUp() override {
        RenderTest::SetUp();
        if (!font_ || !bold_) GTEST_SKIP() << "DejaVu fonts are not installed";
    }
    // Borrowed pointers shared by the suite's tests; nothing here frees them.
    static inline Font* font_ = nullptr;
    static inline Font* bold_ = nullptr;
};

TEST_F(OverlayTest, RectsBlendWithTheirAlphaAndCoverExactlyTheirPixels) {
    struct Case {
        // Expected is color * a + kClear * (1 - a) with an opaque result. Red at 0.5 gives red 0.5
        // and blue 0.4 * 0.5 = 0.2; green at 0.25 leaves blue 0.4 * 0.75 = 0.3.
        glm::vec4 color, expected;
    } cases[] = {
        {{1, 0, 0, 1}, {1, 0, 0, 1}},
        {{1, 0, 0, 0.5f}, {0.5f, 0, 0.2f, 1}},
        {{0, 1, 0, 0.25f}, {0, 0.25f, 0.3f, 1}},
        {{1, 1, 1, 0}, kClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.a);
        // Clearing again for each case keeps one case's blend from lying under the next.
        Begin(kClear);
        // Position then size: columns 20 to 20 + 40 - 1 = 59 and rows 30 to 30 + 50 - 1 = 79 are
        // covered.
        R().DrawRect({20, 30, 40, 50}, c.color);
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(20, 30), c.expected));  // top-left pixel
        EXPECT_TRUE(ColorNear(f.At(59, 79), c.expected));  // bottom-right pixel
        // One step outside the two corner pixels: left, above, right and below. An edge off by one
        // pixel would tint one of them.
        for (auto [x, y] : {std::pair{19, 30}, {20, 29}, {60, 79}, {59, 80}}) {
            EXPECT_TRUE(ColorNear(f.At(x, y), kClear));
        }
    }
}

TEST_F(OverlayTest, TexturedRectShowsThePickedPartTurnedCounterClockwise) {
    // Left texel red, right texel green.
    auto t = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    // Nearest without mipmaps keeps each texel one flat colour, so the probes can expect pure red
    // or green.
    t->filter = TextureFilter::Nearest;
    t->mipmaps = false;
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
    const glm::vec4 rect{cx - 40, cy - 10, 80, 20};
    struct Case {
        const char* name;
        // The u, v at the rectangle's start and then at its end. With 0.5 to 1, the probe 20
        // pixels left of the centre is a quarter of the way along, at u = 0.625, which is the
        // green texel.
        glm::vec4 uv;
        float degrees;
        glm::ivec2 p1, p2;  // offsets from the centre
        glm::vec4 c1, c2;
    } cases[] = {
        {"whole", {0, 0, 1, 1}, 0, {-20, 0}, {20, 0}, red, green},
        {"right half only", {0.5f, 0, 1, 1}, 0, {-20, 0}, {20, 0}, green, green},
        {"mirrored by uv", {1, 0, 0, 1}, 0, {-20, 0}, {20, 0}, green, red},
        {"turned a quarter", {0, 0, 1, 1}, 90, {0, 20}, {0, -20}, red, green},  // left end goes down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(kClear);
        R().DrawRect(rect, {1, 1, 1, 1}, t.get(), c.uv, c.degrees);
        Frame f = End();
        EXPECT_TRUE(ColorNear(f.At(int(cx) + c.p1.x, int(cy) + c.p1.y), c.c1));
        EXPECT_TRUE(ColorNear(f.At(int(cx) + c.p2.x, int(cy) + c.p2.y), c.c2));
        // The rectangle is 80 by 20, so upright it reaches only 10 pixels to either side of the
        // centre and 30 to the right must be clear.
        if (c.degrees == 90) {  // no longer wide
            EXPECT_TRUE(ColorNear(f.At(int(cx) + 30, int(cy)), kClear));
        }
    }
}

TEST_F(OverlayTest, RoundedCornersLeaveTheCornersClear) {
    Begin(kClear);
    // With radius 20 the top-left arc is centred on (40, 40). The middle of pixel (21, 21) is
    // about 26 away, outside the arc, while that of (30, 30) is about 13 away, inside it.
    R().DrawRect({20, 20, 100, 60}, {1, 1, 1, 1}, nullptr, {0, 0, 1, 1}, 0, 20);
    Frame f = End();
    EXPECT_TRUE(ColorNear(f.At(21, 21), kClear));
    EXPECT_TRUE(ColorNear(f.At(118, 78), kClear));
    EXPECT_TRUE(ColorNear(f.At(70, 21), {1, 1, 1, 1}));   // middle of the top edge
    EXPECT_TRUE(ColorNear(f.At(21, 50), {1, 1, 1, 1}));   // middle of the left edge
    EXPECT_TRUE(ColorNear(f.At(30, 30), {1, 1, 1, 1}));   // inside the corner's arc
}

TEST_F(OverlayTest, TextInksOnlyInsideItsRectWhereTheAlignmentPutsIt) {
    const glm::vec4 rect{20, 100, 140, 120};
    struct Case {
        HAlign h;
        VAlign v;
    } cases[] = {{HAlign::Left, VAlign::Top}, {HAlign::Center, VAlign::Middle}, {HAlign::Right, VAlign::Bottom}};
    const float size = 28;
    glm::vec2 measured = bold_->Measure("Tiltball", size);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.h));
        Begin(kClear);
        R().DrawText("Tiltball", *bold_, size, {1, 1, 0, 1}, rect, c.h, c.v);
        Frame f = End();
        Ink ink = FindInk(f, kClear);
        // Must stop the test here: an empty box, with its huge minimum and its maximum of -1,
        // would pass all four bounds checks below.
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.minX, rect.x);
        EXPECT_LE(ink.maxX, rect.x + rect.z);
        EXPECT_GE(ink.minY, rect.y);
        EXPECT_LE(ink.maxY, rect.y + rect.w);
        // The ink is about as wide as measured and sits where it was aligned.
        EXPECT_NEAR(ink.maxX - ink.minX, measured.x, size * 0.25f);
        // Glyph ink does not fill its line box exactly, so alignment is checked to within 0.3 of
        // the text size, 8.4 pixels at size 28.
        const float slack = size * 0.3f;
        if (c.h == HAlign::Left) {
            EXPECT_NEAR(ink.minX, rect.x, slack);
        }
        if (c.h == HAlign::Right) {
            EXPECT_NEAR(ink.maxX, rect.x + rect.z, slack);
        }
        if (c.h == HAlign::Center) {
            EXPECT_NEAR(0.5f * (ink.minX + ink.maxX), rect.x + 0.5f * rect.z, slack);
        }
        if (c.v == VAlign::Top) {
            EXPECT_NEAR(ink.minY, rect.y, slack);
        }
        if (c.v == VAlign::Bottom) {
            EXPECT_NEAR(ink.maxY, rect.y + rect.w, slack);
        }
        if (c.v == VAlign::Middle) {
            EXPECT_NEAR(0.5f * (ink.minY + ink.maxY), rect.y + 0.5f * rect.w, slack);
        }
    }
}

TEST_F(OverlayTest, TextTakesItsColourAndSharpEdgesAtLargeSizes) {
    Begin(kClear);
    R().DrawText("I", *bold_, 150, {1, 0.5f, 0, 1}, {0, 0, float(kWidth), float(kHeight)}, HAlign::Center,
                 VAlign::Middle);
    Frame f = End();
    // The stem of the I: full colour in its middle, clear a little beside it, a short ramp between.
    const int y = kHeight / 2;
    EXPECT_TRUE(ColorNear(f.At(kWidth / 2, y), {1, 0.5f, 0, 1}));
    // Walks right from the middle of the stem. The clear colour has no red, so red falling to 0.9
    // or less marks the first pixel that is not full ink; stopping at the last column keeps the
    // reads inside the frame.
    int edge = kWidth / 2;
    while (edge < kWidth - 1 && f.At(edge, y).r > 0.9f) ++edge;
    // Goes on from there to the first pixel matching the clear colour, so outside - edge counts
    // the partly covered pixels of the ramp.
    int outside = edge;
    while (outside < kWidth - 1 && f.Differs(outside, y, kClear)) ++outside;
    EXPECT_LE(outside - edge, 3) << "a blurry edge: the glyph was scaled up without a distance field";
}

TEST_F(OverlayTest, LongTextWrapsInsideANarrowRect) {
    const glm::vec4 rect{30, 40, 120, 200};
    Begin(kClear);
    // Unwrapped, this sentence would run past the right side at x = 150; the final argument turns
    // wrapping on.
    R().DrawText("Keep the ball on the platform while the wind blows", *font_, 18, {1, 1, 1, 1}, rect, HAlign::Left,
                 VAlign::Top, true);
    Frame f = End();
    Ink ink = FindInk(f, kClear);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.minX, rect.x);
    EXPECT_LE(ink.maxX, rect.x + rect.z);
    EXPECT_GT(ink.maxY - ink.minY, 3 * font_->LineHeight(18));  // at least four lines
}

TEST_F(OverlayTest, LatinOneLettersHaveGlyphsAndUnknownOnesShowAQuestionMark) {
    for (char32_t c : {U'A', U'é', U'Ü', U'ß', U'ñ', U'€', U'…'}) {
        EXPECT_NE(font_->Find(c), nullptr) << int(c);
    }
    EXPECT_EQ(font_->Find(U'\u4e2d'), nullptr);
    // Compares addresses: the fallback is the font's own question mark glyph, not a copy.
    EXPECT_EQ(&font_->GlyphFor(U'\u4e2d'), font_->Find(U'?'));
    // In UTF-8 ü takes two bytes and € three, and each must come back as one code point.
    EXPECT_EQ(Font::DecodeUtf8("Zürich €"), U"Zürich €");
    // Measuring follows the text: longer is wider, each line adds a line height.
    EXPECT_LT(font_->Measure("Ball", 20).x, font_->Measure("Balls", 20).x);
    EXPECT_FLOAT_EQ(font_->Measure("a\nb\nc", 20).y, 3 * font_->LineHeight(20));
    EXPECT_NEAR(font_->Measure("Ball", 40).x, 2 * font_->Measure("Ball", 20).x, 0.01f);
}

// A run that draws nothing loads its fonts without atlases: every glyph's box, advance and
// kerning, and so every measure, are the drawing run's.
TEST_F(OverlayTest, AFontWithoutItsAtlasMeasuresAsTheDrawnOne) {
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        const std::string path = Font::DefaultPath(bold);
        // A setting shared by all loads, so it is switched back on before the second load, which
        // also leaves it on for later tests.
        Font::SetAtlasesBaked(false);
        const auto bare = Font::Load(path);
        Font::SetAtlasesBaked(true);
        const auto drawn = Font::Load(path);
        ASSERT_TRUE(bare && drawn);
        EXPECT_EQ(bare->atlas(), nullptr);
        ASSERT_NE(drawn->atlas(), nullptr);
        int glyphs = 0;
        for (char32_t c = 0; c < 0x2700; ++c) {
            const Font::Glyph* a = bare->Find(c);
            const Font::Glyph* b = drawn->Find(c);
            // Both fonts must have the glyph or both lack it; stopping on a mismatch keeps b from
            // being read when null.
            ASSERT_EQ(a == nullptr, b == nullptr) << int(c);
            if (!a) continue;
            ++glyphs;
            EXPECT_EQ(std::make_tuple(a->x0, a->y0, a->x1, a->y1, a->advance, a->index),
                      std::make_tuple(b->x0, b->y0, b->x1, b->y1, b->advance, b->index))
                << int(c);
        }
        // Guards against a pass in which hardly any code point had a glyph to compare.
        EXPECT_GT(glyphs, 200);
        EXPECT_EQ(&bare->GlyphFor(U'\u4e2d'), bare->Find(U'?'));
        EXPECT_EQ(bare->Kerning(bare->GlyphFor(U'A'), bare->GlyphFor(U'V'), 30),
                  drawn->Kerning(drawn->GlyphFor(U'A'), drawn->GlyphFor(U'V'), 30));
        for (const char* text : {"Tilt the phone to steer", "AVATAR Wä€…", "a\nlonger line here"})
            EXPECT_EQ(bare->Measure(text, 23, 120), drawn->Measure(text, 23, 120)) << text;
    }
}

TEST_F(OverlayTest, MissingFontFileLogsAndLoadsNothing) {
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("Font: cannot open '/nonexistent/font.ttf'"));
    // This source file exists and opens but is no font, which takes the load past the opening step
    // to a different failure.
    EXPECT_EQ(Font::Load(TILT_SOURCE_DIR "/tests/render/overlay_test.cpp"), nullptr);
    // The earlier message starts with "Font: cannot", so only the second load's message is
    // counted.
    EXPECT_EQ(log.StartingWith("Font: '").size(), 1u);
}

}  // namespace
}  // namespace engine
