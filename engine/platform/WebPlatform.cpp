// The browser side of the frame loop: the page's animation frames run one frame each; keys,
// mouse and touch come from the page's events, queued and fed to the input layer at the start
// of the next frame as SDL's queue is on desktop. The store's folder is kept in IndexedDB (loaded
// by WebLibrary.js before main runs, written back after frames that committed and when hidden).
//
// Entry points for the page (WebLibrary.js and page scripts call them):
//   tilt_web_gyro(x, y, z)      gyroscope rotation rate in rad/s about the device's axes; the
//                               first call makes a gyroscope present
//   tilt_web_visibility(hidden) the page was hidden (1) or shown again (0); also called by
//                               WebLibrary.js when the page is put away or comes back
//   tilt_web_print_state(), tilt_web_print_layout()  the script's "state" and "layout" lines now
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ReplaySession.h"
#include "engine/platform/ScriptPlayer.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/LeaderboardStore.h"

extern "C" {
// WebLibrary.js
void tilt_store_changed();
void tilt_store_sync_now();
void tilt_screenshot_saved(const char* path);
void tilt_exit(int status);
void tilt_fit_canvas();
void tilt_first_frame();
void tilt_web_replay_glue();
// Below, for the page.
void tilt_web_gyro(float x, float y, float z);
void tilt_web_visibility(int hidden);
const char* tilt_web_last_replay();
}

extern "C" {
// PhoneLibrary.js
void tilt_wake_lock(int wanted);
void tilt_safe_area_insets(float* leftTopRightBottom);
void tilt_audio_suspend(int suspend);
// For the page.
void tilt_web_print_state();
void tilt_web_print_layout();
}

namespace engine::platform {
namespace {

constexpr const char* kCanvas = "#canvas";

struct WebEvent {
    enum class Type { Key, Pointer, Move, Gyro } type;
    KeyCode key = KeyCode::Count;
    bool down = false;
    float x = 0, y = 0, z = 0;  // CSS pixels of the canvas for the pointer, rad/s for the gyro
};
std::vector<WebEvent> gEvents;
// Set once the game has ended: nothing the page does reaches it any more (a page being left or
// reloaded after the quit still hides itself, and that must not run into the stopped game).
bool gStopped = false;
bool gFingerDown = false;
long gPrimaryFinger = 0;
bool gScreenSaverOff = false;   // the game asked for a screen that never sleeps
int gWakeLock = -1;             // what the page was last told (-1: nothing yet)

// The screen stays on while a game runs unpaused on a page the player sees.
void FollowWakeLock() {
    const int wanted = gScreenSaverOff && Time::timeScale > 0.0f && Application::isFocused ? 1 : 0;
    if (wanted == gWakeLock) return;
    gWakeLock = wanted;
    tilt_wake_lock(wanted);
}

bool KeyFor(const char* key, KeyCode& k) {
    struct Name { const char* name; KeyCode code; };
    static const Name names[] = {
        {"ArrowLeft", KeyCode::LeftArrow}, {"ArrowRight", KeyCode::RightArrow}, {"ArrowUp", KeyCode::UpArrow},
        {"ArrowDown", KeyCode::DownArrow}, {"Escape", KeyCode::Escape},         {" ", KeyCode::Space},
        {"Enter", KeyCode::Return},        {"Tab", KeyCode::Tab},
    };
    for (const Name& n : names) {
        if (std::strcmp(key, n.name) == 0) {
            k = n.code;
            return true;
        }
    }
    return false;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    KeyCode k;
    if (!KeyFor(e->key, k)) return EM_FALSE;
    if (!e->repeat) gEvents.push_back({WebEvent::Type::Key, k, type == EMSCRIPTEN_EVENT_KEYDOWN});
    return EM_TRUE;  // the page must not scroll or move focus with the game's keys
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    const float x = static_cast<float>(e->targetX), y = static_cast<float>(e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        gEvents.push_back({WebEvent::Type::Move, KeyCode::Count, false, x, y});
    } else if (e->button == 0) {
        gEvents.push_back({WebEvent::Type::Pointer, KeyCode::Count, type == EMSCRIPTEN_EVENT_MOUSEDOWN, x, y});
    }
    return EM_TRUE;
}

// The first finger down is the pointer until it lifts, as on desktop.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const float x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (gFingerDown) continue;
            gFingerDown = true;
            gPrimaryFinger = t.identifier;
            gEvents.push_back({WebEvent::Type::Pointer, KeyCode::Count, true, x, y});
        } else if (gFingerDown && t.identifier == gPrimaryFinger) {
            const bool moved = type == EMSCRIPTEN_EVENT_TOUCHMOVE;
            if (!moved) gFingerDown = false;
            gEvents.push_back({moved ? WebEvent::Type::Move : WebEvent::Type::Pointer, KeyCode::Count, false, x, y});
        }
    }
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    tilt_web_visibility(e->hidden);
    return EM_FALSE;
}

void Feed(const WebEvent& e, glm::vec2 scale) {
    const glm::vec2 pixels{e.x * scale.x, e.y * scale.y};
    switch (e.type) {
        case WebEvent::Type::Key: Input::SetKey(e.key, e.down); break;
        case WebEvent::Type::Pointer: Input::SetPointer(e.down, pixels); break;
        case WebEvent::Type::Move: Input::MovePointer(pixels); break;
        case WebEvent::Type::Gyro:
            Input::SetGyroscopePresent(true);
            Input::SetGyroRate({e.x, e.y, e.z});
            break;
    }
}

}  // namespace

void Init() {}

std::string AssetRoot() { return "/assets"; }

std::string DefaultDataDir() { return "/data"; }

void Open(Window*) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, OnMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void PollEvents(Window* window, bool&) {
    tilt_fit_canvas();
    glm::ivec2 ds = window->DrawableSize(), css = window->Size();
    Screen::width = ds.x;
    Screen::height = ds.y;
    const glm::vec2 scale{css.x > 0 ? static_cast<float>(ds.x) / css.x : 1.0f,
                          css.y > 0 ? static_cast<float>(ds.y) / css.y : 1.0f};
    // The page's safe-area insets over the canvas (CSS pixels), unless --safe-area set test ones.
    if (!AppOptions().safeArea) {
        float in[4] = {0, 0, 0, 0};
        tilt_safe_area_insets(in);
        Screen::safeAreaInsets = {in[0] * scale.x, in[1] * scale.y, in[2] * scale.x, in[3] * scale.y};
    }
    std::vector<WebEvent> events;
    events.swap(gEvents);
    for (const WebEvent& e : events) Feed(e, scale);
    FollowWakeLock();
}

void ScreenshotSaved(const std::string& file) { tilt_screenshot_saved(file.c_str()); }

// A page has no screen-saver switch: a screen wake lock, held while a game runs (FollowWakeLock).
void SetScreenSaver(bool enabled) { gScreenSaverOff = !enabled; }

void Close() {
    emscripten_html5_remove_all_event_listeners();
    gEvents.clear();
}

}  // namespace engine::platform

extern "C" {

EMSCRIPTEN_KEEPALIVE void tilt_web_gyro(float x, float y, float z) {
    if (engine::platform::gStopped) return;
    engine::platform::gEvents.push_back({engine::platform::WebEvent::Type::Gyro, engine::KeyCode::Count, false, x, y, z});
}

EMSCRIPTEN_KEEPALIVE void tilt_web_visibility(int hidden) {
    if (engine::platform::gStopped) return;
    engine::AppSetFocus(hidden == 0);
    tilt_audio_suspend(hidden);
    if (hidden) {
        // No frame may come while hidden: what the pause changed is saved now, then the store
        // goes to IndexedDB (unless the page is being put away, see WebLibrary.js).
        engine::PlayerPrefs::Flush();
        tilt_store_sync_now();
    }
    engine::platform::FollowWakeLock();  // let go of the screen at once, not at the next frame
}

// The last finished game's replay as base64 (empty when none was finished): the page hands it
// out as a file.
EMSCRIPTEN_KEEPALIVE const char* tilt_web_last_replay() {
    static std::string text;
    text = engine::replay::ToBase64(engine::replay::LastFinished());
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void tilt_web_print_state() {
    for (const auto& line : engine::ScriptPlayer::StateLines(engine::SceneManager::Active()))
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

EMSCRIPTEN_KEEPALIVE void tilt_web_print_layout() {
    if (engine::Scene* scene = engine::SceneManager::Active())
        for (const auto& line : engine::ScriptPlayer::LayoutLines(*scene)) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // extern "C"
namespace engine {
namespace {

// The game has ended with STATUS: the page's events are let go, then the page is told.
void Finish(int status) {
    platform::gStopped = true;
    emscripten_html5_remove_all_event_listeners();
    tilt_exit(status);
}

void WebFrame() {
    static bool first = true;
    const bool more = AppFrame();
    if (first) {
        first = false;
        tilt_first_frame();
    }
    if (more) return;
    emscripten_cancel_main_loop();
    Finish(StopApp());  // writes the store back, then prints "[exit] STATUS"
}

}  // namespace

int RunApp(int argc, char** argv, const AppHooks& hooks) {
    tilt_web_replay_glue();  // Module.tiltballLastReplay for the page
    PlayerPrefs::SetCommitListener([] { tilt_store_changed(); });
    LeaderboardStore::SetCommitListener([] { tilt_store_changed(); });
    if (auto status = StartApp(argc, argv, hooks)) {
        Finish(*status);
        return *status;
    }
    // A replay checked with nothing to draw (node web/replay.js) runs as fast as it goes: no
    // page waits on it.
    const Options& opt = AppOptions();
    if (!opt.replayFile.empty() && opt.noRender) {
        while (AppFrame()) {
        }
        Finish(StopApp());
        return 0;
    }
    // The browser's animation frames pace the loop; main does not return past this point.
    emscripten_set_main_loop(WebFrame, 0, true);
    return 0;
}

}  // namespace engine
