// The backdrop: the scene's backgrounds and the canvases behind the 3D scene, drawn once into a
// picture the size of the frame and copied into every frame after. A full-screen picture
// shaded every frame is most of a frame's fill on a phone; a copy of the same size and format
// is a plain memory copy. A window's pixels are kept top row first and in blue-green-red
// order, so the picture is drawn upside down, in that order where the GL allows it, and
// copied in flipped: a software GL then copies its rows as they are instead of drawing it.
#include <cstdint>
#include <cstring>

#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"

namespace engine {

void Renderer::BeginBackdrop() {
    if (!ready_) return;
    FlushOverlay();
    FlushScene();
    backdropBatches_.clear();
    backdropVerts_.clear();
    // The overdraw view counts what the backdrop would shade: it is drawn every frame there.
    recording_ = !overdraw_;
}

bool Renderer::BackdropUnchanged() const {
    return backdropValid_ && backdrop_.fbo && backdrop_.width == width_ && backdrop_.height == height_ &&
           backdropKey_ == cachedKey_ && backdropVerts_.size() == cachedVerts_.size() &&
           std::memcmp(backdropVerts_.data(), cachedVerts_.data(), backdropVerts_.size() * sizeof(UiVertex)) == 0;
}

void Renderer::DrawBackdropBatches() {
    for (const UiBatch& b : backdropBatches_) DrawUiBatch(b, &backdropVerts_[b.first * 4]);
}

void Renderer::EndBackdrop() {
    if (!recording_) return;
    FlushOverlay();
    recording_ = false;
    if (!ready_ || backdropBatches_.empty()) return;
    // What the picture shows: the frame's size and clear colour, and each batch with its
    // pictures (by serial and version: an address may be a later picture's).
    backdropKey_.clear();
    backdropKey_.push_back(static_cast<std::uint64_t>(width_) << 32 | static_cast<std::uint32_t>(height_));
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &clearColor_[i], sizeof bits);
        backdropKey_.push_back(bits);
    }
    auto picture = [&](const Texture* t) {
        backdropKey_.push_back(t ? t->serial : 0);
        backdropKey_.push_back(t ? t->version : 0);
    };
    for (const UiBatch& b : backdropBatches_) {
        backdropKey_.push_back(static_cast<std::uint64_t>(b.kind) << 1 | (b.opaque ? 1u : 0u));
        backdropKey_.push_back(static_cast<std::uint64_t>(b.first) << 32 | b.quads);
        picture(b.texture);
        picture(b.texture2);
    }
    if (!BackdropUnchanged()) {
        backdropValid_ = false;
        if (!EnsureTarget(backdrop_, width_, height_, 0, false, true)) {
            PrepareFrame();
            DrawBackdropBatches();  // no picture to keep: drawn straight into the frame
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.fbo);
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_CULL_FACE);  // upside down, the quads turn the other way round
        upsideDown_ = true;
        DrawBackdropBatches();
        upsideDown_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        cachedKey_ = backdropKey_;
        cachedVerts_ = backdropVerts_;
        backdropValid_ = true;
        stats_.backdropDrawn = true;
    }
    // Copied in with the frame's first drawing (or now, over what is drawn already).
    backdropPending_ = true;
    if (!framePending_) CopyBackdrop();
}

void Renderer::CopyBackdrop() {
    backdropPending_ = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backdrop_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, height_, width_, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    ++stats_.copies;
}

}  // namespace engine
