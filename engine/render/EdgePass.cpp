// The meshes' anti-aliasing, only over the rectangle they cover on screen. The frame itself is
// single-sampled, so a phone clears, shades and resolves four samples a pixel only where an
// edge of the board or the ball can be. A software GL does every sample's work on the CPU:
// there the rectangle is drawn once a pixel and smoothed along its edges as it is laid over.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

// Sizes grow in steps of this many pixels, so a board moving about does not ask for a new
// framebuffer every frame.
constexpr int kStep = 128;
constexpr int kSamples = 4;
// How far the edge filter reads beyond a pixel (4 texels along an edge, one more between
// texels, the corner neighbours), with room to spare: cleared round the rectangle, so no
// earlier frame's meshes show in it.
constexpr int kFilterReach = 10;

// The size kept for `need` pixels: what there is while it is enough and not twice too big.
int Fit(int have, int need, int limit) {
    const int step = std::min(limit, (need + kStep - 1) / kStep * kStep);
    return have >= need && have <= limit && have <= 2 * step ? have : step;
}

}  // namespace

bool Renderer::MeshRegion(glm::ivec4& region) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    glm::vec2 lo(kInf), hi(-kInf);
    bool whole = false;
    auto add = [&](const Queued& q) {
        glm::vec3 bmin, bmax;
        if (q.kind != Queued::Kind::Mesh || !q.mesh->Bounds(bmin, bmax)) return;
        const glm::mat4 m = viewProj_ * q.model;
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 p(c & 1 ? bmax.x : bmin.x, c & 2 ? bmax.y : bmin.y, c & 4 ? bmax.z : bmin.z);
            const glm::vec4 clip = m * glm::vec4(p, 1.0f);
            if (!(clip.w > 1e-4f)) {  // reaches behind the camera: it may cover anything
                whole = true;
                return;
            }
            lo = glm::min(lo, glm::vec2(clip) / clip.w);
            hi = glm::max(hi, glm::vec2(clip) / clip.w);
        }
    };
    for (const Queued& q : opaque_) add(q);
    for (const Queued& q : queue_) add(q);
    if (whole) {
        region = {0, 0, width_, height_};
        return true;
    }
    if (!(lo.x <= hi.x && lo.y <= hi.y)) return false;
    // NDC to pixels, a pixel or two of slack for the edges' partly covered pixels.
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const int x0 = static_cast<int>(std::clamp(std::floor((lo.x * 0.5f + 0.5f) * w) - 2.0f, 0.0f, w));
    const int y0 = static_cast<int>(std::clamp(std::floor((lo.y * 0.5f + 0.5f) * h) - 2.0f, 0.0f, h));
    const int x1 = static_cast<int>(std::clamp(std::ceil((hi.x * 0.5f + 0.5f) * w) + 2.0f, 0.0f, w));
    const int y1 = static_cast<int>(std::clamp(std::ceil((hi.y * 0.5f + 0.5f) * h) + 2.0f, 0.0f, h));
    if (x1 <= x0 || y1 <= y0) return false;
    region = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool Renderer::EnsureTarget(Target& t, int width, int height, int samples, bool depth, bool inWindowOrder) {
    const bool bgra = inWindowOrder && bgraTargets_ && samples == 0;
    if (t.fbo && t.width == width && t.height == height && t.samples == samples && (t.depth != 0) == depth &&
        t.bgra == bgra)
        return true;
    ReleaseTarget(t);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (samples > 0) {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    } else {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        if (bgra)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Linear: the edge filter reads between texels; everything else reads texel centres
        // (or copies), where it is the same as nearest.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    }
    if (depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    t.width = width;
    t.height = height;
    t.samples = samples;
    t.bgra = bgra;
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    if (complete) return true;
    ReleaseTarget(t);
    if (!bgra) return false;
    bgraTargets_ = false;  // not drawable here after all: in the GL's own order
    return EnsureTarget(t, width, height, samples, depth, false);
}

void Renderer::ReleaseTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color && t.samples > 0) glDeleteRenderbuffers(1, &t.color);
    if (t.color && t.samples == 0) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

Renderer::EdgeSmoothing Renderer::edgeSmoothing() const {
    // The overdraw view counts the meshes' own fragments.
    if (overdraw_ || smoothFailed_ || edgeSmoothing_ == EdgeSmoothing::Off) return EdgeSmoothing::Off;
    const bool multisample = maxSamples_ >= 2 && edgeSmoothing_ != EdgeSmoothing::Filter &&
                             !(edgeSmoothing_ == EdgeSmoothing::Auto && softwareGl_);
    if (multisample) return EdgeSmoothing::Multisample;
    return edgeFilterFailed_ ? EdgeSmoothing::Off : EdgeSmoothing::Filter;
}

bool Renderer::BeginSmoothRegion(const glm::ivec4& region) {
    const EdgeSmoothing mode = edgeSmoothing();
    if (mode == EdgeSmoothing::Off) return false;
    if (mode == EdgeSmoothing::Filter && !edgeFilter_.id) {
        if (!BuildProgram(edgeFilter_, shaders::kUnlitVs, shaders::kEdgeFilterFs, "edge filter")) {
            edgeFilterFailed_ = true;
            Debug::Log("Renderer: the meshes' edges are drawn without anti-aliasing");
            return false;
        }
    }
    const int samples = mode == EdgeSmoothing::Multisample ? std::min(kSamples, maxSamples_) : 0;
    if (warned_.insert(samples > 0 ? "edges-multisampled" : "edges-filtered").second)
        Debug::Log(samples > 0 ? "Renderer: the meshes' edges are multisampled"
                               : "Renderer: the meshes' edges are smoothed by a filter");
    const int w = Fit(smooth_.width, region.z, width_), h = Fit(smooth_.height, region.w, height_);
    if (!EnsureTarget(smooth_, w, h, samples, true) || (samples > 0 && !EnsureTarget(resolved_, w, h, 0, false))) {
        ReleaseTarget(smooth_);
        ReleaseTarget(resolved_);
        smoothFailed_ = true;
        Debug::Log("Renderer: no framebuffer for the meshes' rectangle; their edges are drawn without anti-aliasing");
        return false;
    }
    if (samples == 0) ReleaseTarget(resolved_);
    // See-through where no mesh is: the resolved picture is then the meshes' colours times
    // their coverage, laid over the frame as it is.
    const int margin = samples > 0 ? 0 : kFilterReach;
    glBindFramebuffer(GL_FRAMEBUFFER, smooth_.fbo);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, std::min(region.z + margin, w), std::min(region.w + margin, h));
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // The scene's projection, the framebuffer standing where the region is in the frame.
    glViewport(-region.x, -region.y, width_, height_);
    smoothing_ = true;
    return true;
}

void Renderer::EndSmoothRegion(const glm::ivec4& region) {
    smoothing_ = false;
    const int x = region.x, y = region.y, rw = region.z, rh = region.w;
    const bool multisampled = smooth_.samples > 0;
    if (multisampled) {  // a multisampled resolve keeps its rectangle: into the copy at the same place
        glBindFramebuffer(GL_READ_FRAMEBUFFER, smooth_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.fbo);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++stats_.copies;
    }
    const Target& picture = multisampled ? resolved_ : smooth_;
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glViewport(0, 0, width_, height_);
    PrepareFrame();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    SetBlend(Blend::Premultiplied);
    const float fw = static_cast<float>(width_), fh = static_cast<float>(height_);
    glm::mat4 mvp = glm::translate(glm::mat4(1.0f), glm::vec3((x + 0.5f * rw) / fw * 2.0f - 1.0f,
                                                               (y + 0.5f * rh) / fh * 2.0f - 1.0f, 0.0f));
    mvp = glm::scale(mvp, glm::vec3(2.0f * rw / fw, 2.0f * rh / fh, 1.0f));
    const float tw = static_cast<float>(picture.width), th = static_cast<float>(picture.height);
    const glm::vec4 uv{0.0f, rh / th, rw / tw, 0.0f};
    if (multisampled) {
        DrawUnlitQuad(mvp, glm::vec4(1.0f), picture.color, uv);
    } else {
        glUseProgram(edgeFilter_.id);
        glUniformMatrix4fv(edgeFilter_.uViewProj, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniform4fv(edgeFilter_.uUvRect, 1, glm::value_ptr(uv));
        glBindTexture(GL_TEXTURE_2D, picture.color);
        if (BindMesh(quad_)) DrawIndexed(quad_.indices.size());
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
