#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderState.h"

namespace engine {

using gl::BlendAlpha;

void Renderer::BeginOverlay() {
    if (!queue_.empty()) FlushScene();
    if (inOverlay_) return;
    inOverlay_ = true;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    BlendAlpha();
}

void Renderer::DrawRect(glm::vec4 rect, glm::vec4 color, const Texture* texture, glm::vec4 uv, float rotationDegrees,
                        float cornerRadius) {
    if (!ready_ || rect.z <= 0.0f || rect.w <= 0.0f) return;
    BeginOverlay();
    glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width_), static_cast<float>(height_), 0.0f, -1.0f, 1.0f);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(rect.x + 0.5f * rect.z, rect.y + 0.5f * rect.w, 0.0f));
    // y grows downwards on screen, so a negative angle here turns counter-clockwise there.
    if (rotationDegrees != 0.0f) model = glm::rotate(model, glm::radians(-rotationDegrees), glm::vec3(0, 0, 1));
    model = glm::scale(model, glm::vec3(rect.z, -rect.w, 1.0f));
    glm::mat4 mvp = ortho * model;
    glUseProgram(rect_.id);
    glUniformMatrix4fv(rect_.uViewProj, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4fv(rect_.uUvRect, 1, glm::value_ptr(uv));
    glUniform2f(rect_.uSize, rect.z, rect.w);
    glUniform1f(rect_.uRadius, std::clamp(cornerRadius, 0.0f, 0.5f * std::min(rect.z, rect.w)));
    glUniform4fv(rect_.uColor, 1, glm::value_ptr(color));
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    if (BindMesh(quad_)) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quad_.indices.size()), GL_UNSIGNED_INT, nullptr);
}

void Renderer::DrawText(std::string_view utf8, const Font& font, float pixelSize, glm::vec4 color, glm::vec4 rect,
                        HAlign halign, VAlign valign, bool wrap) {
    if (!ready_ || utf8.empty() || pixelSize <= 0.0f || !font.atlas()) return;
    BeginOverlay();
    const std::size_t lineCount = font.LayoutInto(utf8, pixelSize, wrap ? rect.z : 0.0f, lines_, decoded_);
    const std::vector<Font::Line>& lines = lines_;
    const float lineH = font.LineHeight(pixelSize);
    const float blockH = lineH * static_cast<float>(lineCount);
    float top = rect.y;
    if (valign == VAlign::Middle) top = rect.y + 0.5f * (rect.w - blockH);
    if (valign == VAlign::Bottom) top = rect.y + rect.w - blockH;
    // The glyphs' own height (ascent - descent) is centred in each line.
    const float inner = font.Ascent(pixelSize) - font.Descent(pixelSize);
    const float k = pixelSize / font.bakeSize();
    scratch_.clear();
    for (size_t i = 0; i < lineCount; ++i) {
        const Font::Line& line = lines[i];
        float x = rect.x;
        if (halign == HAlign::Center) x = rect.x + 0.5f * (rect.z - line.width);
        if (halign == HAlign::Right) x = rect.x + rect.z - line.width;
        x = std::round(x);
        float baseline =
            std::round(top + lineH * static_cast<float>(i) + 0.5f * (lineH - inner) + font.Ascent(pixelSize));
        const Font::Glyph* prev = nullptr;
        for (char32_t cp : line.text) {
            const Font::Glyph& g = font.GlyphFor(cp);
            if (prev) x += font.Kerning(*prev, g, pixelSize);
            prev = &g;
            if (g.x1 > g.x0) {
                float x0 = x + g.x0 * k, x1 = x + g.x1 * k;
                float y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
                scratch_.push_back({{x0, y1, 0}, {g.u0, g.v1}, color});
                scratch_.push_back({{x1, y1, 0}, {g.u1, g.v1}, color});
                scratch_.push_back({{x1, y0, 0}, {g.u1, g.v0}, color});
                scratch_.push_back({{x0, y0, 0}, {g.u0, g.v0}, color});
            }
            x += g.advance * k;
        }
    }
    glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width_), static_cast<float>(height_), 0.0f, -1.0f, 1.0f);
    // Text never inks outside its rectangle (edges of glyphs that overhang are cut).
    int sx = static_cast<int>(std::floor(rect.x)), sy = static_cast<int>(std::floor(rect.y));
    int sw = static_cast<int>(std::ceil(rect.x + rect.z)) - sx, sh = static_cast<int>(std::ceil(rect.y + rect.w)) - sy;
    glEnable(GL_SCISSOR_TEST);
    glScissor(sx, height_ - (sy + sh), std::max(sw, 0), std::max(sh, 0));
    DrawStream(scratch_.data(), scratch_.size() / 4, font.atlas().get(), ortho, true);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
