#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

#include <stb_image_write.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {
namespace {

const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

const char* kLitFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform float uShininess;
uniform float uSpecular;
uniform float uUnlit;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTex, vUv);
    if (uUnlit > 0.5) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 color = base.rgb * (uAmbient + uLightColor * diffuse);
    if (uShininess > 0.0 && diffuse > 0.0) {
        vec3 v = normalize(uCamPos - vWorld);
        vec3 h = normalize(l + v);
        color += uLightColor * uSpecular * pow(max(dot(n, h), 0.0), uShininess);
    }
    fragColor = vec4(color, base.a);
}
)";

// Textured quads: sprites, the background, and 2D rectangles (with rounded corners).
const char* kUnlitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec4 uUvRect;
uniform vec2 uSize;
out vec2 vUv;
out vec2 vLocal;
void main() {
    vUv = mix(uUvRect.xy, uUvRect.zw, aUv);
    vLocal = aPos.xy * uSize;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kUnlitFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec2 vLocal;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec2 uSize;
uniform float uRadius;
out vec4 fragColor;
void main() {
    vec4 c = uColor * texture(uTex, vUv);
    if (uRadius > 0.0) {
        vec2 q = abs(vLocal) - (0.5 * uSize - vec2(uRadius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

// Vertex-coloured quads built on the CPU: particles, and text from a distance-field atlas.
const char* kStreamVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kStreamFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uSdf;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (uSdf > 0.5) {
        float w = clamp(fwidth(t.a) * 0.75, 0.002, 0.25);
        float a = smoothstep(0.5 - w, 0.5 + w, t.a);
        fragColor = vec4(vColor.rgb, vColor.a * a);
    } else {
        fragColor = vColor * t;
    }
}
)";

void BlendAlpha() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }
void BlendAdditive() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }

}  // namespace

Renderer::Renderer() : quad_(MeshData::Quad()) {
    // A soft round dot for particles without a texture.
    const int n = 32;
    std::vector<std::uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
            float dy = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            std::uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(std::sqrt(a) * 255.0f));
        }
    dot_ = Texture::FromPixels(n, n, std::move(px));
    dot_->name = "particle dot";
}

Renderer::~Renderer() {
    if (ready_ && gl::ContextCurrent()) Shutdown();
}

bool Renderer::Init() {
    failed_ = false;
    if (ready_) return true;
    return CreateGpu();
}

bool Renderer::BuildProgram(Program& p, const char* vs, const char* fs, const char* what) {
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Debug::Log(std::string("Renderer: the ") + what + " shader does not compile: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        Debug::Log(std::string("Renderer: the ") + what + " shader does not link: " + log);
        glDeleteProgram(id);
        return false;
    }
    p = Program{};
    p.id = id;
    auto loc = [&](const char* name) { return glGetUniformLocation(id, name); };
    p.uModel = loc("uModel");
    p.uViewProj = loc("uViewProj");
    p.uNormalMat = loc("uNormalMat");
    p.uColor = loc("uColor");
    p.uTex = loc("uTex");
    p.uLightDir = loc("uLightDir");
    p.uLightColor = loc("uLightColor");
    p.uAmbient = loc("uAmbient");
    p.uCamPos = loc("uCamPos");
    p.uShininess = loc("uShininess");
    p.uSpecular = loc("uSpecular");
    p.uUnlit = loc("uUnlit");
    p.uUvRect = loc("uUvRect");
    p.uSize = loc("uSize");
    p.uRadius = loc("uRadius");
    p.uSdf = loc("uSdf");
    glUseProgram(id);
    if (p.uTex >= 0) glUniform1i(p.uTex, 0);
    return true;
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
    if (!BuildProgram(lit_, kLitVs, kLitFs, "lit") || !BuildProgram(unlit_, kUnlitVs, kUnlitFs, "unlit") ||
        !BuildProgram(stream_, kStreamVs, kStreamFs, "particle/text") ||
        !BuildProgram(rect_, kUnlitVs, kUnlitFs, "overlay")) {
        failed_ = true;
        return false;
    }
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &quadIbo_);
    quadIboCapacity_ = 0;
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    EnsureQuadIndices(1024);
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

bool Renderer::EnsureReady() {
    if (ready_) return true;
    if (failed_) return false;
    return CreateGpu();
}

void Renderer::Shutdown() {
    if (!ready_) return;
    quad_.gpu.Release();
    if (dot_->gpuGeneration == generation_) gpu::QueueDelete(gpu::Kind::Texture, dot_->glId, generation_);
    dot_->glId = 0;
    dot_->gpuGeneration = 0;
    gpu::DrainDeletes(generation_);
    for (Program* p : {&lit_, &unlit_, &stream_, &rect_})
        if (p->id) glDeleteProgram(p->id);
    glDeleteTextures(1, &whiteTex_);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteBuffers(1, &quadIbo_);
    glDeleteVertexArrays(1, &streamVao_);
    ReleaseGpu();
}

void Renderer::ReleaseGpu() {
    lit_ = unlit_ = stream_ = rect_ = Program{};
    whiteTex_ = streamVao_ = streamVbo_ = quadIbo_ = 0;
    quadIboCapacity_ = 0;
    queue_.clear();
    particleVerts_.clear();
    ready_ = false;
    failed_ = false;
    inOverlay_ = false;
    // Every name stamped with the old generation is now stale.
    generation_ = gpu::NewGeneration();
}

void Renderer::EnsureQuadIndices(size_t quads) {
    if (quads <= quadIboCapacity_) return;
    size_t cap = std::max<size_t>(quadIboCapacity_ * 2, quads);
    std::vector<std::uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
        auto b = static_cast<std::uint32_t>(q * 4);
        std::uint32_t* i = &idx[q * 6];
        i[0] = b;
        i[1] = b + 1;
        i[2] = b + 2;
        i[3] = b + 2;
        i[4] = b + 3;
        i[5] = b;
    }
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    quadIboCapacity_ = cap;
}

unsigned Renderer::TextureId(const Texture* t) {
    if (!t) return whiteTex_;
    if (!t->Valid()) {
        if (warned_.insert(t->name).second)
            Debug::Log("Renderer: texture '" + t->name + "' has no pixels, drawing it white");
        return whiteTex_;
    }
    if (t->gpuGeneration != generation_) {
        t->glId = 0;
        t->uploadedVersion = 0;
    }
    if (t->glId && t->uploadedVersion == t->version) return t->glId;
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
    if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    t->uploadedVersion = t->version;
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
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
        glBindVertexArray(g.vao);
    }
    if (g.uploadedVersion != mesh.version) {
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        g.uploadedVersion = mesh.version;
    }
    return true;
}

void Renderer::BeginFrame(int width, int height, glm::vec4 clearColor) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    queue_.clear();
    particleVerts_.clear();
    inOverlay_ = false;
    if (!EnsureReady()) return;
    gpu::DrainDeletes(generation_);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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

void Renderer::DrawBackground(const Texture* texture, glm::vec4 tint) {
    if (!ready_) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (tint.a < 1.0f || (texture && texture->Valid())) {
        glEnable(GL_BLEND);
        BlendAlpha();
    } else {
        glDisable(GL_BLEND);
    }
    glUseProgram(unlit_.id);
    glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    glUniformMatrix4fv(unlit_.uViewProj, 1, GL_FALSE, glm::value_ptr(m));
    glUniform4f(unlit_.uUvRect, 0, 0, 1, 1);
    glUniform2f(unlit_.uSize, 1, 1);
    glUniform1f(unlit_.uRadius, 0);
    glUniform4fv(unlit_.uColor, 1, glm::value_ptr(tint));
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    if (BindMesh(quad_)) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quad_.indices.size()), GL_UNSIGNED_INT, nullptr);
    glDepthMask(GL_TRUE);
}

void Renderer::SetCamera(const glm::mat4& view, const glm::mat4& proj, glm::vec3 cameraPos) {
    if (!queue_.empty()) FlushScene();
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
    lightDir_ = len > 1e-6f ? direction / len : glm::vec3(0, -1, 0);
    lightColor_ = color * std::max(intensity, 0.0f);
    ambient_ = ambient;
}

void Renderer::ClearDepth() {
    if (!ready_) return;
    if (!queue_.empty()) FlushScene();
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

float Renderer::ViewDepth(glm::vec3 p) const { return -(view_ * glm::vec4(p, 1.0f)).z; }

void Renderer::DrawMeshNow(const MeshData& mesh, glm::vec4 color, const Texture* texture, float shininess,
                           float specular, bool unlit, const glm::mat4& model) {
    glUseProgram(lit_.id);
    glUniformMatrix4fv(lit_.uModel, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(lit_.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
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
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    if (BindMesh(mesh)) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
}

void Renderer::DrawMesh(const MeshData& mesh, const Material& material, const glm::mat4& model) {
    if (!ready_) return;
    if (material.transparent || material.color.a < 1.0f) {
        Queued q;
        q.kind = Queued::Kind::Mesh;
        q.depth = ViewDepth(glm::vec3(model[3]));
        q.mesh = &mesh;
        q.model = model;
        q.color = material.color;
        q.texture = material.texture.get();
        q.keepTexture = material.texture;
        q.shininess = material.shininess;
        q.specular = material.specular;
        q.unlit = material.unlit;
        queue_.push_back(std::move(q));
        return;
    }
    inOverlay_ = false;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    DrawMeshNow(mesh, material.color, material.texture.get(), material.shininess, material.specular, material.unlit,
                model);
}

void Renderer::DrawSprite(const Texture* texture, glm::vec4 color, const glm::mat4& model) {
    if (!ready_) return;
    Queued q;
    q.kind = Queued::Kind::Sprite;
    q.depth = ViewDepth(glm::vec3(model[3]));
    q.model = model;
    q.color = color;
    q.texture = texture;
    queue_.push_back(std::move(q));
}

void Renderer::DrawSpriteNow(const Texture* texture, glm::vec4 color, const glm::mat4& model) {
    glUseProgram(unlit_.id);
    glm::mat4 mvp = viewProj_ * model;
    glUniformMatrix4fv(unlit_.uViewProj, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4f(unlit_.uUvRect, 0, 0, 1, 1);
    glUniform2f(unlit_.uSize, 1, 1);
    glUniform1f(unlit_.uRadius, 0);
    glUniform4fv(unlit_.uColor, 1, glm::value_ptr(color));
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    if (BindMesh(quad_)) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quad_.indices.size()), GL_UNSIGNED_INT, nullptr);
}

void Renderer::DrawParticles(const Texture* texture, std::span<const Particle> particles, bool billboard,
                             float stretch, bool additive) {
    if (!ready_ || particles.empty()) return;
    const glm::vec3 camRight(view_[0][0], view_[1][0], view_[2][0]);
    const glm::vec3 camUp(view_[0][1], view_[1][1], view_[2][1]);
    Queued q;
    q.kind = Queued::Kind::Particles;
    q.texture = texture ? texture : dot_.get();
    q.additive = additive;
    q.first = particleVerts_.size() / 4;
    q.count = particles.size();
    glm::vec3 centre(0.0f);
    for (const Particle& p : particles) {
        glm::vec3 right = billboard ? camRight : glm::vec3(1, 0, 0);
        glm::vec3 up = billboard ? camUp : glm::vec3(0, 1, 0);
        float halfW = 0.5f * p.size, halfH = 0.5f * p.size;
        float speed = glm::length(p.velocity);
        if (stretch > 0.0f && speed > 1e-5f) {
            // A streak: long side along the velocity, short side across it, facing the camera.
            glm::vec3 axis = p.velocity / speed;
            glm::vec3 toCam = cameraPos_ - p.position;
            glm::vec3 side = glm::cross(axis, toCam);
            float sl = glm::length(side);
            if (sl > 1e-5f) {
                right = side / sl;
                up = axis;
                halfH = 0.5f * (p.size + speed * stretch);
            }
        }
        glm::vec3 r = right * halfW, u = up * halfH;
        particleVerts_.push_back({p.position - r - u, {0, 1}, p.color});
        particleVerts_.push_back({p.position + r - u, {1, 1}, p.color});
        particleVerts_.push_back({p.position + r + u, {1, 0}, p.color});
        particleVerts_.push_back({p.position - r + u, {0, 0}, p.color});
        centre += p.position;
    }
    q.depth = ViewDepth(centre / static_cast<float>(particles.size()));
    queue_.push_back(std::move(q));
}

void Renderer::DrawStream(const StreamVertex* verts, size_t quads, const Texture* texture, const glm::mat4& viewProj,
                          bool sdf) {
    if (quads == 0) return;
    glUseProgram(stream_.id);
    glUniformMatrix4fv(stream_.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1f(stream_.uSdf, sdf ? 1.0f : 0.0f);
    glBindTexture(GL_TEXTURE_2D, TextureId(texture));
    EnsureQuadIndices(quads);
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(StreamVertex)), verts, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
}

void Renderer::FlushScene() {
    if (!ready_ || queue_.empty()) return;
    // Far to near, in queue order among equals: sorted as indices into a list kept from frame to
    // frame (std::stable_sort would take a temporary buffer from the heap every frame).
    order_.resize(queue_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
    auto depthOf = [this](std::uint32_t i) {  // a NaN depth (a degenerate matrix) is drawn last
        return std::isnan(queue_[i].depth) ? -std::numeric_limits<float>::infinity() : queue_[i].depth;
    };
    std::sort(order_.begin(), order_.end(), [&depthOf](std::uint32_t a, std::uint32_t b) {
        const float da = depthOf(a), db = depthOf(b);
        return da != db ? da > db : a < b;
    });
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    for (std::uint32_t index : order_) {
        const Queued& q = queue_[index];
        if (q.additive)
            BlendAdditive();
        else
            BlendAlpha();
        switch (q.kind) {
            case Queued::Kind::Mesh:
                glEnable(GL_CULL_FACE);
                DrawMeshNow(*q.mesh, q.color, q.texture, q.shininess, q.specular, q.unlit, q.model);
                break;
            case Queued::Kind::Sprite:
                glDisable(GL_CULL_FACE);
                DrawSpriteNow(q.texture, q.color, q.model);
                break;
            case Queued::Kind::Particles:
                glDisable(GL_CULL_FACE);
                DrawStream(&particleVerts_[q.first * 4], q.count, q.texture, viewProj_, false);
                break;
        }
    }
    queue_.clear();
    particleVerts_.clear();
    glDepthMask(GL_TRUE);
}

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

void Renderer::EndFrame() {
    if (!ready_) return;
    FlushScene();
    glBindVertexArray(0);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR && warned_.insert("gl-error").second) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Renderer: GL error 0x%04X during the frame", err);
        Debug::Log(buf);
    }
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
    width = height = 0;
    if (!ready_) return {};
    FlushScene();
    width = width_;
    height = height_;
    std::vector<std::uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<std::uint8_t> out(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &out[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

bool Renderer::SavePng(const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = ReadPixels(w, h);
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
