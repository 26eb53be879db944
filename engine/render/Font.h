#pragma once
// A TrueType font baked once into a signed-distance atlas, so text stays sharp at any size
// (from small labels to the big score). Covers ASCII, Latin-1 and a few symbols (dashes,
// quotes, ellipsis, bullet, euro, arrows, star, heart); other characters show as '?'.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Texture.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Font {
public:
    // A glyph's box relative to the pen on the baseline (y grows down), in atlas-size pixels.
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float advance = 0;
        int index = 0;  // the font's glyph index (kerning)
    };
    // One laid-out line: codepoints and their width in pixels at the requested size.
    struct Line {
        std::u32string text;
        float width = 0;
    };

    // Null (and a log line) when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, float bakeSize = 48.0f);
    // Whether fonts loaded from now on bake their atlases (the default). A run that draws
    // nothing (--no-render: a playback, a check of the game's logic) needs only their metrics,
    // which are the same either way; baking the distance fields was most of such a run's CPU.
    // Fonts without an atlas have a null atlas() and texture coordinates of zero.
    static void SetAtlasesBaked(bool baked);
    // The first DejaVu Sans (Bold) found in the usual places; empty when none is installed.
    static std::string DefaultPath(bool bold = false);
    // DefaultPath() loaded once and shared; null when no font is installed.
    static std::shared_ptr<Font> Default(bool bold = false);

    // Size of the text's box at `pixelSize`: the widest line by the number of lines times LineHeight.
    // With wrapWidth > 0, lines break between words to fit that width.
    glm::vec2 Measure(std::string_view utf8, float pixelSize, float wrapWidth = 0.0f) const;
    std::vector<Line> Layout(std::string_view utf8, float pixelSize, float wrapWidth = 0.0f) const;
    // The same into lists the caller keeps from frame to frame (no allocation once they have
    // grown): fills lines[0..n) and returns n; later entries are left as they were. `decoded`
    // is scratch space for the codepoints.
    std::size_t LayoutInto(std::string_view utf8, float pixelSize, float wrapWidth, std::vector<Line>& lines,
                           std::u32string& decoded) const;

    float LineHeight(float pixelSize) const { return lineGap_ * pixelSize / bakeSize_; }
    float Ascent(float pixelSize) const { return ascent_ * pixelSize / bakeSize_; }
    float Descent(float pixelSize) const { return descent_ * pixelSize / bakeSize_; }  // negative: below the baseline
    // Null for characters the atlas lacks.
    const Glyph* Find(char32_t codepoint) const;
    // The glyph drawn for `codepoint` ('?' for missing ones; never null).
    const Glyph& GlyphFor(char32_t codepoint) const;
    float Kerning(const Glyph& left, const Glyph& right, float pixelSize) const;

    // The atlas: white RGB, distance to the outline in alpha (0.5 on the edge).
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    float bakeSize() const { return bakeSize_; }
    // How many atlas pixels the distance field spans on either side of the outline.
    float sdfSpread() const { return spread_; }
    const std::string& name() const { return name_; }

    static std::u32string DecodeUtf8(std::string_view utf8);
    static void DecodeUtf8Into(std::string_view utf8, std::u32string& out);

private:
    Font() = default;
    float Advance(const std::u32string& s, size_t from, size_t to, float pixelSize) const;

    std::string name_;
    std::vector<unsigned char> data_;
    std::shared_ptr<void> info_;  // stbtt_fontinfo
    float bakeSize_ = 48.0f;
    float scale_ = 1.0f;  // font units -> atlas pixels
    float spread_ = 6.0f;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    const Glyph* fallback_ = nullptr;  // '?'
    Glyph empty_;
    std::shared_ptr<Texture> atlas_;
};

}  // namespace engine
