/*
 * Loads a TrueType font through stb_truetype and turns text into measured lines. Load bakes a
 * fixed set of glyphs as signed distance fields at one size, packs them into a texture and fills
 * the glyph table; with baking switched off it fills the table from the glyphs' boxes alone.
 * Advances and boxes in the table are in pixels at the bake size, so measuring scales them by
 * pixelSize / bakeSize_. Text is decoded from UTF-8 first, and wrapping and measuring both take
 * their widths from Advance.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <mutex>

#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Printable ASCII, Latin-1 from the no-break space up, and some punctuation, the euro sign,
// arrows, a star and a heart. A character outside this set is drawn as the fallback glyph, even if
// the font has it.
std::vector<char32_t> Charset() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                       0x2192, 0x2193, 0x2605, 0x2665})
        cps.push_back(c);
    return cps;
}

// One glyph's distance field as stb_truetype bakes it (sdf null for a glyph with no outline).
struct Baked {
    char32_t cp;
    // The box in pixels at the bake size, with xoff and yoff leading from the pen position on the
    // baseline to its top-left corner; y runs down, so yoff is negative for a glyph that rises
    // above the baseline.
    int w, h, xoff, yoff, index;
    float advance;
    // Allocated by stb_truetype and owned by whoever holds the list; Load frees it once it is
    // copied into the atlas.
    unsigned char* sdf;
};

// Read once in each Load, so a change affects fonts loaded later and leaves loaded ones as they
// are.
std::atomic<bool> gBakeAtlases{true};

// Every glyph of the charset the font has (and the space), baked at `scale` with `spread`
// pixels of distance field around the outline; with `fields` false only the boxes the fields
// would have (sdf stays null).
std::vector<Baked> BakeGlyphs(const stbtt_fontinfo& info, float scale, float spread, bool fields) {
    const int pad = static_cast<int>(spread);
    // The field is 128 on the outline and changes by distScale per pixel: with a spread of 8 that
    // is 16, so it falls to 0 eight pixels outside, just where the padding ends.
    const float distScale = 128.0f / spread;
    std::vector<Baked> baked;
    for (char32_t cp : Charset()) {
        int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 is the font's missing glyph; leaving it out lets GlyphFor choose the fallback.
        // The space stays in regardless, because tabs and no-break spaces are mapped to it.
        if (index == 0 && cp != ' ') continue;
        Baked b{cp, 0, 0, 0, 0, index, 0, nullptr};
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
        b.advance = adv * scale;
        if (fields) {
            b.sdf = stbtt_GetGlyphSDF(&info, scale, index, pad, 128, distScale, &b.w, &b.h, &b.xoff, &b.yoff);
        } else {
            // The box stbtt_GetGlyphSDF gives: the bitmap's, padded by the spread on every side
            // (none for a glyph without an outline).
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(&info, index, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
            if (x0 != x1 && y0 != y1) {
                b.w = x1 - x0 + 2 * pad;
                b.h = y1 - y0 + 2 * pad;
                b.xoff = x0 - pad;
                b.yoff = y0 - pad;
            }
        }
        baked.push_back(b);
    }
    return baked;
}

constexpr int kAtlasWidth = 1024;

// Where each baked glyph goes in the atlas (tallest first, on shelves kAtlasWidth wide) and the
// atlas height that holds them all (a power of two).
struct Packing {
    std::vector<std::pair<int, int>> spots;  // per glyph, its top-left corner
    int height = 1;
};

Packing PackOnShelves(const std::vector<Baked>& baked) {
    const int gapPx = 2;
    int x = gapPx, y = gapPx, shelf = 0;
    Packing packing;
    packing.spots.resize(baked.size());
    std::vector<size_t> order(baked.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted rather than glyphs, so spots keeps the order of `baked`. With falling
    // heights the first glyph on a shelf sets its height.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return baked[a].h > baked[b].h; });
    for (size_t i : order) {
        const Baked& b = baked[i];
        if (!b.sdf) continue;
        // With x at 1000, a glyph 30 wide would need 1032 pixels with its gap, so it opens a new
        // shelf. The gap keeps filtering from blending neighbouring glyphs at full size.
        if (x + b.w + gapPx > kAtlasWidth) {
            x = gapPx;
            y += shelf + gapPx;
            shelf = 0;
        }
        packing.spots[i] = {x, y};
        x += b.w + gapPx;
        shelf = std::max(shelf, b.h);
    }
    while (packing.height < y + shelf + gapPx) packing.height *= 2;
    return packing;
}

}  // namespace

std::u32string Font::DecodeUtf8(std::string_view s) {
    std::u32string out;
    DecodeUtf8Into(s, out);
    return out;
}

void Font::DecodeUtf8Into(std::string_view s, std::u32string& out) {
    out.clear();
    // A code point takes at least one byte, so the byte count is enough room for the whole result.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            // The lead byte gives the top bits and each continuation byte adds six: E2 82 AC goes
            // from 0x2 to 0x82 to 0x20AC, the euro sign.
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte, or a lead byte of no known form, is replaced alone and
            // decoding resumes at the next byte.
            ++i;
            out.push_back(0xFFFD);
            continue;
        }
        ++i;
        int got = 0;
        // A byte that does not continue the sequence is left unread, so E2 82 41 gives one
        // replacement character and then 'A'.
        while (got < extra && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
            ++i;
            ++got;
        }
        out.push_back(got == extra ? cp : 0xFFFD);
    }
}

std::string Font::DefaultPath(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
                          "/usr/local/share/fonts/", "/system/fonts/"};
    for (const char* d : dirs) {
        std::string p = std::string(d) + file;
        std::error_code ec;
        // With the error code, a directory that cannot be read counts as not having the font
        // instead of throwing.
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

std::shared_ptr<Font> Font::Default(bool bold) {
    static std::mutex m;
    static std::shared_ptr<Font> cache[2];
    static bool tried[2] = {false, false};
    std::lock_guard lock(m);
    int k = bold ? 1 : 0;
    if (!tried[k]) {
        // Set before loading, so a missing or broken font is tried and logged once; later calls
        // return the same null pointer. The lock is held through Load, so two threads cannot both
        // bake the font.
        tried[k] = true;
        std::string path = DefaultPath(bold);
        if (path.empty())
            Debug::Log(std::string("Font: no ") + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf") +
                       " installed (fonts-dejavu-core); text will not be drawn");
        else
            cache[k] = Load(path);
    }
    return cache[k];
}

std::shared_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::Log("Font: cannot open '" + path + "'");
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    // stbtt_fontinfo points into these bytes without copying them, so data_ must stay unchanged
    // for as long as info_ is used; Kerning reads it at every call.
    font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto info = std::make_shared<stbtt_fontinfo>();
    int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (font->data_.size() < 12 || offset < 0 || !stbtt_InitFont(info.get(), font->data_.data(), offset)) {
        Debug::Log("Font: '" + path + "' is not a TrueType font");
        return nullptr;
    }
    font->name_ = path;
    font->info_ = info;
    font->bakeSize_ = std::clamp(bakeSize, 8.0f, 128.0f);
    font->scale_ = stbtt_ScaleForPixelHeight(info.get(), font->bakeSize_);
    // An eighth of the bake size, at least 2: size 48 gives 6, while size 8 would give 1 and is
    // raised to 2.
    font->spread_ = std::max(2.0f, std::round(font->bakeSize_ / 8.0f));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info.get(), &ascent, &descent, &gap);
    font->ascent_ = ascent * font->scale_;
    font->descent_ = descent * font->scale_;
    // The whole step from one baseline to the next. Descent is negative, so 900, -200 and 100 font
    // units add up to 1200 before scaling.
    font->lineGap_ = (ascent - descent + gap) * font->scale_;

    const bool atlas = gBakeAtlases;
    const std::vector<Baked> baked = BakeGlyphs(*info, font->scale_, font->spread_, atlas);
    // Without an atlas the glyphs keep the same advances and boxes, so text is laid out as usual;
    // no texture is made and no texture coordinates are set.
    if (!atlas) {
        for (const Baked& b : baked) {
            Glyph g;
            g.advance = b.advance;
            g.index = b.index;
            if (b.w > 0 && b.h > 0) {
                g.x0 = static_cast<float>(b.xoff);
                g.y0 = static_cast<float>(b.yoff);
                g.x1 = static_cast<float>(b.xoff + b.w);
                g.y1 = static_cast<float>(b.yoff + b.h);
            }
            font->glyphs_[b.cp] = g;
        }
        auto q = font->glyphs_.find(U'?');
        if (q != font->glyphs_.end()) font->fallback_ = &q->second;
        return font;
    }
    const Packing packing = PackOnShelves(baked);
    const int atlasW = kAtlasWidth, atlasH = packing.height;
    const auto& spots = packing.spots;
    std::vector<std::uint8_t> px(static_cast<size_t>(atlasW) * atlasH * 4, 0);
    // The colour is white everywhere and the field goes into alpha, so filtering between texels
    // changes only the alpha.
    for (size_t p = 0; p < px.size(); p += 4) px[p] = px[p + 1] = px[p + 2] = 255;
    for (size_t i = 0; i < baked.size(); ++i) {
        const Baked& b = baked[i];
        Glyph g;
        g.advance = b.advance;
        g.index = b.index;
        if (b.sdf) {
            auto [gx, gy] = spots[i];
            for (int row = 0; row < b.h; ++row)
                for (int col = 0; col < b.w; ++col)
                    px[(static_cast<size_t>(gy + row) * atlasW + gx + col) * 4 + 3] = b.sdf[row * b.w + col];
            g.x0 = static_cast<float>(b.xoff);
            g.y0 = static_cast<float>(b.yoff);
            g.x1 = static_cast<float>(b.xoff + b.w);
            g.y1 = static_cast<float>(b.yoff + b.h);
            g.u0 = static_cast<float>(gx) / atlasW;
            g.v0 = static_cast<float>(gy) / static_cast<float>(atlasH);
            g.u1 = static_cast<float>(gx + b.w) / atlasW;
            g.v1 = static_cast<float>(gy + b.h) / static_cast<float>(atlasH);
            stbtt_FreeSDF(b.sdf, nullptr);
        }
        font->glyphs_[b.cp] = g;
    }
    auto q = font->glyphs_.find(U'?');
    // fallback_ points at an entry of glyphs_, so that entry must stay in place for the font's
    // lifetime. A font without '?' falls back to empty_ instead.
    if (q != font->glyphs_.end()) font->fallback_ = &q->second;
    font->atlas_ = Texture::FromPixels(atlasW, atlasH, std::move(px));
    font->atlas_->name = path + " atlas";
    font->atlas_->filter = TextureFilter::Bilinear;
    font->atlas_->wrap = TextureWrap::Clamp;
    font->atlas_->mipmaps = true;
    return font;
}

void Font::SetAtlasesBaked(bool baked) { gBakeAtlases = baked; }

const Font::Glyph* Font::Find(char32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? nullptr : &it->second;
}

const Font::Glyph& Font::GlyphFor(char32_t cp) const {
    if (cp == U'\t') cp = U' ';
    if (cp == 0xA0) cp = U' ';
    const Glyph* g = Find(cp);
    if (g) return *g;
    return fallback_ ? *fallback_ : empty_;
}

float Font::Kerning(const Glyph& left, const Glyph& right, float pixelSize) const {
    auto* info = static_cast<const stbtt_fontinfo*>(info_.get());
    int k = stbtt_GetGlyphKernAdvance(info, left.index, right.index);
    // Kerning comes in font units, unlike the stored advances: -100 at a scale of 0.02 is -2
    // pixels at bake size 48, and -1 at pixel size 24.
    return k == 0 ? 0.0f : k * scale_ * pixelSize / bakeSize_;
}

float Font::Advance(const std::u32string& s, size_t from, size_t to, float pixelSize) const {
    const float k = pixelSize / bakeSize_;
    float w = 0;
    const Glyph* prev = nullptr;
    for (size_t i = from; i < to; ++i) {
        const Glyph& g = GlyphFor(s[i]);
        // Only pairs inside the range are kerned, so the widths of two adjoining ranges need not
        // add up to the width of both together.
        if (prev) w += Kerning(*prev, g, pixelSize);
        w += g.advance * k;
        prev = &g;
    }
    return w;
}

std::vector<Font::Line> Font::Layout(std::string_view utf8, float pixelSize, float wrapWidth) const {
    std::vector<Line> lines;
    std::u32string decoded;
    lines.resize(LayoutInto(utf8, pixelSize, wrapWidth, lines, decoded));
    return lines;
}

// Returns how many lines the text has. The list may be longer, with lines of an earlier text after
// that count, so callers must stop there or trim it as Layout does.
std::size_t Font::LayoutInto(std::string_view utf8, float pixelSize, float wrapWidth, std::vector<Line>& lines,
                             std::u32string& decoded) const {
    DecodeUtf8Into(utf8, decoded);
    const std::u32string& all = decoded;
    std::size_t count = 0;
    // Lines already in the list are overwritten in place, so their text keeps its storage.
    auto put = [&](std::size_t from, std::size_t to) {
        if (count == lines.size()) lines.emplace_back();
        Line& line = lines[count++];
        line.text.assign(all, from, to - from);
        line.width = Advance(all, from, to, pixelSize);
    };
    size_t start = 0;
    // The `<=` gives empty text one empty line, and "a\n" a second, empty one.
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        if (wrapWidth > 0 && Advance(all, start, end, pixelSize) > wrapWidth) {
            // Greedy word wrap; a single word wider than the box stays on its own line.
            size_t lineStart = start;
            while (lineStart < end) {
                // The end of the last word that fits. While it is npos the first word is taken
                // whatever its width. If "aa bb cc" has room for "aa bb", ends 2 and 5 fit and 8
                // does not, so the line is 0 to 5 and the next starts at 6.
                size_t best = std::u32string::npos;
                size_t pos = lineStart;
                while (true) {
                    size_t space = all.find(U' ', pos);
                    // The search runs on through the whole text, so a space beyond this paragraph
                    // counts as none.
                    if (space >= end) space = std::u32string::npos;
                    size_t wordEnd = space == std::u32string::npos ? end : space;
                    if (Advance(all, lineStart, wordEnd, pixelSize) > wrapWidth && best != std::u32string::npos) break;
                    best = wordEnd;
                    if (space == std::u32string::npos) break;
                    pos = space + 1;
                }
                put(lineStart, best);
                lineStart = best;
                while (lineStart < end && all[lineStart] == U' ') ++lineStart;
            }
        } else {
            put(start, end);
        }
        // Steps over the newline; after the last paragraph this is one past the text's size, which
        // ends the loop.
        start = end + 1;
    }
    return count;
}

glm::vec2 Font::Measure(std::string_view utf8, float pixelSize, float wrapWidth) const {
    auto lines = Layout(utf8, pixelSize, wrapWidth);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    // Empty text still measures one line high, since Layout returns one empty line for it.
    return {w, LineHeight(pixelSize) * static_cast<float>(lines.size())};
}

}  // namespace engine
