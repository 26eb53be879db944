#pragma once
// The game's renderer: OpenGL ES 3.0, no scene graph. Components feed it every frame:
//
//   BeginFrame -> DrawBackground -> SetCamera / SetLight -> DrawMesh, DrawSprite, DrawParticles
//   -> DrawRect / DrawText (2D overlay in pixels) -> EndFrame
//
// Meshes, sprites and particles are queued and drawn when the 3D pass ends (FlushScene, which
// also happens on the first overlay call, on a camera change and at EndFrame): opaque meshes
// front to back with the depth test, so hidden pixels are not shaded, then the transparent ones
// back to front. The overlay is batched: its rectangles, pictures and text go into one vertex
// buffer a frame and are drawn a batch at a time (a batch: quads of one kind with one texture,
// all opaque or all see-through; opaque ones are drawn without blending). Queued meshes and textures must stay alive until the
// frame ends. GL objects of textures and meshes are created on first use and cached in them.
//
// Its parts: Renderer.cpp (GL start and stop, the frame, camera, light, screenshots, blending),
// ScenePass.cpp (background, meshes, sprites, particles, the transparent queue),
// OverlayPass.cpp (the batched 2D rectangles and text), Backdrop.cpp (the picture behind the
// scene, kept), EdgePass.cpp (the meshes' anti-aliased rectangle), Overdraw.cpp (the fill heat map),
// GpuUpload.cpp (textures, meshes and the quad index
// buffer on the GPU), ShaderProgram.cpp (compiling and linking) and Shaders.cpp (the GLSL).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

// One rain drop, snow flake or flash.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.1f;            // world units
    glm::vec4 color{1.0f};
    glm::vec3 velocity{0.0f};     // stretches the quad along it when DrawParticles' stretch > 0
};

// How a mesh is finished (Material's bevel and tint), handed to the lit shader.
struct MeshFinish {
    float bevel = 0.0f;
    Material::BevelShape shape = Material::BevelShape::None;
    bool keepLook = false;
    float toneGain = 1.0f, toneLift = 0.0f, toneTint = 0.3f, toneLookMean = 0.0f, toneGlow = 0.0f;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL ES 3.0 context. False (and a log line) when shaders do not build.
    bool Init();
    // Frees the renderer's GL objects; the context must still be current.
    void Shutdown();
    // The GL context was lost: forget every GL name without touching GL. Everything is
    // re-created on the next frame (textures and meshes re-upload on next use).
    void ReleaseGpu();
    bool ready() const { return ready_; }

    // The overdraw view: every shaded fragment adds one to its pixel, and EndFrame shows the
    // counts as a heat map (black none, blue 1, green 2, yellow 3, red 4, white 6 or more).
    void SetOverdraw(bool on) { overdraw_ = on; }
    bool overdraw() const { return overdraw_; }

    // Framebuffer to draw into (0 = the window's).
    void SetTargetFramebuffer(unsigned fbo) { targetFbo_ = fbo; }

    // Anti-aliasing of the 3D meshes. They are drawn into a framebuffer covering only their
    // rectangle on screen, which is then laid over the frame: multisampled (4 samples) and
    // resolved, or single-sampled and smoothed along its edges as it is laid over (Filter), or
    // (Off) straight into the frame. Auto filters where the GL rasterizes on the CPU, which
    // pays a pixel's work for every sample, and multisamples on a GPU (filtering when it has
    // no multisampling). The rest of the frame is single-sampled: sprites, particles and the
    // overlay are soft or anti-aliased in their shaders.
    enum class EdgeSmoothing { Auto, Multisample, Filter, Off };
    void SetEdgeSmoothing(EdgeSmoothing mode) { edgeSmoothing_ = mode; }
    // What Auto (or a choice the GL cannot have) comes to here; Off in the overdraw view.
    EdgeSmoothing edgeSmoothing() const;

    void BeginFrame(int width, int height, glm::vec4 clearColor);
    // A whole frame that shows only `picture` times `color` over the screen (the curtain a
    // scene opens behind hides the rest): it needs the overlay's picture program alone, so a
    // first frame like this is presented before the other programs are built (at the next
    // BeginFrame).
    void DrawCoverFrame(int width, int height, const Texture* picture, glm::vec4 color);
    // What is drawn between BeginBackdrop and EndBackdrop (the scene's backgrounds and the
    // canvases behind the 3D scene) is drawn once into a picture the size of the frame, which
    // EndBackdrop copies in; later frames only copy it, until anything drawn changes (a picture,
    // a colour, a place, the frame's size). The overdraw view draws it every frame instead.
    void BeginBackdrop();
    void EndBackdrop();
    // Fills the screen behind the 3D scene: texture (stretched, v = 0 at the top) times tint;
    // a null texture gives the tint alone. Draws at once, so call it before the scene's meshes.
    void DrawBackground(const Texture* texture, glm::vec4 tint);

    void SetCamera(const glm::mat4& view, const glm::mat4& proj, glm::vec3 cameraPos);
    // A directional light shining along `direction`; colour times intensity, plus ambient.
    void SetLight(glm::vec3 direction, glm::vec3 color, float intensity, glm::vec3 ambient);
    // Clears depth so the next camera draws over what is there.
    void ClearDepth();

    // Lit (ambient + diffuse + Blinn-Phong highlight) unless the material is unlit; colour x texture.
    // Transparent materials (or a colour with alpha below 1) are blended after the opaque ones;
    // a colour with alpha 0 is not drawn. The same holds for sprites, particles and rectangles.
    void DrawMesh(const MeshData& mesh, const Material& material, const glm::mat4& model);
    // A textured unit quad (Quad()) in the scene: unlit, alpha blended, depth tested, not depth written.
    void DrawSprite(const Texture* texture, glm::vec4 color, const glm::mat4& model);
    // Camera-facing quads (billboard) or quads facing +Z (not billboard). With stretch > 0 a
    // particle becomes a streak along its velocity, size + |velocity| * stretch long.
    // A null texture gives soft round dots. Additive suits flashes and glows.
    void DrawParticles(const Texture* texture, std::span<const Particle> particles, bool billboard = true,
                       float stretch = 0.0f, bool additive = false);
    // Draws the queued transparent objects now (the end of a 3D pass).
    void FlushScene();

    // 2D overlay in pixels, origin at the top-left. The rectangle is x, y, w, h; uv picks the
    // part of the texture (u0, v0, u1, v1); rotation is counter-clockwise on screen about the
    // rectangle's centre; cornerRadius rounds the corners (anti-aliased).
    void DrawRect(glm::vec4 rect, glm::vec4 color, const Texture* texture = nullptr, glm::vec4 uv = {0, 0, 1, 1},
                  float rotationDegrees = 0.0f, float cornerRadius = 0.0f);
    // Text aligned inside rect (x, y, w, h); '\n' breaks lines, wrap breaks long lines between words.
    // An outline (outlineWidth pixels, up to the font's distance-field spread) rings the glyphs
    // in outlineColor, in the same pass.
    void DrawText(std::string_view utf8, const Font& font, float pixelSize, glm::vec4 color, glm::vec4 rect,
                  HAlign halign = HAlign::Left, VAlign valign = VAlign::Top, bool wrap = false,
                  glm::vec4 outlineColor = glm::vec4(0.0f), float outlineWidth = 0.0f);

    void EndFrame();

    // The frame's pixels, RGBA8, top row first, alpha forced to 255. Call after EndFrame and
    // before the window swaps.
    std::vector<std::uint8_t> ReadPixels(int& width, int& height);
    bool SavePng(const std::string& path);

    glm::ivec2 frameSize() const { return {width_, height_}; }

    // What the frame so far has asked of the GPU (reset by BeginFrame).
    struct FrameStats {
        int drawCalls = 0;
        int uiBatches = 0;
        int copies = 0;  // framebuffer blits (the backdrop, resolving the meshes' multisampled rectangle)
        bool backdropDrawn = false;  // the backdrop's picture was drawn anew this frame
        float meanFragments = 0;  // shaded fragments per pixel, in the overdraw view (at EndFrame)
    };
    const FrameStats& stats() const { return stats_; }

private:
    struct Queued {
        enum class Kind { Mesh, Sprite, Particles } kind = Kind::Mesh;
        float depth = 0;  // distance along the view direction
        const MeshData* mesh = nullptr;
        glm::mat4 model{1.0f};
        glm::vec4 color{1.0f};
        const Texture* texture = nullptr;
        std::shared_ptr<Texture> keepTexture;
        float shininess = 0, specular = 0;
        bool unlit = false;
        MeshFinish finish;
        bool additive = false;
        bool billboard = true;
        float stretch = 0.0f;
        size_t first = 0, count = 0;  // particles in particles_ (the ones with alpha above 0)
    };
    // An overlay vertex: screen position, texture coordinates and colour; shape is the position
    // from the rectangle's centre and the rectangle's size (for rounded corners); params are the
    // corner radius (the rest unused).
    struct UiVertex {
        glm::vec2 position;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec4 shape;
        glm::vec4 params;
        glm::vec2 uv2{0.0f};
        glm::vec4 color2{0.0f};
    };
    enum class UiKind { Image, Layers, Text };
    // A run of overlay quads drawn with one call.
    struct UiBatch {
        UiKind kind = UiKind::Image;
        const Texture* texture = nullptr;
        const Texture* texture2 = nullptr;
        bool opaque = false;
        size_t first = 0, quads = 0;  // quads in the vertex list it was recorded in
    };
    // A framebuffer of the renderer's own: a colour picture (a texture, or a multisampled
    // renderbuffer) and, if asked, a depth buffer.
    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
        bool bgra = false;
    };
    // Premultiplied: a picture whose colours are already times their alpha. Cover: opaque, but
    // writing alpha 1 whatever the shader's alpha (meshes over a see-through layer).
    enum class Blend { Off, Alpha, Additive, Premultiplied, Cover };
    struct Program {
        unsigned id = 0;
        int uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uTex = -1, uLightDir = -1, uLightColor = -1,
            uAmbient = -1, uCamPos = -1, uShininess = -1, uSpecular = -1, uUnlit = -1, uUvRect = -1, uSize = -1,
            uRadius = -1, uSdf = -1, uOverdraw = -1, uObjScale = -1, uBevel = -1, uBevelShape = -1, uKeepLook = -1,
            uTone = -1, uToneGlow = -1;
    };

    bool CreateGpu();
    bool EnsureReady();
    bool BuildProgram(Program& p, const char* vs, const char* fs, const char* what);
    // The programs a cover frame does without, built once; false (the renderer stops) when one
    // does not build.
    bool EnsurePrograms();
    unsigned TextureId(const Texture* texture);
    bool BindMesh(const MeshData& mesh);
    void DrawMeshNow(const MeshData& mesh, glm::vec4 color, const Texture* texture, float shininess, float specular,
                     bool unlit, const glm::mat4& model, const MeshFinish& finish = {});
    void DrawSpriteNow(const Texture* texture, glm::vec4 color, const glm::mat4& model);
    // The unlit program on the unit quad: a picture tinted by `color` under `mvp`.
    void DrawUnlitQuad(const glm::mat4& mvp, glm::vec4 color, const Texture* texture);
    // The same with a GL texture and the part of it to show (u0, v0 at the quad's top-left, u1, v1).
    void DrawUnlitQuad(const glm::mat4& mvp, glm::vec4 color, unsigned textureId, glm::vec4 uvRect);
    // One instanced draw of the queued particle system q.
    void DrawParticlesNow(const Queued& q);
    void EnsureQuadIndices(size_t quads);
    // Draws `count` indices of the bound vertex array as triangles, and counts the call.
    void DrawIndexed(size_t count);
    void BeginOverlay();
    bool Opaque(const Texture* texture, glm::vec4 color);
    // order_ = the indices of items by view depth, nearest or farthest first (queue order among equals).
    void SortByDepth(const std::vector<Queued>& items, bool nearFirst);
    void PushUiQuad(const glm::vec2 (&pos)[4], const glm::vec2 (&uv)[4], glm::vec4 color, glm::vec2 size,
                    float radius, UiKind kind, const Texture* texture, bool opaque);
    void SetUiAttributes(size_t offset);
    void FlushOverlay();
    void DrawUiBatch(const UiBatch& batch, const UiVertex* verts);
    // Backdrop.cpp: its picture, drawn again when what it shows changed.
    bool BackdropUnchanged() const;
    void DrawBackdropBatches();
    void CopyBackdrop();  // the picture into the frame, which it covers
    // EdgePass.cpp: the meshes' rectangle in GL pixels (x, y, w, h); false when none shows.
    bool MeshRegion(glm::ivec4& region) const;
    // Binds a cleared, see-through framebuffer over `region` (multisampled, or filtered as it
    // is laid over), with the scene's projection; false (nothing changed) when edges are not
    // smoothed.
    bool BeginSmoothRegion(const glm::ivec4& region);
    // Resolves the region if it is multisampled and lays it over the frame (its colours are
    // premultiplied by their coverage), and binds the frame again.
    void EndSmoothRegion(const glm::ivec4& region);
    // inWindowOrder: a texture stored as a window's pixels are (blue, green, red, alpha) where
    // the GL offers that, so a copy into the window needs no conversion.
    bool EnsureTarget(Target& t, int width, int height, int samples, bool depth, bool inWindowOrder = false);
    void ReleaseTarget(Target& t);
    void DrawOpaqueMeshes();
    // The transparent queue far to near: meshes only, or everything but meshes.
    void DrawTransparent(bool meshes, bool others);
    void SetBlend(Blend mode);
    // Before the first thing drawn into the frame (which must be bound): its depth cleared, and
    // its colour cleared or the backdrop's picture copied in. Left until then, so a software GL
    // does it in one go with the rest of the frame, after the meshes' rectangle.
    void PrepareFrame();
    void ApplyOverdraw();
    void ShowOverdraw();
    float ViewDepth(glm::vec3 worldPos) const;

    FrameStats stats_;
    bool ready_ = false;
    bool failed_ = false;
    bool coverOnly_ = false;  // DrawCoverFrame's frame: its programs alone
    bool inOverlay_ = false;
    unsigned generation_ = 0;
    unsigned targetFbo_ = 0;
    int width_ = 0, height_ = 0;
    glm::vec4 clearColor_{0.0f};
    bool framePending_ = false;     // the frame is still to be cleared (PrepareFrame)
    bool backdropPending_ = false;  // and its colour is then the backdrop's picture

    // The backdrop: recorded batches and vertices of this frame, and what its picture shows.
    bool recording_ = false;
    std::vector<UiBatch> backdropBatches_;
    std::vector<UiVertex> backdropVerts_;
    std::vector<std::uint64_t> backdropKey_, cachedKey_;  // size, clear colour, batches, pictures
    std::vector<UiVertex> cachedVerts_;
    Target backdrop_;
    bool backdropValid_ = false;
    bool bgraTargets_ = false;  // textures in the window's byte order can be drawn into
    bool upsideDown_ = false;   // the overlay is drawn top row first (into the backdrop's picture)

    // The meshes' rectangle and, multisampled, its single-sampled copy.
    EdgeSmoothing edgeSmoothing_ = EdgeSmoothing::Auto;
    int maxSamples_ = 0;
    bool softwareGl_ = false;
    Target smooth_, resolved_;
    bool smoothFailed_ = false;
    bool smoothing_ = false;  // drawing into the meshes' rectangle
    Program edgeFilter_;      // built when first needed
    bool edgeFilterFailed_ = false;

    bool overdraw_ = false;
    bool overdrawApplied_ = false;
    Blend blend_ = Blend::Off;
    Program lit_, unlit_, stream_, ui_, uiLayers_, uiText_;
    unsigned whiteTex_ = 0;
    // The particles' vertex array: the quad's corners, and the particles streamed per draw.
    unsigned streamVao_ = 0, streamVbo_ = 0, cornerVbo_ = 0, quadIbo_ = 0;
    int uParticleRight_ = -1, uParticleUp_ = -1, uParticleStretch_ = -1;
    size_t quadIboCapacity_ = 0;
    MeshData quad_;
    std::shared_ptr<Texture> dot_;

    glm::mat4 view_{1.0f}, proj_{1.0f}, viewProj_{1.0f};
    glm::vec3 cameraPos_{0.0f};
    glm::vec3 lightDir_{0.0f, -1.0f, 0.0f};
    glm::vec3 lightColor_{1.0f};
    glm::vec3 ambient_{0.2f};

    std::vector<Queued> opaque_;  // opaque meshes, drawn front to back
    std::vector<Queued> queue_;
    // The overlay batch being built: its quads, their kind and texture (null: white).
    std::vector<UiVertex> uiVerts_;
    UiKind uiKind_ = UiKind::Image;
    const Texture* uiTex_ = nullptr;
    const Texture* uiTex2_ = nullptr;
    bool uiOpaque_ = false;
    bool lastPlain_ = false;  // the last quad is an unturned rectangle with square corners
    bool lastOpaque_ = false;
    glm::vec4 lastRect_{0.0f};
    unsigned uiVao_ = 0, uiVbo_ = 0;
    size_t uiVboCapacity_ = 0, uiVboUsed_ = 0;
    std::shared_ptr<Texture> heat_;  // the overdraw view's picture
    std::vector<Particle> particles_;  // this pass's particles, the see-through ones left out
    std::vector<std::uint32_t> order_;  // FlushScene's drawing order of queue_
    std::vector<Font::Line> lines_;  // DrawText's layout, kept from call to call
    std::u32string decoded_;
    std::unordered_set<std::string> warned_;
};

}  // namespace engine
