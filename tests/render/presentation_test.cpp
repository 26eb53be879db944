// What the player sees, drawn through the engine's components exactly as the game draws a frame
// (SceneRenderer then UiRenderer): the ball's material colour, a label's text, objects on layers
// the camera leaves out, UI switched off, the level gradient behind everything, and weather
// particles that vanish at once when their renderer is switched off.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

// The tests build a small scene with Load, run a frame so the components are up to date, then call
// Draw and read pixels back from the returned Frame. Checks either compare one pixel at a computed
// place or count the pixels near a colour. Many changes are made between two Draw calls with no
// frame run in between, which requires the renderers to read the current state of components when
// drawing. This sky colour is what a pixel shows where nothing was drawn, so test objects use
// colours far from it.
constexpr glm::vec4 kSky{0.2f, 0.25f, 0.4f, 1.0f};  // the camera's clear colour

// Builds a rotation whose local +z points from one point to the other, from the columns right, up
// and forward. Looking from (0, 0, -10) to the origin gives right = (1, 0, 0) and up = (0, 1, 0),
// the identity. The two points must differ and must not lie straight above each other, or a zero
// vector gets normalized.
glm::quat LookRotation(glm::vec3 from, glm::vec3 to) {
    glm::vec3 f = glm::normalize(to - from);
    glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
    return glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
}

// Load fills camera and lightObj, and both point into the loaded scene, so they hold only until it
// is unloaded.
class PresentationTest : public testing::RenderTest {
protected:
    // The middle pixel. Rows count from the top, so adding to cy moves down the picture.
    static constexpr int cx = kWidth / 2, cy = kHeight / 2;

    void SetUp() override {
        RenderTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to leave by
        // itself.
        if (IsSkipped()) return;
        Time::Reset();
        Engine::ResetClock();
        // UI layout depends on the screen size, so it has to match the size of the picture.
        Screen::width = kWidth;
        Screen::height = kHeight;
        LayerMask::ResetToDefaults();
    }
    // GoogleTest calls this even after a skipped SetUp, when no scene was loaded.
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        Time::Reset();
    }

    // A scene with a camera 10 units in front of the origin looking along +z, a light shining the
    // same way (white, no ambient), then whatever `build` adds.
    Scene& Load(const std::function<void(Scene&)>& build) {
        // Holds its own copy of build. The camera and light exist before build runs, so build may
        // already use them, and a test may change them once Load returns.
        SceneManager::Register("Look", [build, this](Scene& s) {
            GameObject* cam = s.CreateGameObject("Main Camera");
            cam->tag = "MainCamera";
            cam->transform().SetPosition({0, 0, -10});
            camera = cam->AddComponent<Camera>();
            camera->backgroundColor = kSky;
            GameObject* light = s.CreateGameObject("Directional Light");
            auto* l = light->AddComponent<Light>();
            l->ambient = glm::vec3(0.0f);
            l->color = glm::vec3(1.0f);
            lightObj = light;
            build(s);
        });
        return SceneManager::LoadNow("Look");
    }
    // One frame as the game draws it.
    Frame Draw() {
        Scene& s = *SceneManager::Active();
        // The callback draws the canvases marked behindScene while the scene is being rendered, so
        // the 3D objects cover them. The call after it draws the other canvases on top of
        // everything.
        SceneRenderer::Render(s, R(), kWidth, kHeight, [&] { UiRenderer::Render(s, R(), true); });
        UiRenderer::Render(s, R(), false);
        return End();
    }
    static GameObject* Box(Scene& s, const char* name, glm::vec3 at, glm::vec4 color, int layer = 0,
                           float size = 2.0f) {
        GameObject* o = s.CreateGameObject(name);
        o->layer = layer;
        o->transform().SetPosition(at);
        o->transform().SetLocalScale(glm::vec3(size));
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = std::make_shared<MeshData>(MeshData::Box());
        auto m = std::make_shared<Material>();
        m->color = color;
        // Unlit, so a pixel shows the material colour itself and does not depend on the light.
        m->unlit = true;
        mr->SetSharedMaterial(m);
        return o;
    }
    static GameObject* CanvasObject(Scene& s, bool behind = false) {
        GameObject* c = s.CreateGameObject(behind ? "BackgroundCanvas" : "Canvas");
        c->layer = LayerMask::NameToLayer("UI");
        c->AddComponent<Canvas>()->behindScene = behind;
        c->AddComponent<RectTransform>();
        return c;
    }
    static GameObject* Widget(Scene& s, const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* o = s.CreateGameObject(name, parent);
        o->layer = LayerMask::NameToLayer("UI");
        // Position is measured from the middle of the parent in canvas units, with y growing
        // downward: -300 ends up above the middle.
        o->AddComponent<RectTransform>()->At({0.5f, 0.5f}, pos, size);
        return o;
    }
    // Pixels within `tol` of colour c, inside (or, with inside false, outside) the pixel rect.
    static int Count(const Frame& f, glm::vec4 c, glm::ivec4 rect, bool inside = true, float tol = 0.15f) {
        int n = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                // The rect is x, y, width and height, with the right and bottom edges left out, so
                // neighbouring rects share no pixel.
                bool in = x >= rect.x && x < rect.x + rect.z && y >= rect.y && y < rect.y + rect.w;
                if (in == inside && !f.Differs(x, y, c, tol)) ++n;
            }
        return n;
    }
    // With the sky as colour this counts everything drawn, whatever its own colour is.
    static int CountDiffering(const Frame& f, glm::vec4 c) {
        int n = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) n += f.Differs(x, y, c) ? 1 : 0;
        return n;
    }

    Camera* camera = nullptr;
    GameObject* lightObj = nullptr;
};

TEST_F(PresentationTest, TheBallShowsItsMaterialColourWhereItIsAndFollowsAColourChange) {
    MeshRenderer* ball = nullptr;
    Load([&](Scene& s) {
        GameObject* o = s.CreateGameObject("Ball");
        o->transform().SetPosition({1.6f, 0, 0});  // +x is the right of the screen
        o->transform().SetLocalScale(glm::vec3(2.0f));
        ball = o->AddComponent<MeshRenderer>();
        ball->mesh = std::make_shared<MeshData>(MeshData::Sphere());
        auto look = std::make_shared<Material>();
        look->color = {0.9f, 0.3f, 0.1f, 1};
        // Without a highlight the lit middle of the ball equals the material colour and can be
        // compared closely.
        look->specular = 0;
        ball->SetSharedMaterial(look);
    });
    // Light straight from the camera onto the ball's middle: its middle shows the plain colour.
    lightObj->transform().SetRotation(LookRotation({0, 0, -10}, {1.6f, 0, 0}));
    Engine::RunFrame(1.0f / 60);
    // Half the picture height is 10 * tan(30 degrees) = 5.77 units over 160 pixels, so a unit is
    // about 27.7 pixels and 1.6 units are 44.
    const int bx = cx + 44;  // 1.6 units right at 10 units with a 60 degree view
    Frame f = Draw();
    EXPECT_TRUE(ColorNear(f.At(bx, cy), {0.9f, 0.3f, 0.1f, 1}, 4.0f / 255));
    // The mirrored place must stay empty, which catches a picture flipped left to right.
    EXPECT_TRUE(ColorNear(f.At(cx - 44, cy), kSky));
    EXPECT_TRUE(ColorNear(f.At(bx, cy - 60), kSky));

    ball->material()->color = {0.2f, 0.8f, 0.3f, 1};
    ball->material()->specular = 0;
    // No frame runs after the colour change, so drawing has to pick it up directly from the
    // material.
    Frame g = Draw();
    EXPECT_TRUE(ColorNear(g.At(bx, cy), {0.2f, 0.8f, 0.3f, 1}, 4.0f / 255));
}

TEST_F(PresentationTest, ALabelDrawsItsTextInsideItsRectangle) {
    Text* label = nullptr;
    Load([&](Scene& s) {
        GameObject* canvas = CanvasObject(s);
        label = Widget(s, "ScoreText", canvas, {0, -300}, {480, 120})->AddComponent<Text>();
        label->text = "4217";
        label->fontSize = 90;
        label->bold = true;
        label->color = {1, 1, 0, 1};
    });
    Engine::RunFrame(1.0f / 60);
    // 540 x 960 canvas units on 180 x 320 pixels: the rect is 160 x 40 pixels, 100 above the middle.
    const glm::ivec4 rect{cx - 80, cy - 100 - 20, 160, 40};
    const glm::vec4 yellow{1, 1, 0, 1};
    Frame f = Draw();
    EXPECT_GT(Count(f, yellow, rect), 150);
    // No yellow outside means that the text keeps within its rectangle.
    EXPECT_EQ(Count(f, yellow, rect, false), 0);

    label->text = "";
    // With the text empty the yellow is gone, so the pixels counted before were the glyphs.
    EXPECT_EQ(Count(Draw(), yellow, rect), 0);
}

TEST_F(PresentationTest, ObjectsOnLayersTheCameraLeavesOutAreNotDrawn) {
    Load([&](Scene& s) {
        Box(s, "FogCloud", {-1.5f, 0, 0}, {1, 0, 0, 1}, LayerMask::NameToLayer("Fog"));
        Box(s, "Decor", {1.5f, 0, 0}, {0, 0, 1, 1}, 9);
        Box(s, "Platform", {0, -3, 0}, {0, 1, 0, 1}, LayerMask::NameToLayer("Default"));
    });
    Engine::RunFrame(1.0f / 60);
    const std::uint32_t all = 0xFFFFFFFFu;
    // Bit n of a mask stands for layer n. Layer 9 is not among these names, so the decor box
    // disappears while the fog box stays.
    const std::uint32_t fogView = LayerMask::GetMask("Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Fog");
    struct Case {
        const char* name;
        std::uint32_t mask;
        bool fogCloud, decor;
    } cases[] = {
        {"everything", all, true, true},
        {"the scene leaves the fog out", all & ~(1u << 8), false, true},
        {"the fog's six layers", fogView, true, false},
    };
    // 1.5 units at about 27.7 pixels each. The platform 3 units down is likewise about 83 pixels
    // below the middle.
    const int off = 41;  // 1.5 units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask is changed without running a frame, so it has to take effect in the very next
        // picture.
        camera->cullingMask = c.mask;
        Frame f = Draw();
        EXPECT_TRUE(ColorNear(f.At(cx - off, cy), c.fogCloud ? glm::vec4(1, 0, 0, 1) : kSky));
        EXPECT_TRUE(ColorNear(f.At(cx + off, cy), c.decor ? glm::vec4(0, 0, 1, 1) : kSky));
        EXPECT_TRUE(ColorNear(f.At(cx, cy + 82), {0, 1, 0, 1}));  // the default layer stays
    }
}

TEST_F(PresentationTest, AWidgetSwitchedOffIsNotDrawn) {
    GameObject* panel = nullptr;
    GameObject* button = nullptr;
    Image* image = nullptr;
    Text* caption = nullptr;
    Load([&](Scene& s) {
        GameObject* canvas = CanvasObject(s);
        panel = Widget(s, "GamePanel", canvas, {0, 0}, {540, 960});
        button = Widget(s, "PauseButton", panel, {0, 0}, {300, 150});
        image = button->AddComponent<Image>();
        image->color = {0, 1, 0, 1};
        caption = Widget(s, "Caption", button, {0, 0}, {300, 150})->AddComponent<Text>();
        caption->text = "II";
        caption->fontSize = 100;
        caption->color = {1, 0, 1, 1};
    });
    Engine::RunFrame(1.0f / 60);
    // The button's 300 x 150 canvas units divided by 3, centred in the picture.
    const glm::ivec4 rect{cx - 50, cy - 25, 100, 50};
    const glm::vec4 green{0, 1, 0, 1}, magenta{1, 0, 1, 1};
    Frame on = Draw();
    // The button covers 5000 pixels; the lower limit leaves room for the caption drawn over it.
    ASSERT_GT(Count(on, green, rect), 2000);
    ASSERT_GT(Count(on, magenta, rect), 30);

    struct Case {
        const char* name;
        std::function<void(bool)> set;  // false switches off
        // Switching off an object also hides everything below it, so the caption goes with the
        // button or the panel. Disabling only the Image component leaves the child caption drawn.
        bool captionStays;
    } cases[] = {
        {"the button's object", [&](bool v) { button->SetActive(v); }, false},
        {"the panel it is on", [&](bool v) { panel->SetActive(v); }, false},
        {"the image component", [&](bool v) { image->enabled = v; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(false);
        Frame f = Draw();
        EXPECT_EQ(Count(f, green, rect), 0);
        EXPECT_EQ(Count(f, magenta, rect) > 0, c.captionStays);
        // A place near the button's corner, away from the caption, so the sky has to show through
        // in all three cases.
        EXPECT_TRUE(ColorNear(f.At(cx - 45, cy - 20), kSky));
        // Switched back on so that the next case starts from the complete picture, and to check
        // that the widget returns.
        c.set(true);
        EXPECT_GT(Count(Draw(), green, rect), 2000);
    }
}

TEST_F(PresentationTest, TheFullScreenGradientPutsItsFourColoursInTheFourCorners) {
    const glm::vec4 bl{0.9f, 0.1f, 0.1f, 1}, br{0.1f, 0.9f, 0.1f, 1}, tl{0.1f, 0.1f, 0.9f, 1},
        tr{0.9f, 0.9f, 0.2f, 1};
    Load([&](Scene& s) {
        GameObject* canvas = CanvasObject(s, true);
        GameObject* back = s.CreateGameObject("Background", canvas);
        back->layer = LayerMask::NameToLayer("UI");
        back->AddComponent<RectTransform>()->Stretch();
        auto* img = back->AddComponent<Image>();
        // The corners are passed bottom row first, then top row, each from left to right.
        img->sprite = Texture::Gradient2x2(bl, br, tl, tr);
        img->raycastTarget = false;
        Box(s, "Platform", {0, 0, 0}, {1, 1, 1, 1});  // the 3D scene draws over the picture
    });
    // A clear colour unlike any of the four corners, so a spot the picture fails to cover cannot
    // pass for it.
    camera->backgroundColor = {1, 0, 1, 1};
    Engine::RunFrame(1.0f / 60);
    Frame f = Draw();
    // Row 0 is the top of the picture, so the bottom corners are read at the last row.
    const int r = kWidth - 1, b = kHeight - 1;
    EXPECT_TRUE(ColorNear(f.At(0, b), bl));
    EXPECT_TRUE(ColorNear(f.At(r, b), br));
    EXPECT_TRUE(ColorNear(f.At(0, 0), tl));
    EXPECT_TRUE(ColorNear(f.At(r, 0), tr));
    // Bilinear between them: halfway along the top edge is the mean of its two corners.
    EXPECT_TRUE(ColorNear(f.At(cx, 0), (tl + tr) * 0.5f, 6.0f / 255));
    // The white box in the middle shows that a canvas behind the scene does not cover 3D objects.
    EXPECT_TRUE(ColorNear(f.At(cx, cy), {1, 1, 1, 1}));
}

TEST_F(PresentationTest, PlayingParticlesAreSeenAndVanishAtOnceWhenTheRendererIsSwitchedOff) {
    ParticleSystem* ps = nullptr;
    Load([&](Scene& s) {
        GameObject* o = s.CreateGameObject("Snow");
        o->tag = "Snow";
        ps = o->AddComponent<ParticleSystem>();
        // A system would otherwise start by itself, and the first picture below has to be empty.
        ps->playOnAwake = false;
        ps->shapeBox = {4, 4, 0};
        ps->startVelocity = glm::vec3(0);
        // Far longer than the few frames of this test, so a particle missing from a picture was
        // hidden and has not died.
        ps->startLifetime = 30;
        ps->startSize = 0.6f;
        ps->rateOverTime = 0;
        ps->bursts = {{0.0f, 60}};
        ps->startColor = {1, 1, 1, 1};
    });
    ps->SetSeed(3);
    Engine::RunFrame(1.0f / 60);
    EXPECT_EQ(CountDiffering(Draw(), kSky), 0);  // not playing yet: nothing there

    ps->Play();
    Engine::RunFrame(1.0f / 60);
    ASSERT_EQ(ps->particleCount(), 60);
    // Kept as a measure for the later pictures, which need only half of it so that small changes
    // do not matter.
    const int playing = CountDiffering(Draw(), kSky);
    EXPECT_GT(playing, 1000);

    ps->Stop();  // stopping alone lets them finish
    Engine::RunFrame(1.0f / 60);
    EXPECT_GT(CountDiffering(Draw(), kSky), playing / 2);

    ps->rendererEnabled = false;  // hidden: gone from this very frame
    EXPECT_EQ(CountDiffering(Draw(), kSky), 0);
    // Hiding affects drawing only: the simulation keeps its particles, so they are back as soon as
    // the renderer is switched on.
    EXPECT_EQ(ps->particleCount(), 60);

    ps->rendererEnabled = true;
    EXPECT_GT(CountDiffering(Draw(), kSky), playing / 2);
    ps->gameObject()->layer = 9;
    // Every layer except 9. Particles must obey the camera's mask just as meshes do.
    camera->cullingMask = ~(1u << 9);
    EXPECT_EQ(CountDiffering(Draw(), kSky), 0);
}

// The three weather looks in a game-like view, saved for a look by eye (render-shots/weather_*.png).
TEST_F(PresentationTest, RainSnowAndLightningLooks) {
    struct Case {
        const char* name;
        // The preset that configures the system, called through a member pointer with the case's
        // area as its argument.
        void (ParticleSystem::*setUp)(glm::vec3);
        glm::vec3 at, area;
        int frames;  // simulated before the picture
    } cases[] = {
        {"rain", &ParticleSystem::SetUpRain, {0, 9, 0}, {14, 0, 6}, 40},
        {"snow", &ParticleSystem::SetUpSnow, {0, 9, 0}, {14, 0, 6}, 40},
        {"lightning", &ParticleSystem::SetUpLightning, {0, 6, 4}, {6, 1, 0}, 3},
    };
    // The folder has to exist before the pictures are written into it.
    std::filesystem::create_directories(TILT_BINARY_DIR "/render-shots");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = nullptr;
        Load([&](Scene& s) {
            GameObject* canvas = CanvasObject(s, true);
            GameObject* back = s.CreateGameObject("Background", canvas);
            back->AddComponent<RectTransform>()->Stretch();
            back->AddComponent<Image>()->sprite = Texture::Gradient2x2(
                {0.16f, 0.2f, 0.32f, 1}, {0.16f, 0.2f, 0.32f, 1}, {0.05f, 0.07f, 0.14f, 1}, {0.07f, 0.08f, 0.18f, 1});
            // Box sets one size for all axes, so the flat platform shape is applied afterwards and
            // replaces it.
            Box(s, "Platform", {0, 0, 0}, {0.35f, 0.55f, 0.4f, 1}, 0, 1.0f)->transform().SetLocalScale({5, 0.3f, 3});
            GameObject* ball = s.CreateGameObject("Ball");
            ball->transform().SetPosition({0, 0.65f, 0});
            auto* mr = ball->AddComponent<MeshRenderer>();
            mr->mesh = std::make_shared<MeshData>(MeshData::Sphere());
            mr->material()->color = {0.9f, 0.25f, 0.2f, 1};
            GameObject* e = s.CreateGameObject(c.name);
            e->transform().SetPosition(c.at);
            ps = e->AddComponent<ParticleSystem>();
            (ps->*c.setUp)(c.area);
            ps->SetSeed(1);  // the same picture every run
            // Leaves the start to the explicit Play below, after the final seed has been set.
            ps->playOnAwake = false;
            ps->prewarm = true;
        });
        GameObject* cam = camera->gameObject();
        // Replaces the straight view from Load with one from above, tilted down to a point just
        // over the platform.
        cam->transform().SetPosition({0, 4, -12.5f});
        cam->transform().SetRotation(LookRotation({0, 4, -12.5f}, {0, 0.3f, 0}));
        // Only the direction counts here: downward, a little to the right and away from the
        // camera.
        lightObj->transform().SetRotation(LookRotation({0, 0, 0}, {0.35f, -1.0f, 0.55f}));
        lightObj->GetComponent<Light>()->ambient = {0.3f, 0.32f, 0.38f};
        // Takes the place of the seed given while building. It must come before Play, because
        // prewarming draws random numbers right there.
        ps->SetSeed(11);
        ps->Play();
        for (int i = 0; i < c.frames; ++i) Engine::RunFrame(1.0f / 60);
        Frame f = Draw();
        ASSERT_TRUE(R().SavePng(std::string(TILT_BINARY_DIR "/render-shots/weather_") + c.name + ".png"));
        EXPECT_GT(ps->particleCount(), 0);
        float brightest = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) brightest = std::max(brightest, f.At(x, y).b);
        // The background gradient reaches a blue of only 0.32, so 0.6 lies well above it.
        EXPECT_GT(brightest, 0.6f);
        if (std::string(c.name) == "lightning") {
            int white = 0;
            // The smaller of red and green must pass 0.9, so a strongly red or strongly green
            // pixel does not count as white.
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) white += glm::min(f.At(x, y).r, f.At(x, y).g) > 0.9f ? 1 : 0;
            EXPECT_GT(white, 30);  // a bright additive bolt
        }
        // Each pass registers the scene under the same name again, so the old scene and its
        // registration are removed first. The camera, light and system pointers are stale until
        // the next Load.
        SceneManager::Unload();
        SceneManager::ClearRegistry();
    }
}

}  // namespace
}  // namespace engine
