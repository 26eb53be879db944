/*
 * Turns the scene's draw calls into sorted OpenGL work. DrawMesh, DrawSprite and DrawParticles
 * issue no draw of their own item; they record a Queued entry with its view depth, so view_ must
 * be set before they are called and stay the same until the flush. FlushScene then sorts and draws
 * the opaque list near to far, draws the blended queue far to near without depth writes, and
 * empties both lists and the particle store. Entries hold raw pointers to meshes and sprite
 * textures, so those must outlive the flush.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Gl.h"

namespace engine {

void Renderer::DrawBackground(const Texture* texture, glm::vec4 tint) {
    if (!ready_) return;
    // A full-screen overlay picture: drawn in the overlay's batch (and kept in the backdrop).
    DrawRect({0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)}, tint, texture);
}

// View space looks down -z, so the sign is flipped to make depth grow away from the camera: a
// point at view z -5 has depth 5, and one behind the camera is negative.
float Renderer::ViewDepth(glm::vec3 p) const { return -(view_ * glm::vec4(p, 1.0f)).z; }

void Renderer::DrawMeshNow(const MeshData& mesh, glm::vec4 color, const Texture* texture, float shininess,
                           float specular, bool unlit, const glm::mat4& model, const MeshFinish& finish) {
    glUseProgram(lit_.id);
    glUniformMatrix4fv(lit_.uModel, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(lit_.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    // The inverse transpose keeps normals at right angles to the surface when the model is scaled
    // unevenly; the plain matrix would tilt them.
    glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(model));
    glUniformMatrix3fv(lit_.uNormalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(lit_.uColor, 1, glm::value_ptr(color));
    glUniform3fv(lit_.uLightDir, 1, glm::value_ptr(lightDir_));
    glUniform3fv(lit_.uLightColor, 1, glm::value_ptr(lightColor_));
    glUniform3fv(lit_.uAmbient, 1, glm::value_ptr(ambient_));
    glUniform3fv(lit_.uCamPos, 1, glm::value_ptr(cameraPos_));
    glUniform1f(lit_.uShininess, shininess);
    glUniform1f(lit_.uSpecular, specular);
    glUniform1f(lit_.uUnlit, unlit ? 1.0f : 0.0f);
    // The lengths of the model's columns are its scale per axis. The shader uses them to measure
    // bevels in world units: at x = 0.45 in a unit box scaled by 4, the face is (0.5 - 0.45) * 4 =
    // 0.2 away.
    const glm::vec3 scale(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                          glm::length(glm::vec3(model[2])));
    glUniform3fv(lit_.uObjScale, 1, glm::value_ptr(scale));
    // A bevel of 0 switches off the shader's bevel branch, so the shape value sent next does not
    // matter for None.
    glUniform1f(lit_.uBevel, finish.shape == Material::BevelShape::None ? 0.0f : finish.bevel);
    glUniform1f(lit_.uBevelShape, finish.shape == Material::BevelShape::Round ? 2.0f : 1.0f);
    glUniform1f(lit_.uKeepLook, finish.keepLook ? 1.0f : 0.0f);
    glUniform4f(lit_.uTone, finish.toneGain, finish.toneLift, finish.toneTint, finish.toneLookMean);
    glUniform1f(lit_.uToneGlow, finish.toneGlow);
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    if (BindMesh(mesh)) DrawIndexed(mesh.indices.size());
}

void Renderer::DrawMesh(const MeshData& mesh, const Material& material, const glm::mat4& model) {
    // A see-through mesh faded out to nothing is not drawn (it writes no depth either).
    if (!ready_ || material.color.a <= 0.0f) return;
    // Overlay work batched so far goes out first, which keeps backgrounds drawn earlier beneath
    // the scene.
    FlushOverlay();
    inOverlay_ = false;
    Queued q;
    q.kind = Queued::Kind::Mesh;
    // Depth is that of the object's origin (the translation column), not of its nearest point, so
    // a large mesh sorts by its origin alone.
    q.depth = ViewDepth(glm::vec3(model[3]));
    q.mesh = &mesh;
    q.model = model;
    q.color = material.color;
    q.texture = material.texture.get();
    // The shared pointer keeps the texture alive until the flush even if the material drops it.
    // The mesh has no such hold, only the raw pointer above.
    q.keepTexture = material.texture;
    q.shininess = material.shininess;
    q.specular = material.specular;
    q.unlit = material.unlit;
    q.finish = MeshFinish{material.bevel, material.bevelShape, material.tintKeepsLook, material.toneGain,
                         material.toneLift, material.toneTint, material.toneLookMean, material.toneGlow};
    // Either the flag or an alpha below 1 makes a mesh blended: alpha 0.5 goes to queue_ even with
    // the flag off. Opaque meshes write depth and blended ones do not, so the choice also decides
    // what can hide other things.
    if (material.transparent || material.color.a < 1.0f)
        queue_.push_back(std::move(q));
    else
        opaque_.push_back(std::move(q));
}

void Renderer::DrawSprite(const Texture* texture, glm::vec4 color, const glm::mat4& model) {
    if (!ready_ || color.a <= 0.0f) return;
    FlushOverlay();
    inOverlay_ = false;
    Queued q;
    q.kind = Queued::Kind::Sprite;
    q.depth = ViewDepth(glm::vec3(model[3]));
    q.model = model;
    q.color = color;
    q.texture = texture;
    // Sprites join the blended queue even at alpha 1, so they are hidden by opaque meshes but hide
    // nothing through depth themselves.
    queue_.push_back(std::move(q));
}

void Renderer::DrawSpriteNow(const Texture* texture, glm::vec4 color, const glm::mat4& model) {
    DrawUnlitQuad(viewProj_ * model, color, texture);
}

void Renderer::DrawUnlitQuad(const glm::mat4& mvp, glm::vec4 color, const Texture* texture) {
    DrawUnlitQuad(mvp, color, TextureId(texture), {0, 0, 1, 1});
}

void Renderer::DrawUnlitQuad(const glm::mat4& mvp, glm::vec4 color, unsigned textureId, glm::vec4 uvRect) {
    // This program has no model matrix, so the whole transform goes in through uViewProj. Uniforms
    // keep their values between draws, hence size and radius are set again here; radius 0 skips
    // the corner cut.
    glUseProgram(unlit_.id);
    glUniformMatrix4fv(unlit_.uViewProj, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4fv(unlit_.uUvRect, 1, glm::value_ptr(uvRect));
    glUniform2f(unlit_.uSize, 1, 1);
    glUniform1f(unlit_.uRadius, 0);
    glUniform4fv(unlit_.uColor, 1, glm::value_ptr(color));
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (BindMesh(quad_)) DrawIndexed(quad_.indices.size());
}

void Renderer::DrawParticles(const Texture* texture, std::span<const Particle> particles, bool billboard,
                             float stretch, bool additive) {
    if (!ready_ || particles.empty()) return;
    FlushOverlay();
    inOverlay_ = false;
    Queued q;
    q.kind = Queued::Kind::Particles;
    q.texture = texture ? texture : dot_.get();
    q.additive = additive;
    q.billboard = billboard;
    q.stretch = stretch;
    // An index rather than a pointer, because particles_ may move in memory as later systems are
    // added. The particles are copied, so the caller's span need only last for this call.
    q.first = particles_.size();
    glm::vec3 centre(0.0f);
    for (const Particle& p : particles) {
        if (p.color.a <= 0.0f) continue;  // faded out: nothing to shade
        particles_.push_back(p);
        centre += p.position;
    }
    q.count = particles_.size() - q.first;
    // Leaving here also avoids dividing by zero below. With 10 particles stored and 5 passed in, 2
    // of them faded, first is 10 and count is 3.
    if (q.count == 0) return;
    // The whole batch sorts as one item at its average position; its particles are not sorted
    // among themselves.
    q.depth = ViewDepth(centre / static_cast<float>(q.count));
    queue_.push_back(std::move(q));
}

void Renderer::DrawParticlesNow(const Queued& q) {
    glUseProgram(stream_.id);
    glUniformMatrix4fv(stream_.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform3fv(stream_.uCamPos, 1, glm::value_ptr(cameraPos_));
    // The rows of the view rotation are the camera's axes in world space. glm indexes by column
    // first, so row 0 is read as [0][0], [1][0], [2][0].
    const glm::vec3 right = q.billboard ? glm::vec3(view_[0][0], view_[1][0], view_[2][0]) : glm::vec3(1, 0, 0);
    const glm::vec3 up = q.billboard ? glm::vec3(view_[0][1], view_[1][1], view_[2][1]) : glm::vec3(0, 1, 0);
    glUniform3fv(uParticleRight_, 1, glm::value_ptr(right));
    glUniform3fv(uParticleUp_, 1, glm::value_ptr(up));
    glUniform1f(uParticleStretch_, q.stretch);
    glBindTexture(GL_TEXTURE_2D, TextureId(q.texture));
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Instances are counted from 0, so this batch's slice is uploaded to the start of the buffer
    // instead of being drawn at an offset.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(q.count * sizeof(Particle)), &particles_[q.first],
                 GL_STREAM_DRAW);
    ++stats_.drawCalls;
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(q.count));
}

// Leaves the result in order_, which the next call overwrites, so a caller must finish with it
// before sorting again. Depths 5, 2, 5 give 1, 0, 2 near first and 0, 2, 1 far first.
void Renderer::SortByDepth(const std::vector<Queued>& items, bool nearFirst) {
    // Sorted as indices into a list kept from frame to frame (std::stable_sort would take a
    // temporary buffer from the heap every frame).
    order_.resize(items.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
    // NaN compares false with everything, which would break the consistent ordering std::sort
    // requires; an infinity at the far end of the order replaces it.
    const float last = nearFirst ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    auto depthOf = [&](std::uint32_t i) {  // a NaN depth (a degenerate matrix) is drawn last
        return std::isnan(items[i].depth) ? last : items[i].depth;
    };
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const float da = depthOf(a), db = depthOf(b);
        if (da != db) return nearFirst ? da < db : da > db;
        // Equal depths fall back to the order of submission, so ties do not flicker between
        // frames.
        return a < b;
    });
}

void Renderer::DrawOpaqueMeshes() {
    if (opaque_.empty()) return;
    // Near to far: what is hidden behind a nearer mesh fails the depth test before shading.
    SortByDepth(opaque_, true);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    SetBlend(smoothing_ ? Blend::Cover : Blend::Off);
    for (std::uint32_t index : order_) {
        const Queued& q = opaque_[index];
        DrawMeshNow(*q.mesh, q.color, q.texture, q.shininess, q.specular, q.unlit, q.model, q.finish);
    }
}

// The two flags let FlushScene draw blended meshes and the other kinds in separate passes; items
// left out are skipped but still sorted.
void Renderer::DrawTransparent(bool meshes, bool others) {
    if (queue_.empty()) return;
    // Far to near, blended over what is behind.
    SortByDepth(queue_, false);
    // Depth is still tested but not written, so blended items do not cut holes in one another.
    glDepthMask(GL_FALSE);
    for (std::uint32_t index : order_) {
        const Queued& q = queue_[index];
        if (!(q.kind == Queued::Kind::Mesh ? meshes : others)) continue;
        SetBlend(q.additive ? Blend::Additive : Blend::Alpha);
        switch (q.kind) {
            case Queued::Kind::Mesh:
                glEnable(GL_CULL_FACE);
                DrawMeshNow(*q.mesh, q.color, q.texture, q.shininess, q.specular, q.unlit, q.model, q.finish);
                break;
            case Queued::Kind::Sprite:
                // Sprites and particles are flat quads that may be seen from behind, so culling is
                // off for them.
                glDisable(GL_CULL_FACE);
                DrawSpriteNow(q.texture, q.color, q.model);
                break;
            case Queued::Kind::Particles:
                glDisable(GL_CULL_FACE);
                DrawParticlesNow(q);
                break;
        }
    }
    // Restored because the depth mask also governs glClear: left off, a later depth clear would do
    // nothing.
    glDepthMask(GL_TRUE);
}

void Renderer::FlushScene() {
    if (!ready_ || (queue_.empty() && opaque_.empty())) return;
    glm::ivec4 region;
    // Smoothing is tried only when a mesh region is found; if either step fails, everything takes
    // the plain path below.
    const bool smooth = MeshRegion(region) && BeginSmoothRegion(region);
    glEnable(GL_DEPTH_TEST);
    if (smooth) {
        // The meshes multisampled in their rectangle, then sprites and particles in the frame,
        // tested against the opaque meshes' depth (drawn again, depth only) so what is behind
        // the board stays hidden.
        DrawOpaqueMeshes();
        DrawTransparent(true, false);
        EndSmoothRegion(region);
        const bool others = std::any_of(queue_.begin(), queue_.end(),
                                        [](const Queued& q) { return q.kind != Queued::Kind::Mesh; });
        if (others && !opaque_.empty()) {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
            SetBlend(Blend::Off);
            // Colour writes are off, so texture and lighting are left out, and the order does not
            // matter since the depth test keeps the nearest surface.
            for (const Queued& q : opaque_) DrawMeshNow(*q.mesh, q.color, nullptr, 0, 0, true, q.model);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        DrawTransparent(false, true);
    } else {
        PrepareFrame();
        DrawOpaqueMeshes();
        DrawTransparent(true, true);
    }
    // Cleared together, since queued particle entries index into particles_. This also releases
    // the textures held by keepTexture.
    opaque_.clear();
    queue_.clear();
    particles_.clear();
}

}  // namespace engine
