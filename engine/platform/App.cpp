#include "engine/platform/App.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/ScriptPlayer.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiRenderer.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

Options gOptions;

std::string FindAssets() {
    if (const char* env = std::getenv("TILTBALL_ASSETS")) return env;
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / ".." / "assets";
        SDL_free(base);
        std::error_code ec;
        if (fs::exists(p / "materials", ec)) return fs::weakly_canonical(p, ec).string();
    }
#ifdef TILT_ASSET_DIR
    return TILT_ASSET_DIR;
#else
    return "assets";
#endif
}

std::string DataDir(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (char* p = SDL_GetPrefPath("Tiltball", "Tiltball")) {
        std::string s = p;
        SDL_free(p);
        return s;
    }
    return ".";
}

void ApplyPrefOverrides(const Options& o) {
    for (const auto& p : o.prefs) {
        switch (p.type) {
            case PrefOverride::Type::Int: PlayerPrefs::SetInt(p.key, p.intValue); break;
            case PrefOverride::Type::Float: PlayerPrefs::SetFloat(p.key, p.floatValue); break;
            case PrefOverride::Type::String: PlayerPrefs::SetString(p.key, p.stringValue); break;
        }
    }
    PlayerPrefs::Commit();
}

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

// The app goes to the background (or the desktop window loses focus) and comes back.
void SetFocus(bool focused) {
    if (Application::isFocused == focused) return;
    Application::isFocused = focused;
    if (Application::onFocusChanged) Application::onFocusChanged(!focused);
    if (!focused) {
        PlayerPrefs::Commit();
        PlayerPrefs::Checkpoint();
        AudioDevice::Pause();
    } else {
        AudioDevice::Resume();
    }
}

class Platform {
public:
    Window* window = nullptr;
    std::vector<SDL_GameController*> pads;
    float pixelScaleX = 1.0f, pixelScaleY = 1.0f;
    bool fingerDown = false;
    SDL_FingerID primaryFinger = 0;

    void OpenPads() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
    }
    void OpenPad(int index) {
        if (!SDL_IsGameController(index)) return;
        SDL_GameController* pad = SDL_GameControllerOpen(index);
        if (!pad) return;
        if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) &&
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE) == 0) {
            Input::SetGyroscopePresent(true);
            Debug::Log(std::string("Gyroscope: ") + SDL_GameControllerName(pad));
        }
        pads.push_back(pad);
    }
    void ClosePads() {
        for (auto* p : pads) SDL_GameControllerClose(p);
        pads.clear();
    }
    glm::vec2 ToPixels(float x, float y) const { return {x * pixelScaleX, y * pixelScaleY}; }

    void Poll(bool& quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_APP_WILLENTERBACKGROUND: SetFocus(false); break;
                case SDL_APP_DIDENTERFOREGROUND: SetFocus(true); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SetFocus(false);
                    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SetFocus(true);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    KeyCode k;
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
                    if (!fingerDown) {
                        fingerDown = true;
                        primaryFinger = e.tfinger.fingerId;
                        Input::SetPointer(true, {e.tfinger.x * Screen::width, e.tfinger.y * Screen::height});
                    }
                    break;
                case SDL_FINGERMOTION:
                    if (fingerDown && e.tfinger.fingerId == primaryFinger)
                        Input::MovePointer({e.tfinger.x * Screen::width, e.tfinger.y * Screen::height});
                    break;
                case SDL_FINGERUP:
                    if (fingerDown && e.tfinger.fingerId == primaryFinger) {
                        fingerDown = false;
                        Input::SetPointer(false, {e.tfinger.x * Screen::width, e.tfinger.y * Screen::height});
                    }
                    break;
                case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
                case SDL_CONTROLLERSENSORUPDATE:
                    if (e.csensor.sensor == SDL_SENSOR_GYRO)
                        Input::SetGyroRate({e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]});
                    break;
                default: break;
            }
        }
    }
};

}  // namespace

const Options& AppOptions() { return gOptions; }

int RunApp(int argc, char** argv, const AppHooks& hooks) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    gOptions = parsed.options;
    const Options& opt = gOptions;
    if (opt.help) {
        std::printf("%s", HelpText().c_str());
        return 0;
    }
    if (opt.version) {
        std::printf("%s %s\n", hooks.name.c_str(), hooks.version.c_str());
        return 0;
    }
    std::vector<ScriptCommand> script;
    if (!opt.inputScript.empty()) {
        ScriptParseResult s = LoadInputScript(opt.inputScript);
        if (!s.ok) {
            std::fprintf(stderr, "%s\n", s.error.c_str());
            return 2;
        }
        script = std::move(s.commands);
    }
    if (!opt.logFile.empty() && !Debug::SetLogFile(opt.logFile)) {
        std::fprintf(stderr, "%s: cannot write the log file '%s'\n", hooks.name.c_str(), opt.logFile.c_str());
        return 2;
    }
    if (opt.seed) Rng::SetProcessSeed(*opt.seed);

    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    const bool headless = opt.headless || opt.noRender;
    Application::isHeadless = headless;
    if (!headless) SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);

    // Store.
    std::string dataDir = DataDir(opt);
    Application::dataPath = dataDir;
    PlayerPrefs::Open((fs::path(dataDir) / "tiltball.db").string());
    ApplyPrefOverrides(opt);

    Application::assetPath = FindAssets();
    Resources::SetRoot(Application::assetPath);
    Screen::width = opt.width;
    Screen::height = opt.height;

    // Window and renderer.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    if (!opt.noRender) {
        WindowOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.headless = opt.headless;
        std::string err;
        window = Window::Create(wo, &err);
        if (!window) {
            if (!opt.headless) {
                std::fprintf(stderr, "%s: cannot open a window (%s); to run without a display use --headless\n",
                             hooks.name.c_str(), err.c_str());
                PlayerPrefs::Close();
                SDL_Quit();
                return 1;
            }
            Debug::Log("Rendering is off: " + err);
        } else {
            renderer = std::make_unique<Renderer>();
            if (!renderer->Init()) renderer.reset();
            if (auto icon = Resources::LoadSprite("icon")) window->SetIcon(*icon);
        }
    }
    Platform platform;
    platform.window = window.get();
    if (!headless) platform.OpenPads();

    AudioDevice::Open();
    if (ScriptHasGyro(script)) Input::SetGyroscopePresent(true);
    ScriptPlayer player(std::move(script));

    if (hooks.setUp) hooks.setUp(opt);
    if (!hooks.firstScene.empty()) SceneManager::LoadNow(hooks.firstScene);
    PlayerPrefs::Commit();

    const bool fixedDt = opt.dt.has_value() || headless;
    const float dtValue = opt.dt ? static_cast<float>(*opt.dt) : 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    bool quit = false;
    bool screenSaverOff = false;
    for (long long frame = 0; !quit; ++frame) {
        if (opt.frames && frame >= *opt.frames) break;
        Input::BeginFrame();
        if (window && !headless) {
            platform.Poll(quit);
            glm::ivec2 ds = window->DrawableSize(), ws = window->Size();
            Screen::width = ds.x;
            Screen::height = ds.y;
            platform.pixelScaleX = ws.x > 0 ? static_cast<float>(ds.x) / ws.x : 1.0f;
            platform.pixelScaleY = ws.y > 0 ? static_cast<float>(ds.y) / ws.y : 1.0f;
        }
        if (!player.BeforeFrame(frame, SceneManager::Active())) quit = true;
        if (hooks.beforeFrame) hooks.beforeFrame();

        bool neverSleep = Screen::sleepTimeout == SleepTimeout::NeverSleep;
        if (!headless && neverSleep != screenSaverOff) {
            neverSleep ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
            screenSaverOff = neverSleep;
        }

        float dt = dtValue;
        auto now = std::chrono::steady_clock::now();
        if (!fixedDt) dt = frame == 0 ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
        last = now;

        const std::string hookShot = hooks.screenshot ? hooks.screenshot() : std::string();
        // Headless runs draw only the frames a screenshot is taken of.
        bool draw = renderer && (!headless || player.WantsScreenshot(frame) || !hookShot.empty());
        Engine::RunFrame(dt, [&](Scene& scene) {
            if (!draw) return;
            glm::ivec2 size = window->DrawableSize();
            SceneRenderer::Render(scene, *renderer, size.x, size.y, [&] { UiRenderer::Render(scene, *renderer, true); });
            UiRenderer::Render(scene, *renderer, false);
            renderer->EndFrame();
        });
        player.AfterFrame(frame, SceneManager::Active(), [&](const std::string& file) {
            if (!draw) return false;  // the player logs that nothing is being drawn
            if (!renderer->SavePng(file)) Debug::Log("Screenshot '" + file + "' could not be written");
            return true;
        });
        if (!hookShot.empty()) {
            if (!draw) Debug::Log("Screenshot '" + hookShot + "' not written: nothing is being drawn");
            else if (!renderer->SavePng(hookShot)) Debug::Log("Screenshot '" + hookShot + "' could not be written");
        }
        if (draw && !headless) window->Swap();
        PlayerPrefs::Commit();
        if (Application::QuitRequested()) quit = true;

        // Pace a real window to the target frame rate when the swap does not wait for us.
        if (!fixedDt && Application::targetFrameRate > 0) {
            auto budget = std::chrono::duration<double>(1.0 / Application::targetFrameRate);
            auto spent = std::chrono::steady_clock::now() - now;
            if (spent < budget * 0.9) std::this_thread::sleep_for(budget * 0.9 - spent);
        }
    }

    SceneManager::Unload();
    std::vector<std::string> dump = opt.dumpPrefs ? PlayerPrefs::DumpLines() : std::vector<std::string>{};
    PlayerPrefs::Close();
    for (const auto& line : dump) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    Resources::ClearCache();  // its textures, clips and materials go while GL and OpenAL still exist
    if (renderer) renderer->Shutdown();
    renderer.reset();
    window.reset();
    platform.ClosePads();
    AudioDevice::Close();
    SDL_Quit();
    return 0;
}

}  // namespace engine
