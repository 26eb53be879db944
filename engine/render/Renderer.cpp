/*
 * Runs the frame on OpenGL ES: creates and frees the GL objects, opens and closes each frame, and
 * keeps the camera, light and blend state the drawing passes share. BeginFrame creates what is
 * missing, empties the queues and only marks the frame as still to be cleared; PrepareFrame does
 * the clearing later. SetCamera, ClearDepth, EndFrame and ReadPixels flush the queued overlay and
 * scene before they go on. GL names belong to a numbered generation, replaced whenever the GL
 * objects are created or forgotten.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include <stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Shaders.h"

namespace engine {

Renderer::Renderer() : quad_(MeshData::Quad()) {
    // A soft round dot for particles without a texture.
    const int n = 32;
    std::vector<std::uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres mapped to -1..1: with n = 32, x = 0 gives -0.96875 and x = 31 gives
            // 0.96875, so the dot is symmetric about the middle.
            float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
            float dy = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            std::uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            // The square root keeps the dot fuller than a straight cone: halfway out a is 0.5,
            // which is stored as 180 instead of 128. Corners lie farther than 1 from the centre
            // and were clamped to 0. Colour stays white throughout, so only alpha shapes the dot.
            p[3] = static_cast<std::uint8_t>(std::lround(std::sqrt(a) * 255.0f));
        }
    dot_ = Texture::FromPixels(n, n, std::move(px));
    dot_->name = "particle dot";
}

Renderer::~Renderer() {
    // GL names can only be deleted with a context current; without one they are left alone.
    if (ready_ && gl::ContextCurrent()) Shutdown();
}

bool Renderer::Init() {
    failed_ = false;
    if (ready_) return true;
    return CreateGpu();
}

bool Renderer::CreateGpu() {
    if (!gl::ContextCurrent()) {
        Debug::Log("Renderer: no current GL context");
        failed_ = true;
        return false;
    }
    if (std::string why; !gl::IsGles3(&why)) {
        Debug::Log("Renderer: needs OpenGL ES 3.0: " + why);
        failed_ = true;
        return false;
    }
    generation_ = gpu::NewGeneration();
    overdrawApplied_ = false;
    // The overlay's picture program now, the rest at the first frame that is more than a
    // picture over the screen: compiling a program and building its code at its first draw is
    // most of a software GL's first frame.
    if (!BuildProgram(ui_, shaders::kUiVs, shaders::kUiImageFs, "overlay")) {
        failed_ = true;
        return false;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    bgraTargets_ = gl::HasExtension("GL_EXT_texture_format_BGRA8888");
    softwareGl_ = gl::SoftwareRasterizer();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &cornerVbo_);
    glGenBuffers(1, &quadIbo_);
    quadIboCapacity_ = 0;
    glBindVertexArray(streamVao_);
    // The quad's corners as a triangle fan; the particles, one a quad (Particle's own layout).
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Attribute 1 reads four floats starting at position, so size has to follow it without a gap.
    static_assert(offsetof(Particle, size) == offsetof(Particle, position) + sizeof(glm::vec3));
    auto perParticle = [](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Particle), reinterpret_cast<void*>(offset));
        // Divisor 1 steps these attributes once per instance, while the corners in attribute 0
        // step per vertex: four corners are reused for every particle.
        glVertexAttribDivisor(index, 1);
    };
    perParticle(1, 4, offsetof(Particle, position));  // position and size
    perParticle(2, 4, offsetof(Particle, color));
    perParticle(3, 3, offsetof(Particle, velocity));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    EnsureQuadIndices(1024);

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    uiVboCapacity_ = uiVboUsed_ = 0;
    glBindVertexArray(uiVao_);
    // The element buffer binding is stored in the vertex array, so the shared index buffer has to
    // be bound again while uiVao_ is current. The attributes are only enabled here;
    // SetUiAttributes points them at their data.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    for (GLuint a = 0; a < 7; ++a) glEnableVertexAttribArray(a);
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

bool Renderer::EnsurePrograms() {
    // One id stands for the whole set, so a program added to the chain below must be built before
    // uiText_.
    if (uiText_.id) return true;  // the last one built
    if (!BuildProgram(lit_, shaders::kLitVs, shaders::kLitFs, "lit") ||
        !BuildProgram(unlit_, shaders::kUnlitVs, shaders::kUnlitFs, "unlit") ||
        !BuildProgram(stream_, shaders::kStreamVs, shaders::kStreamFs, "particle") ||
        !BuildProgram(uiLayers_, shaders::kUiVs, shaders::kUiLayersFs, "overlay layers") ||
        !BuildProgram(uiText_, shaders::kUiVs, shaders::kUiTextFs, "overlay text")) {
        // Shutdown ends in ReleaseGpu, which clears failed_, so the flag has to be set afterwards.
        // In the other order EnsureReady would start the renderer again, and the build would fail
        // again, on every frame.
        Shutdown();
        failed_ = true;
        return false;
    }
    // glUniform1i writes to the program in use. The value stays with the program, so the second
    // picture's texture unit is set just once.
    glUseProgram(uiLayers_.id);
    glUniform1i(glGetUniformLocation(uiLayers_.id, "uTex2"), 1);
    uParticleRight_ = glGetUniformLocation(stream_.id, "uRight");
    uParticleUp_ = glGetUniformLocation(stream_.id, "uUp");
    uParticleStretch_ = glGetUniformLocation(stream_.id, "uStretch");
    return true;
}

void Renderer::DrawCoverFrame(int width, int height, const Texture* picture, glm::vec4 color) {
    // Raised only around BeginFrame, where it skips EnsurePrograms; the next ordinary BeginFrame
    // then builds the rest.
    coverOnly_ = true;
    BeginFrame(width, height, glm::vec4(0, 0, 0, 1));
    coverOnly_ = false;
    DrawRect({0, 0, static_cast<float>(width_), static_cast<float>(height_)}, color, picture);
    EndFrame();
}

bool Renderer::EnsureReady() {
    if (ready_) return true;
    // A failed start is not retried every frame. Init, or ReleaseGpu after a lost context, clears
    // failed_ and allows another attempt.
    if (failed_) return false;
    return CreateGpu();
}

void Renderer::Shutdown() {
    if (!ready_) return;
    quad_.gpu.Release();
    // dot_ was made in the constructor and outlives the GL objects, so its texture is queued for
    // deletion here and its name reset. A name from another generation is not queued, since the
    // same number could now belong to something else.
    if (dot_->gpuGeneration == generation_) gpu::QueueDelete(gpu::Kind::Texture, dot_->glId, generation_);
    dot_->glId = 0;
    dot_->gpuGeneration = 0;
    gpu::DrainDeletes(generation_);
    if (heat_ && heat_->gpuGeneration == generation_) gpu::QueueDelete(gpu::Kind::Texture, heat_->glId, generation_);
    heat_.reset();
    gpu::DrainDeletes(generation_);
    for (Program* p : {&lit_, &unlit_, &stream_, &ui_, &uiLayers_, &uiText_, &edgeFilter_})
        if (p->id) glDeleteProgram(p->id);
    for (Target* t : {&backdrop_, &smooth_, &resolved_}) ReleaseTarget(*t);
    glDeleteTextures(1, &whiteTex_);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteBuffers(1, &cornerVbo_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &quadIbo_);
    glDeleteVertexArrays(1, &streamVao_);
    glDeleteVertexArrays(1, &uiVao_);
    // Has to come last: it zeroes the names that the deletes above still need.
    ReleaseGpu();
}

void Renderer::ReleaseGpu() {
    lit_ = unlit_ = stream_ = ui_ = uiLayers_ = uiText_ = edgeFilter_ = Program{};
    edgeFilterFailed_ = false;
    whiteTex_ = streamVao_ = streamVbo_ = cornerVbo_ = quadIbo_ = uiVao_ = uiVbo_ = 0;
    quadIboCapacity_ = uiVboCapacity_ = uiVboUsed_ = 0;
    queue_.clear();
    opaque_.clear();
    particles_.clear();
    uiVerts_.clear();
    lastPlain_ = false;
    backdrop_ = smooth_ = resolved_ = Target{};
    backdropValid_ = recording_ = smoothFailed_ = framePending_ = backdropPending_ = false;
    ready_ = false;
    failed_ = false;
    inOverlay_ = false;
    // Every name stamped with the old generation is now stale.
    generation_ = gpu::NewGeneration();
}

void Renderer::BeginFrame(int width, int height, glm::vec4 clearColor) {
    // A window of size 0 is treated as 1 pixel, which keeps the aspect ratio below from dividing
    // by zero.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    queue_.clear();
    opaque_.clear();
    particles_.clear();
    uiVerts_.clear();
    lastPlain_ = false;
    inOverlay_ = false;
    recording_ = false;
    stats_ = {};
    // On failure ready_ is false, so ClearDepth, EndFrame and ReadPixels return without touching
    // GL. The queues and statistics have been reset by then either way.
    if (!EnsureReady() || (!coverOnly_ && !EnsurePrograms())) return;
    ApplyOverdraw();
    uiVboUsed_ = uiVboCapacity_;  // the overlay's first batch takes a fresh vertex buffer
    if (overdraw_) clearColor = glm::vec4(0.0f);
    clearColor_ = clearColor;
    // blend_ mirrors the GL state so that SetBlend can skip repeated calls; both are forced to Off
    // together in case they differ. The SetBlend call then does nothing in a normal frame, but
    // switches to adding in the overdraw view.
    glDisable(GL_BLEND);
    blend_ = Blend::Off;
    SetBlend(Blend::Off);
    gpu::DrainDeletes(generation_);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor and the write masks, so any left over from earlier drawing would
    // keep parts of the frame from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    framePending_ = true;
    backdropPending_ = false;
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    // A default camera until the scene sets one: 5 units back on +Z looking at the origin.
    SetCamera(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)),
              glm::perspective(glm::radians(60.0f), static_cast<float>(width_) / static_cast<float>(height_), 0.1f,
                               100.0f),
              glm::vec3(0, 0, 5));
}

void Renderer::PrepareFrame() {
    if (!framePending_) return;
    framePending_ = false;
    // Depth is not cleared while depth writes are off, and drawing since BeginFrame may have
    // switched them off.
    glDepthMask(GL_TRUE);
    if (!backdropPending_) {
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    CopyBackdrop();  // covers the whole frame
}

void Renderer::SetCamera(const glm::mat4& view, const glm::mat4& proj, glm::vec3 cameraPos) {
    // Whatever is queued belongs to the old camera, so it is drawn before the matrices change.
    FlushOverlay();
    FlushScene();
    inOverlay_ = false;
    view_ = view;
    proj_ = proj;
    viewProj_ = proj * view;
    cameraPos_ = cameraPos;
    // A mirrored view (a left-handed world seen through a right-handed camera) turns every
    // triangle's winding round; keep culling the faces that point away.
    if (ready_) glFrontFace(glm::determinant(glm::mat3(view)) < 0.0f ? GL_CW : GL_CCW);
}

void Renderer::SetLight(glm::vec3 direction, glm::vec3 color, float intensity, glm::vec3 ambient) {
    float len = glm::length(direction);
    // A direction of almost no length cannot be normalised without dividing by about zero, so the
    // light then shines straight down.
    lightDir_ = len > 1e-6f ? direction / len : glm::vec3(0, -1, 0);
    // A negative intensity counts as 0, so the light can turn black but cannot subtract from the
    // ambient part.
    lightColor_ = color * std::max(intensity, 0.0f);
    ambient_ = ambient;
}

void Renderer::ClearDepth() {
    if (!ready_) return;
    // Queued objects still need the existing depth to hide one another, so they are drawn before
    // it is wiped.
    FlushOverlay();
    FlushScene();
    PrepareFrame();
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Renderer::EndFrame() {
    if (!ready_) return;
    FlushOverlay();
    FlushScene();
    // If nothing was drawn, the frame is still waiting to be cleared; this gives it the clear
    // colour or the backdrop instead of old pixels.
    PrepareFrame();
    if (overdraw_) ShowOverdraw();
    glBindVertexArray(0);
    GLenum err = glGetError();
    // warned_ lives as long as the renderer, so only the first GL error is logged, and later ones
    // stay silent even with a different code.
    if (err != GL_NO_ERROR && warned_.insert("gl-error").second) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Renderer: GL error 0x%04X during the frame", err);
        Debug::Log(buf);
    }
}

void Renderer::SetBlend(Blend mode) {
    // The overdraw view adds every fragment, whatever it would have been.
    if (overdraw_) mode = Blend::Additive;
    if (mode == blend_) return;
    if (mode == Blend::Off) {
        glDisable(GL_BLEND);
    } else {
        if (blend_ == Blend::Off) glEnable(GL_BLEND);
        // Alpha multiplies the colour by its alpha, while Premultiplied expects that already done.
        // Half-transparent white over black gives 0.5 in both cases, but a premultiplied 0.5 drawn
        // with Alpha would come out as 0.25.
        if (overdraw_)
            glBlendFunc(GL_ONE, GL_ONE);
        else if (mode == Blend::Alpha)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else if (mode == Blend::Premultiplied)
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else if (mode == Blend::Cover) {  // the colour as drawn, alpha 1 (blendColor's alpha)
            glBlendColor(0.0f, 0.0f, 0.0f, 1.0f);
            glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_CONSTANT_ALPHA, GL_ZERO);
        } else  // light added to what is there (flashes, glows); the destination's alpha is kept
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    }
    blend_ = mode;
}

// Points the overlay's attributes at vertices starting `offset` bytes into uiVbo_, so indices
// counted from 0 can serve a batch anywhere in the buffer. The pointers are recorded in the bound
// vertex array, which therefore has to be uiVao_.
void Renderer::SetUiAttributes(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    auto attr = [&](GLuint index, GLint size, size_t member) {
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offset + member));
    };
    attr(0, 2, offsetof(UiVertex, position));
    attr(1, 2, offsetof(UiVertex, uv));
    attr(2, 4, offsetof(UiVertex, color));
    attr(3, 4, offsetof(UiVertex, shape));
    attr(4, 4, offsetof(UiVertex, params));
    attr(5, 2, offsetof(UiVertex, uv2));
    attr(6, 4, offsetof(UiVertex, color2));
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
    // Set first, so a renderer that is not ready reports 0 by 0 along with the empty result.
    width = height = 0;
    if (!ready_) return {};
    FlushOverlay();
    FlushScene();
    PrepareFrame();
    width = width_;
    height = height_;
    std::vector<std::uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<std::uint8_t> out(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &out[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

bool Renderer::SavePng(const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = ReadPixels(w, h);
    // Empty when the renderer is not ready, or when no frame has begun and the size is still 0 by
    // 0.
    if (px.empty()) {
        Debug::Log("Renderer: nothing rendered, no screenshot written to '" + path + "'");
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        Debug::Log("Renderer: cannot write the screenshot '" + path + "'");
        return false;
    }
    return true;
}

}  // namespace engine
