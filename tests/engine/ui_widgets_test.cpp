// Layout, pointer routing and toggle groups, as a player's taps meet them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// Gives each test a canvas and an event system on a 1080 by 1920 screen, where one canvas unit is
// two pixels. Tests add widgets to the loaded scene and drive the pointer or keys through whole
// engine frames, so a press passes through the same routing as in play.
class UiTest : public ::testing::Test {
protected:
    Scene* scene = nullptr;
    GameObject* canvas = nullptr;
    void SetUp() override {
        Screen::width = 1080;
        Screen::height = 1920;
        Input::Reset();
        SceneManager::Register("UI", [this](Scene& s) {
            s.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
            canvas = s.CreateGameObject("Canvas");
            canvas->AddComponent<Canvas>();
            canvas->AddComponent<RectTransform>();
        });
        scene = &SceneManager::LoadNow("UI");
        Engine::RunFrame(1.0f / 60);
    }
    void TearDown() override {
        SceneManager::Unload();
        SceneManager::ClearRegistry();
        // Screen size and insets are global, so they are put back for whichever test runs next in
        // the same process.
        Screen::width = 540;
        Screen::height = 960;
        Screen::safeAreaInsets = {};
    }
    // Anchors the widget to the middle of its parent, so pos is the offset of its centre from
    // there: on the 540 by 960 canvas, pos {50, 0} is centred at {320, 480}. Without a parent it
    // goes straight under the canvas, where a widget made later lies above the earlier ones.
    GameObject* Widget(const std::string& name, glm::vec2 pos, glm::vec2 size, GameObject* parent = nullptr) {
        auto* o = scene->CreateGameObject(name, parent ? parent : canvas);
        o->AddComponent<RectTransform>()->At({0.5f, 0.5f}, pos, size);
        o->AddComponent<Image>();
        return o;
    }
    // Presses in one frame and releases in the next at the same point, since a click needs both.
    // The point is in canvas units from the top-left corner, so {270, 480} is the middle of the
    // screen. The factor of two holds only for the fixture's own screen size without insets.
    void Tap(glm::vec2 canvasPoint) {
        glm::vec2 px = canvasPoint * 2.0f;  // 1080 wide screen, 540 wide canvas
        Input::BeginFrame();
        Input::SetPointer(true, px);
        Engine::RunFrame(1.0f / 60);
        Input::BeginFrame();
        Input::SetPointer(false, px);
        Engine::RunFrame(1.0f / 60);
    }
};

TEST_F(UiTest, CanvasScalesTheReferenceResolutionToTheScreen) {
    auto* o = Widget("w", {0, 0}, {100, 50});
    Rect r = o->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(r.w, 200);
    EXPECT_FLOAT_EQ(r.h, 100);
    // The centre is at 540 pixels and half of the 200 pixel width lies to its left.
    EXPECT_FLOAT_EQ(r.x, 540 - 100);
    auto* full = scene->CreateGameObject("full", canvas);
    full->AddComponent<RectTransform>()->Stretch(10);
    Rect f = full->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_FLOAT_EQ(f.x, 10);
    // A margin of 10 is taken from both sides: 540 - 2 * 10.
    EXPECT_FLOAT_EQ(f.w, 520);
}

// A first frame that shows one picture over the whole screen is drawn as that picture alone:
// only a picture that really hides everything under it counts.
TEST_F(UiTest, OnlyAnOpaquePictureOverTheWholeScreenLastCoversIt) {
    auto opaque = Texture::Solid({0.2f, 0.3f, 0.4f, 1}, 4, 4);
    auto seeThrough = Texture::Solid({0.2f, 0.3f, 0.4f, 1}, 4, 4);
    // With four bytes to a texel, index 7 is the alpha of the second one. A single texel of the
    // sixteen that is not fully opaque is enough to refuse the picture.
    seeThrough->pixels[7] = 200;
    struct Case {
        const char* name;
        // Applied to a fresh cover that would pass, so each case shows the effect of one change
        // alone.
        std::function<void(GameObject& cover)> change;
        bool covers;
    } cases[] = {
        {"opaque picture over the screen", [](GameObject&) {}, true},
        {"plain colour over the screen", [](GameObject& o) { o.GetComponent<Image>()->sprite = nullptr; }, true},
        {"a see-through texel", [&](GameObject& o) { o.GetComponent<Image>()->sprite = seeThrough; }, false},
        {"faded", [](GameObject& o) { o.GetComponent<Image>()->color.a = 0.99f; }, false},
        {"turned", [](GameObject& o) { o.GetComponent<Image>()->rotation = 2.0f; }, false},
        {"round corners", [](GameObject& o) { o.GetComponent<Image>()->cornerRadius = 8.0f; }, false},
        {"short of the bottom", [](GameObject& o) { o.GetComponent<RectTransform>()->position = {0, 1}; }, false},
        {"something drawn over it", [&](GameObject&) { Widget("above", {0, 0}, {10, 10}); }, false},
        {"switched off", [](GameObject& o) { o.SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the cover and therefore drawn under it; having something beneath must not
        // matter.
        Widget("below", {0, 0}, {100, 100});
        auto* cover = scene->CreateGameObject("cover", canvas);
        cover->AddComponent<RectTransform>()->Stretch();
        cover->AddComponent<Image>()->sprite = opaque;
        c.change(*cover);
        const Image* found = UiRenderer::ScreenCover(*scene, Screen::width, Screen::height);
        EXPECT_EQ(found != nullptr, c.covers);
        if (found) {
            EXPECT_EQ(found->gameObject(), cover);
        }
        // Names a case did not create are simply not found. The frame after the loop lets the
        // destruction take effect, so the next case does not meet these widgets.
        for (const char* name : {"below", "cover", "above"})
            if (GameObject* o = scene->Find(name)) scene->Destroy(o);
        Engine::RunFrame(1.0f / 60);
    }
}

// The reference resolution fits inside the safe area; a safe-area panel at any depth takes the
// safe area's rectangle, while a stretched background still covers the screen.
TEST_F(UiTest, SafeAreaPanelsFitTheInsetsAtAnyDepth) {
    Screen::safeAreaInsets = {0, 141, 0, 102};  // 1080x1920: the safe area is 1080x1677
    // Height is the tighter fit: 1080 / 540 would allow a scale of 2, but 1677 / 960 is about
    // 1.747, and the smaller one keeps the whole reference resolution inside the safe area.
    const float scale = 1677.0f / 960.0f;
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->ScaleFactor(), scale);
    auto* back = scene->CreateGameObject("back", canvas);
    back->AddComponent<RectTransform>()->Stretch();
    auto* dim = scene->CreateGameObject("dim", back);
    dim->AddComponent<RectTransform>()->Stretch();
    // Sits two stretched panels below the canvas, both covering the full screen, so its rectangle
    // cannot simply come from its parent's.
    auto* safe = scene->CreateGameObject("safe", dim);
    safe->AddComponent<RectTransform>()->Stretch();
    safe->AddComponent<SafeArea>();
    auto* corner = Widget("corner", {0, 0}, {100, 50}, safe);
    // The position is that of the widget's centre, so half its size, {50, 25}, brings its corner
    // to the parent's corner.
    corner->GetComponent<RectTransform>()->At({0, 0}, {50, 25}, {100, 50});  // flush with the top-left

    const Rect b = back->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(b.y, 0, 0.01);
    EXPECT_NEAR(b.h, 1920, 0.01);
    const Rect sr = safe->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(sr.y, 141, 0.01);
    EXPECT_NEAR(sr.h, 1677, 0.01);
    const Rect c = corner->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(c.y, 141, 0.01);
    EXPECT_NEAR(c.h, 50 * scale, 0.01);

    // A rotation or resize refits at once: nothing is kept from the old size.
    Screen::width = 1920;
    Screen::height = 1080;
    Screen::safeAreaInsets = {141, 0, 102, 0};
    // Read with no frame run since the change, so the rectangle has to be worked out from the
    // current screen values on demand.
    EXPECT_NEAR(safe->GetComponent<RectTransform>()->ScreenRect().x, 141, 0.01);
    EXPECT_NEAR(corner->GetComponent<RectTransform>()->ScreenRect().x, 141, 0.01);
}

TEST_F(UiTest, InsetsThatLeaveNoRoomOrAreNotNumbersAreIgnored) {
    // Insets are listed as left, top, right, bottom; the wanted rectangle is x, y, width, height
    // in pixels.
    struct Case { ScreenInsets in; Rect want; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Insets that use up the screen are dropped together: 1000 + 920 is the full height of 1920,
    // so the whole screen comes back. Unusable single values count as zero while the others still
    // apply: with {-30, 100, nan, 50} the top stays at 100 and the height is 1920 - 100 - 50 =
    // 1770.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 1080, 1920}},
        {{600, 0, 600, 0}, {0, 0, 1080, 1920}},      // wider than the screen
        {{0, 1000, 0, 920}, {0, 0, 1080, 1920}},     // nothing left between them
        {{-30, 100, nan, 50}, {0, 100, 1080, 1770}}, // a negative or unreadable inset is none
        {{0, inf, 0, 0}, {0, 0, 1080, 1920}},
    };
    for (const Case& c : cases) {
        Screen::safeAreaInsets = c.in;
        const Rect r = Canvas::ScreenSafeArea();
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.w, c.want.w);
        EXPECT_FLOAT_EQ(r.h, c.want.h);
        // A zero or negative scale would collapse or flip every widget, so it is checked for the
        // refused insets too.
        EXPECT_GT(canvas->GetComponent<Canvas>()->ScaleFactor(), 0.0f);
    }
}

// The lower button spans x from 170 to 370 and the upper one from 220 to 420. A tap at 350 is
// inside both and one at 180 only inside the lower.
TEST_F(UiTest, TapClicksTheTopmostButtonOnly) {
    int below = 0, above = 0;
    auto* b1 = Widget("below", {0, 0}, {200, 200});
    b1->AddComponent<Button>()->AddListener([&] { ++below; });
    auto* b2 = Widget("above", {50, 0}, {200, 200});
    b2->AddComponent<Button>()->AddListener([&] { ++above; });
    Tap({270 + 80, 480});  // inside both: the later one is on top
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    Tap({270 - 90, 480});  // only the lower one
    EXPECT_EQ(below, 1);
    b2->SetActive(false);  // a hidden widget takes no taps
    Tap({270 + 80, 480});
    EXPECT_EQ(below, 2);
    // With the upper button hidden and this one not interactable, the same tap reaches no
    // listener, so the count stays at 2.
    b1->GetComponent<Button>()->interactable = false;
    Tap({270 + 80, 480});
    EXPECT_EQ(below, 2);
}

TEST_F(UiTest, ReleasingOutsideTheButtonDoesNotClick) {
    int clicks = 0;
    Widget("b", {0, 0}, {100, 100})->AddComponent<Button>()->AddListener([&] { ++clicks; });
    // Written out instead of using Tap, which releases where it pressed. These points are screen
    // pixels: {540, 960} is the button's centre and {10, 10} is far outside it.
    Input::BeginFrame();
    Input::SetPointer(true, {540, 960});
    Engine::RunFrame(1.0f / 60);
    Input::BeginFrame();
    Input::SetPointer(false, {10, 10});
    Engine::RunFrame(1.0f / 60);
    EXPECT_EQ(clicks, 0);
}

// Opens its panel in its Update when told to, as the game opens a panel when the ball falls.
class PanelOpener : public Component {
public:
    GameObject* panel = nullptr;
    // A one-time request: Update clears it whether or not there was a panel to open.
    bool open = false;
    void Update() override {
        if (open && panel) panel->SetActive(true);
        open = false;
    }
};

TEST_F(UiTest, APanelOpenedInTheFrameOfAPressTakesNoPartOfIt) {
    // The opener comes first in the scene, so its Update may well run before the event system's.
    PanelOpener* opener = nullptr;
    GameObject* panel = nullptr;
    int clicks = 0;
    // Replaces the fixture's scene for this test and points canvas at the new one. The builder
    // captures locals by reference, which works because LoadNow runs it while they are still
    // alive.
    SceneManager::Register("Opened", [&](Scene& s) {
        opener = s.CreateGameObject("Opener")->AddComponent<PanelOpener>();
        s.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
        canvas = s.CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        panel = s.CreateGameObject("Panel", canvas);
        panel->AddComponent<RectTransform>()->At({0.5f, 0.5f}, {0, 0}, {200, 200});
        panel->AddComponent<Image>();
        panel->AddComponent<Button>()->AddListener([&] { ++clicks; });
        // Hidden only after its parts are attached, so the panel is complete and just needs
        // switching on.
        panel->SetActive(false);
        opener->panel = panel;
    });
    scene = &SceneManager::LoadNow("Opened");
    Engine::RunFrame(1.0f / 60);
    // The opener acts in the press frame of the next Tap, and the release frame then finds the
    // panel under the finger. That release must not count as a click, because the press did not
    // begin on the panel.
    opener->open = true;
    Tap({270, 480});  // the finger went down on the game; the panel came up under it
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(clicks, 0);
    Tap({270, 480});  // a tap on the panel now on screen
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ToggleGroupSwitchesOneOffBeforeTheOtherReportsOn) {
    auto* g = scene->CreateGameObject("group", canvas)->AddComponent<ToggleGroup>();
    std::vector<std::string> heard;
    // The link is made both ways, the toggle naming its group and the group listing the toggle.
    // The listener comes after the starting state is set, so heard records only what taps cause.
    // It copies name, which ends with this call, but refers to heard, which outlives the taps.
    auto make = [&](const std::string& name, glm::vec2 pos, bool on) {
        auto* o = Widget(name, pos, {100, 100});
        auto* t = o->AddComponent<Toggle>();
        t->group = g;
        g->toggles.push_back(t);
        t->SetIsOn(on, false);
        t->AddListener([&heard, name](bool v) { heard.push_back(name + (v ? "=on" : "=off")); });
        return t;
    };
    Toggle* a = make("A", {-150, 0}, true);
    Toggle* b = make("B", {150, 0}, false);
    Tap({270 + 150, 480});
    // The order matters: a listener that hears a toggle go on can rely on the previous choice
    // being off already.
    EXPECT_EQ(heard, (std::vector<std::string>{"A=off", "B=on"}));
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    heard.clear();
    Tap({270 + 150, 480});  // tapping the chosen one keeps it chosen
    EXPECT_TRUE(b->isOn());
    EXPECT_TRUE(heard.empty());
}

TEST_F(UiTest, SliderClampsAndFillsTheBar) {
    auto* o = Widget("bar", {0, 0}, {300, 20});
    auto* fill = Widget("fill", {0, 0}, {300, 20}, o)->GetComponent<Image>();
    auto* s = o->AddComponent<Slider>();
    s->fillImage = fill;
    // Values outside 0 to 1 are pulled to the nearer end, and NaN, which no comparison could
    // place, becomes 0.
    struct { float in, value; } cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {NAN, 0.0f}};
    for (auto c : cases) {
        s->SetValue(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.value);
        // The bar follows inside SetValue itself, as no frame runs between the call and this
        // check.
        EXPECT_FLOAT_EQ(fill->fillAmount, c.value);
    }
}

}  // namespace

namespace {
// Focus follows the order a, off, b, passing over the button that is not interactable. From no
// focus the first Tab reaches a, the second b, and the third returns to a; both Return and Space
// press the focused button.
TEST_F(UiTest, TabMovesKeyboardFocusAndReturnPresses) {
    int a = 0, b = 0;
    Widget("a", {-150, 0}, {100, 100})->AddComponent<Button>()->AddListener([&] { ++a; });
    auto* off = Widget("off", {0, 0}, {100, 100})->AddComponent<Button>();
    off->interactable = false;  // skipped
    Widget("b", {150, 0}, {100, 100})->AddComponent<Button>()->AddListener([&] { ++b; });
    // Holds the key for one frame and lets it go in the next, so pressing the same key again
    // counts as a new press.
    auto press = [](KeyCode k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        Engine::RunFrame(1.0f / 60);
        Input::BeginFrame();
        Input::SetKey(k, false);
        Engine::RunFrame(1.0f / 60);
    };
    press(KeyCode::Tab);
    press(KeyCode::Return);
    EXPECT_EQ(a, 1);
    press(KeyCode::Tab);
    press(KeyCode::Space);
    EXPECT_EQ(b, 1);
    press(KeyCode::Tab);  // wraps round
    press(KeyCode::Return);
    EXPECT_EQ(a, 2);
}
}  // namespace
