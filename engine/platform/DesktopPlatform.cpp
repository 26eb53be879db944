// The desktop (and native phone) side of the frame loop, on SDL: window events, keys, mouse,
// touch, motion-sensing gamepads, and the loop itself, paced to the target frame rate.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"

namespace engine::platform {
namespace fs = std::filesystem;
namespace {

// Feeds SDL's events into the engine's input, screen size and focus handling, and runs the frame
// loop around them. Mouse positions arrive in window units and finger positions as fractions of
// the window; both become drawable pixels, using sizes refreshed after each round of events. Init
// has to come before pads are opened or events polled, and Close ends SDL. Opened pads are kept in
// this list until then, because a pad sends its motion data only while it is open.
std::vector<SDL_GameController*> gPads;
// Drawable pixels per window unit, 1 until the first poll with a window. On a high-density screen
// a 540-wide window with 1080 pixels gives 2.
float gPixelScaleX = 1.0f, gPixelScaleY = 1.0f;
bool gFingerDown = false;
// Meaningful only while gFingerDown is true.
SDL_FingerID gPrimaryFinger = 0;

// k is left untouched when the key has no mapping, so callers must check the result first. The
// system back key acts as Escape.
bool KeyFor(SDL_Keycode sym, KeyCode& k) {
    switch (sym) {
        case SDLK_LEFT: k = KeyCode::LeftArrow; return true;
        case SDLK_RIGHT: k = KeyCode::RightArrow; return true;
        case SDLK_UP: k = KeyCode::UpArrow; return true;
        case SDLK_DOWN: k = KeyCode::DownArrow; return true;
        case SDLK_ESCAPE: case SDLK_AC_BACK: k = KeyCode::Escape; return true;
        case SDLK_SPACE: k = KeyCode::Space; return true;
        case SDLK_RETURN: case SDLK_KP_ENTER: k = KeyCode::Return; return true;
        case SDLK_TAB: k = KeyCode::Tab; return true;
        default: return false;
    }
}

// Takes SDL's device index, not the instance id that later events of an open pad carry.
void OpenPad(int index) {
    if (!SDL_IsGameController(index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    // The gyroscope is announced only once its sensor is really switched on, where 0 means
    // success. A pad without one is still kept open.
    if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) &&
        SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE) == 0) {
        Input::SetGyroscopePresent(true);
        Debug::Log(std::string("Gyroscope: ") + SDL_GameControllerName(pad));
    }
    gPads.push_back(pad);
}

glm::vec2 ToPixels(float x, float y) { return {x * gPixelScaleX, y * gPixelScaleY}; }
// SDL gives finger positions from 0 to 1, so x 0.5 on a screen 540 wide is pixel 270.
glm::vec2 FingerPixels(const SDL_TouchFingerEvent& f) { return {f.x * Screen::width, f.y * Screen::height}; }

// Reduces touch to a single pointer that follows the first finger down. Others are ignored while
// it is held, and one still resting when it lifts does not take over: a new touch is needed.
void OnFinger(const SDL_Event& e) {
    const SDL_TouchFingerEvent& f = e.tfinger;
    if (e.type == SDL_FINGERDOWN) {
        if (gFingerDown) return;
        gFingerDown = true;
        gPrimaryFinger = f.fingerId;
        Input::SetPointer(true, FingerPixels(f));
        return;
    }
    if (!gFingerDown || f.fingerId != gPrimaryFinger) return;
    if (e.type == SDL_FINGERMOTION) {
        Input::MovePointer(FingerPixels(f));
    } else {
        gFingerDown = false;
        Input::SetPointer(false, FingerPixels(f));
    }
}

void OnEvent(const SDL_Event& e, bool& quit) {
    switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_APP_WILLENTERBACKGROUND: AppSetFocus(false); break;
        case SDL_APP_DIDENTERFOREGROUND: AppSetFocus(true); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) AppSetFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) AppSetFocus(true);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode k;
            // Holding a key makes SDL repeat the key-down event; skipping repeats leaves one press
            // and one release.
            if (!e.key.repeat && KeyFor(e.key.keysym.sym, k)) Input::SetKey(k, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                Input::SetPointer(e.type == SDL_MOUSEBUTTONDOWN, ToPixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION: Input::MovePointer(ToPixels(e.motion.x, e.motion.y)); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: OnFinger(e); break;
        // For this event, which is a device index, as OpenPad expects.
        case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
        case SDL_CONTROLLERSENSORUPDATE:
            // Pads may report other sensors through the same event. The gyroscope's three values
            // are rates in radians per second.
            if (e.csensor.sensor == SDL_SENSOR_GYRO)
                Input::SetGyroRate({e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]});
            break;
        default: break;
    }
}

}  // namespace

void Init() {
    // Without these two hints SDL may also report a touch as a mouse event and the reverse, and
    // one tap would reach the pointer twice. Hints are set before SDL_Init so that they hold from
    // the start.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

// Tries the environment variable, then the assets folder beside the executable's own folder, then
// the path set at build time or the working directory.
std::string AssetRoot() {
    if (const char* env = std::getenv("TILTBALL_ASSETS")) return env;
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / ".." / "assets";
        SDL_free(base);
        std::error_code ec;
        // The materials folder is the sign that this is the real asset folder. The error_code
        // forms report failure without throwing.
        if (fs::exists(p / "materials", ec)) return fs::weakly_canonical(p, ec).string();
    }
#ifdef TILT_ASSET_DIR
    return TILT_ASSET_DIR;
#else
    return "assets";
#endif
}

std::string DefaultDataDir() {
    // SDL allocates this string, so it is copied before being freed. When no such path is
    // available the working directory is used.
    if (char* p = SDL_GetPrefPath("Tiltball", "Tiltball")) {
        std::string s = p;
        SDL_free(p);
        return s;
    }
    return ".";
}

void Open(Window*) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void PollEvents(Window* window, bool& quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) OnEvent(e, quit);
    // Without a window the events are still drained, but the screen size stays as it was.
    if (!window) return;
    // Read again on every poll, so a resize or a move to a screen of other density takes effect. A
    // window side of 0 falls back to a scale of 1 instead of dividing by it.
    glm::ivec2 ds = window->DrawableSize(), ws = window->Size();
    Screen::width = ds.x;
    Screen::height = ds.y;
    gPixelScaleX = ws.x > 0 ? static_cast<float>(ds.x) / ws.x : 1.0f;
    gPixelScaleY = ws.y > 0 ? static_cast<float>(ds.y) / ws.y : 1.0f;
}

void ScreenshotSaved(const std::string&) {}

void SetScreenSaver(bool enabled) { enabled ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver(); }

void Close() {
    // Pads must be closed before SDL_Quit ends the subsystem they belong to.
    for (auto* p : gPads) SDL_GameControllerClose(p);
    gPads.clear();
    SDL_Quit();
}

}  // namespace engine::platform

namespace engine {

int RunApp(int argc, char** argv, const AppHooks& hooks) {
    // A status here means the program ended before any frame, so neither the loop nor StopApp
    // runs.
    if (auto status = StartApp(argc, argv, hooks)) return *status;
    const Options& opt = AppOptions();
    // --dt clock plays at the clock's pace without a window too.
    const bool paced = (!opt.dt && !opt.headless && !opt.noRender) || opt.clockDt;
    while (AppFrame()) {
        // Pace a real window to the target frame rate when the swap does not wait for us.
        if (!paced || Application::targetFrameRate <= 0) continue;
        auto budget = std::chrono::duration<double>(1.0 / Application::targetFrameRate);
        auto spent = std::chrono::steady_clock::now() - AppFrameStart();
        // Sleeps only up to 90% of the frame time, leaving room for a sleep that overruns. At 60
        // frames a second the budget is about 16.7 ms, so a frame that took 5 ms sleeps about 10
        // ms; one past 15 ms does not sleep.
        if (spent < budget * 0.9) std::this_thread::sleep_for(budget * 0.9 - spent);
    }
    return StopApp();
}

}  // namespace engine
