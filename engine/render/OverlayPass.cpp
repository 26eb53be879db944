#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Gl.h"

namespace engine {
namespace {

// The unit quad's corners in drawing order, and their texture coordinates (v = 0 at the top).
constexpr glm::vec2 kCorner[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
constexpr glm::vec2 kCornerUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};


}  // namespace

void Renderer::BeginOverlay() {
    if (!queue_.empty() || !opaque_.empty()) FlushScene();
    if (inOverlay_) return;
    inOverlay_ = true;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
}

bool Renderer::Opaque(const Texture* texture, glm::vec4 color) {
    if (color.a < 1.0f) return false;
    if (!texture) return true;
    TextureId(texture);  // uploads it now, which tells whether it has see-through texels
    return texture->opaque;
}

void Renderer::PushUiQuad(const glm::vec2 (&pos)[4], const glm::vec2 (&uv)[4], glm::vec4 color, glm::vec2 size,
                          float radius, UiKind kind, const Texture* texture, bool opaque) {
    // A new kind, texture or opacity starts a new batch; opaque batches draw without blending.
    if (!uiVerts_.empty() && (kind != uiKind_ || texture != uiTex_ || opaque != uiOpaque_)) FlushOverlay();
    if (uiVerts_.empty()) {
        uiKind_ = kind;
        uiTex_ = texture;
        uiOpaque_ = opaque;
    }
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.position = pos[i];
        v.uv = uv[i];
        v.color = color;
        v.shape = {size.x * kCorner[i].x, size.y * kCorner[i].y, size.x, size.y};
        v.params = {radius, 0, 0, 0};
        uiVerts_.push_back(v);
    }
    lastOpaque_ = opaque;
}

void Renderer::DrawRect(glm::vec4 rect, glm::vec4 color, const Texture* texture, glm::vec4 uv, float rotationDegrees,
                        float cornerRadius) {
    // A faded-out layer (a flash, a cross-fade at its end) shades nothing: it is not drawn.
    if (!ready_ || rect.z <= 0.0f || rect.w <= 0.0f || color.a <= 0.0f) return;
    BeginOverlay();
    const float radius = std::clamp(cornerRadius, 0.0f, 0.5f * std::min(rect.z, rect.w));
    const bool plain = rotationDegrees == 0.0f && radius == 0.0f;
    // A picture laid exactly over the one before (the level gradient over the season picture)
    // is drawn in the same pass: one quad, two textures, the upper one blended in the shader.
    if (plain && lastPlain_ && rect == lastRect_ && !uiVerts_.empty() && uiKind_ == UiKind::Image) {
        UiVertex q[4];
        std::copy_n(uiVerts_.end() - 4, 4, q);
        uiVerts_.resize(uiVerts_.size() - 4);
        if (!uiVerts_.empty()) FlushOverlay();
        for (int i = 0; i < 4; ++i) {
            q[i].uv2 = glm::mix(glm::vec2(uv.x, uv.y), glm::vec2(uv.z, uv.w), kCornerUv[i]);
            q[i].color2 = color;
            uiVerts_.push_back(q[i]);
        }
        uiKind_ = UiKind::Layers;
        uiTex2_ = texture;
        uiOpaque_ = lastOpaque_;  // the lower picture covers: the upper one only tints it
        lastPlain_ = false;
        return;
    }
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(rect.x + 0.5f * rect.z, rect.y + 0.5f * rect.w, 0.0f));
    // y grows downwards on screen, so a negative angle here turns counter-clockwise there.
    if (rotationDegrees != 0.0f) model = glm::rotate(model, glm::radians(-rotationDegrees), glm::vec3(0, 0, 1));
    model = glm::scale(model, glm::vec3(rect.z, -rect.w, 1.0f));
    glm::vec2 pos[4], tex[4];
    for (int i = 0; i < 4; ++i) {
        pos[i] = glm::vec2(model * glm::vec4(kCorner[i], 0.0f, 1.0f));
        tex[i] = glm::mix(glm::vec2(uv.x, uv.y), glm::vec2(uv.z, uv.w), kCornerUv[i]);
    }
    PushUiQuad(pos, tex, color, {rect.z, rect.w}, radius, UiKind::Image, texture,
               radius == 0.0f && Opaque(texture, color));
    lastPlain_ = plain;
    lastRect_ = rect;
}

void Renderer::DrawText(std::string_view utf8, const Font& font, float pixelSize, glm::vec4 color, glm::vec4 rect,
                        HAlign halign, VAlign valign, bool wrap, glm::vec4 outlineColor, float outlineWidth) {
    if (!ready_ || utf8.empty() || pixelSize <= 0.0f || !font.atlas()) return;
    BeginOverlay();
    lastPlain_ = false;
    const Texture* atlas = font.atlas().get();
    const std::size_t lineCount = font.LayoutInto(utf8, pixelSize, wrap ? rect.z : 0.0f, lines_, decoded_);
    const float lineH = font.LineHeight(pixelSize);
    const float blockH = lineH * static_cast<float>(lineCount);
    float top = rect.y;
    if (valign == VAlign::Middle) top = rect.y + 0.5f * (rect.w - blockH);
    if (valign == VAlign::Bottom) top = rect.y + rect.w - blockH;
    // The glyphs' own height (ascent - descent) is centred in each line.
    const float inner = font.Ascent(pixelSize) - font.Descent(pixelSize);
    const float k = pixelSize / font.bakeSize();
    // Text never inks outside its rectangle (whole pixels): glyphs that overhang are cut.
    const glm::vec2 clipMin(std::floor(rect.x), std::floor(rect.y));
    const glm::vec2 clipMax(std::ceil(rect.x + rect.z), std::ceil(rect.y + rect.w));
    // The outline's width as a step of the distance field: 0.5 is the glyph's edge, and one
    // baked pixel is 128/255 of the field over the spread.
    float outline = 0.0f;
    if (outlineColor.a > 0.0f && outlineWidth > 0.0f)
        outline = std::min(outlineWidth / k, font.sdfSpread()) * (128.0f / 255.0f) / font.sdfSpread();
    for (size_t i = 0; i < lineCount; ++i) {
        const Font::Line& line = lines_[i];
        float x = rect.x;
        if (halign == HAlign::Center) x = rect.x + 0.5f * (rect.z - line.width);
        if (halign == HAlign::Right) x = rect.x + rect.z - line.width;
        x = std::round(x);
        const float baseline =
            std::round(top + lineH * static_cast<float>(i) + 0.5f * (lineH - inner) + font.Ascent(pixelSize));
        const Font::Glyph* prev = nullptr;
        for (char32_t cp : line.text) {
            const Font::Glyph& g = font.GlyphFor(cp);
            if (prev) x += font.Kerning(*prev, g, pixelSize);
            prev = &g;
            if (g.x1 > g.x0) {
                glm::vec2 p0(x + g.x0 * k, baseline + g.y0 * k), p1(x + g.x1 * k, baseline + g.y1 * k);
                glm::vec2 t0(g.u0, g.v0), t1(g.u1, g.v1);
                glm::vec2 c0 = glm::max(p0, clipMin), c1 = glm::min(p1, clipMax);
                if (c0.x < c1.x && c0.y < c1.y) {
                    // The cut glyph keeps its texels where they were.
                    glm::vec2 s0 = t0 + (t1 - t0) * (c0 - p0) / (p1 - p0);
                    glm::vec2 s1 = t0 + (t1 - t0) * (c1 - p0) / (p1 - p0);
                    const glm::vec2 pos[4] = {{c0.x, c1.y}, {c1.x, c1.y}, {c1.x, c0.y}, {c0.x, c0.y}};
                    const glm::vec2 tex[4] = {{s0.x, s1.y}, {s1.x, s1.y}, {s1.x, s0.y}, {s0.x, s0.y}};
                    PushUiQuad(pos, tex, color, {0, 0}, 0.0f, UiKind::Text, atlas, false);
                    for (UiVertex* v = &uiVerts_[uiVerts_.size() - 4]; v != uiVerts_.data() + uiVerts_.size(); ++v) {
                        v->params.y = outline;
                        v->color2 = outlineColor;
                    }
                }
            }
            x += g.advance * k;
        }
    }
}

void Renderer::FlushOverlay() {
    lastPlain_ = false;
    if (uiVerts_.empty()) return;
    UiBatch batch{uiKind_, uiTex_, uiKind_ == UiKind::Layers ? uiTex2_ : nullptr, uiOpaque_, 0, uiVerts_.size() / 4};
    if (recording_) {  // the backdrop's: drawn at EndBackdrop, if its picture is out of date
        batch.first = backdropVerts_.size() / 4;
        backdropBatches_.push_back(batch);
        backdropVerts_.insert(backdropVerts_.end(), uiVerts_.begin(), uiVerts_.end());
    } else {
        PrepareFrame();
        DrawUiBatch(batch, uiVerts_.data());
    }
    uiVerts_.clear();
}

void Renderer::DrawUiBatch(const UiBatch& batch, const UiVertex* verts) {
    const size_t quads = batch.quads;
    const size_t bytes = quads * 4 * sizeof(UiVertex);
    const Program& p = batch.kind == UiKind::Text ? uiText_ : batch.kind == UiKind::Layers ? uiLayers_ : ui_;
    glUseProgram(p.id);
    // One vertex buffer a frame: batches are appended to it, and it is renewed when full.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    if (uiVboUsed_ + bytes > uiVboCapacity_) {  // a new frame, or full: a fresh buffer
        if (bytes > uiVboCapacity_) uiVboCapacity_ = std::max({bytes, 2 * uiVboCapacity_, size_t{256 * 1024}});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboCapacity_), nullptr, GL_STREAM_DRAW);
        uiVboUsed_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(uiVboUsed_), static_cast<GLsizeiptr>(bytes), verts);
    EnsureQuadIndices(quads);
    glBindVertexArray(uiVao_);
    SetUiAttributes(uiVboUsed_);
    uiVboUsed_ += bytes;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const glm::mat4 ortho =
        upsideDown_ ? glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f) : glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, glm::value_ptr(ortho));
    if (batch.kind == UiKind::Layers) {
        const unsigned id = TextureId(batch.texture2);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, id);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindTexture(GL_TEXTURE_2D, TextureId(batch.texture));
    SetBlend(batch.opaque ? Blend::Off : Blend::Alpha);
    DrawIndexed(quads * 6);
    ++stats_.uiBatches;
}

}  // namespace engine
