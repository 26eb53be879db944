/*
 * Moves CPU-side textures and meshes to the GPU when they are drawn, and keeps the index buffer
 * for streamed quads. TextureId and BindMesh follow the same path: names from another context
 * generation are forgotten, missing ones are created, and data is sent only when its version
 * differs from the uploaded one. Both leave their object bound after an upload, and DrawIndexed
 * then draws from whatever vertex array is bound.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/ImageScale.h"

namespace engine {

void Renderer::EnsureQuadIndices(size_t quads) {
    if (quads <= quadIboCapacity_) return;
    // At least doubles, so slowly growing batches seldom rebuild it: from 100, asking for 101
    // gives 200.
    size_t cap = std::max<size_t>(quadIboCapacity_ * 2, quads);
    std::vector<std::uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
        auto b = static_cast<std::uint32_t>(q * 4);
        // Two triangles per quad sharing a diagonal: quad 2 owns vertices 8 to 11 and gets 8, 9,
        // 10, 10, 11, 8.
        std::uint32_t* i = &idx[q * 6];
        i[0] = b;
        i[1] = b + 1;
        i[2] = b + 2;
        i[3] = b + 2;
        i[4] = b + 3;
        i[5] = b;
    }
    // The element buffer binding is stored in the vertex array, so binding the buffer first would
    // change whichever mesh's array was bound before.
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    quadIboCapacity_ = cap;
}

void Renderer::DrawIndexed(size_t count) {
    ++stats_.drawCalls;
    // The count is in indices, six per quad. The null pointer is an offset of zero into the bound
    // element buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr);
}

namespace {

// Levels 1 and down of the bound texture, halved on the CPU. glGenerateMipmap does the same on
// the GPU, but a software GL builds a blit program for it at the first use of each picture
// shape: on llvmpipe the two first pictures cost about 80 ms each, the most of the first frame.
void UploadMipmaps(const Texture& t) {
    std::vector<std::uint8_t> level;
    const std::uint8_t* src = t.pixels.data();
    int w = t.width, h = t.height;
    // Runs down to 1 x 1, since a mipmapped texture needs the full chain to be complete: 5 x 2
    // gives 2 x 1, then 1 x 1.
    for (GLint i = 1; w > 1 || h > 1; ++i) {
        // src may point into level here. The new picture is finished before the assignment
        // releases the old one.
        level = HalveRgba(src, w, h);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        src = level.data();
    }
}

}  // namespace

unsigned Renderer::TextureId(const Texture* t) {
    if (!t) return whiteTex_;
    if (!t->Valid()) {
        // insert reports true only for a new name, so the message is logged once per name and not
        // every frame.
        if (warned_.insert(t->name).second)
            Debug::Log("Renderer: texture '" + t->name + "' has no pixels, drawing it white");
        return whiteTex_;
    }
    // The old name is dropped without deleting it, as in this context that number could be another
    // object's.
    if (t->gpuGeneration != generation_) {
        t->glId = 0;
        t->uploadedVersion = 0;
    }
    if (t->glId && t->uploadedVersion == t->version) return t->glId;
    if (!t->Decode()) return whiteTex_;  // logged by the texture
    if (!t->glId) glGenTextures(1, &t->glId);
    t->gpuGeneration = generation_;
    glBindTexture(GL_TEXTURE_2D, t->glId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    const bool linear = t->filter == TextureFilter::Bilinear;
    GLint mag = linear ? GL_LINEAR : GL_NEAREST;
    GLint min = t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    GLint wrap = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->mipmaps) UploadMipmaps(*t);
    t->uploadedVersion = t->version;
    // Found here because the alpha bytes, every fourth from index 3, must be read before
    // DropPixels below. One value under 255 settles it.
    t->opaque = true;
    for (size_t i = 3; i < t->pixels.size(); i += 4)
        if (t->pixels[i] != 255) {
            t->opaque = false;
            break;
        }
    t->DropPixels();  // on the GPU now; the file can give them again
    return t->glId;
}

bool Renderer::BindMesh(const MeshData& mesh) {
    if (mesh.vertices.empty() || mesh.indices.empty()) return false;
    gpu::MeshNames& g = mesh.gpu;
    if (g.generation != generation_) {
        g.vao = g.vbo = g.ibo = 0;
        g.uploadedVersion = 0;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        g.generation = generation_;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        // Bound while the vertex array is, so the array remembers it and later calls need only
        // bind the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
        glBindVertexArray(g.vao);
    }
    if (g.uploadedVersion != mesh.version) {
        // Unlike the index buffer, this binding is not part of the vertex array and must be made
        // again before the upload.
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        g.uploadedVersion = mesh.version;
    }
    return true;
}

}  // namespace engine
