#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/Gl.h"

namespace engine {
namespace {

// Fragments per pixel -> colour: none, 1 .. 5, 6 or more.
constexpr std::uint8_t kHeat[7][3] = {{0, 0, 0},     {20, 40, 160},  {20, 160, 60},  {230, 220, 40},
                                      {240, 120, 20}, {220, 30, 30}, {255, 255, 255}};

}  // namespace

void Renderer::ApplyOverdraw() {
    if (overdrawApplied_ == overdraw_) return;
    for (Program* p : {&lit_, &unlit_, &stream_, &ui_, &uiLayers_, &uiText_}) {
        if (!p->id) continue;  // not built yet: set as it is built
        glUseProgram(p->id);
        if (p->uOverdraw >= 0) glUniform1f(p->uOverdraw, overdraw_ ? 1.0f : 0.0f);
    }
    overdrawApplied_ = overdraw_;
}

// Every fragment added 1/255 to each channel; the red channel is the pixel's count (up to 255).
void Renderer::ShowOverdraw() {
    const size_t n = static_cast<size_t>(width_) * height_;
    if (!heat_ || heat_->width != width_ || heat_->height != height_) {
        heat_ = Texture::FromPixels(width_, height_, std::vector<std::uint8_t>(n * 4, 255));
        if (!heat_) return;
        heat_->name = "overdraw view";
        heat_->mipmaps = false;
        heat_->filter = TextureFilter::Nearest;
    }
    std::vector<std::uint8_t>& px = heat_->pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        std::uint8_t* p = &px[i * 4];
        total += p[0];
        const std::uint8_t* c = kHeat[std::min<int>(p[0], 6)];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }
    stats_.meanFragments = static_cast<float>(static_cast<double>(total) / static_cast<double>(n));
    // The rows read from GL are bottom first, and the quad's top samples row 0: turned upside
    // down, each count lands on its own pixel.
    heat_->MarkDirty();
    const bool was = overdraw_;
    overdraw_ = false;
    ApplyOverdraw();
    SetBlend(Blend::Off);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    DrawUnlitQuad(glm::mat4(2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), glm::vec4(1.0f), heat_.get());
    overdraw_ = was;
    ApplyOverdraw();
    SetBlend(Blend::Off);
}

}  // namespace engine
