#include "engine/platform/App.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ReplaySession.h"
#include "engine/platform/ScriptPlayer.h"
#include "engine/platform/StartupTimes.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/replay/BuildId.h"
#include "engine/replay/ReplayFile.h"
#include "engine/services/GameServices.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

Options gOptions;

// Everything that lives from StartApp to StopApp.
struct AppState {
    AppHooks hooks;
    bool headless = false;
    bool fixedDt = false;
    float dtValue = 1.0f / 60.0f;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<ScriptPlayer> player;
    long long frame = 0;
    bool drawnOnce = false;     // a frame has been drawn
    bool hiddenUndrawn = false;  // the first frame showed only its cover: the rest still to draw
    bool quit = false;
    bool screenSaverOff = false;
    bool safeAreaIgnored = false;  // the insets leave no room on the screen
    bool checking = false;         // --replay: the run plays a replay back and ends with it
    Clock::time_point last;
    Clock::time_point frameStart;
};
std::unique_ptr<AppState> gApp;

void ApplyPrefOverrides(const Options& o) {
    for (const auto& p : o.prefs) {
        switch (p.type) {
            case PrefOverride::Type::Int: PlayerPrefs::SetInt(p.key, p.intValue); break;
            case PrefOverride::Type::Float: PlayerPrefs::SetFloat(p.key, p.floatValue); break;
            case PrefOverride::Type::String: PlayerPrefs::SetString(p.key, p.stringValue); break;
        }
    }
    PlayerPrefs::Save();
    PlayerPrefs::Commit();
}

// The command line and the input script; the exit status when the program ends here.
std::optional<int> ReadCommandLine(int argc, char** argv, const AppHooks& hooks, std::vector<ScriptCommand>& script) {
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
    return std::nullopt;
}

// The window and its renderer; false when a window was asked for and cannot be had.
bool OpenWindow(AppState& app, const Options& opt) {
    if (opt.noRender) return true;
    WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    wo.headless = opt.headless;
    // A single-sampled window: the renderer multisamples the meshes' rectangle itself, so four
    // samples a pixel are cleared, shaded and resolved only where the board and the ball are.
    wo.msaaSamples = 0;
    std::string err;
    app.window = Window::Create(wo, &err);
    if (!app.window) {
        if (!opt.headless) {
            std::fprintf(stderr, "%s: cannot open a window (%s); to run without a display use --headless\n",
                         app.hooks.name.c_str(), err.c_str());
            return false;
        }
        Debug::Log("Rendering is off: " + err);
        return true;
    }
    app.renderer = std::make_unique<Renderer>();
    if (!app.renderer->Init()) app.renderer.reset();
    else app.renderer->SetOverdraw(opt.overdraw);
    Application::isDrawing = app.renderer != nullptr;
    if (auto icon = Resources::LoadSprite("icon")) app.window->SetIcon(*icon);
    return true;
}

void SaveScreenshot(Renderer& renderer, const std::string& file) {
    // A screenshot that cannot be written is logged once, by the renderer, with its reason.
    if (!renderer.SavePng(file)) return;
    platform::ScreenshotSaved(file);
    if (renderer.overdraw()) {
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.2f", renderer.stats().meanFragments);
        Debug::Log("Overdraw of '" + file + "': " + mean + " fragments per pixel");
    }
}

void DrawWhole(AppState& app, Scene& scene) {
    glm::ivec2 size = app.window->DrawableSize();
    Renderer& r = *app.renderer;
    SceneRenderer::Render(scene, r, size.x, size.y, [&] { UiRenderer::Render(scene, r, true); });
    UiRenderer::Render(scene, r, false);
    r.EndFrame();
}

// The first frame drawn often shows a single picture over the whole screen (the curtain the
// first scene opens behind). Then it draws that picture alone, to be on screen sooner, and the
// hidden rest is drawn at the start of the next frame (DrawHiddenRest), unseen, so its pictures
// and programs are ready before the curtain moves. Not in the same frame: a browser shows a
// frame only once the frame's whole callback has returned.
void DrawFrame(AppState& app, bool draw, float dt) {
    Engine::RunFrame(dt, [&](Scene& scene) {
        if (!draw) return;
        const bool first = !app.drawnOnce;
        app.drawnOnce = true;
        glm::ivec2 size = app.window->DrawableSize();
        if (first && !app.renderer->overdraw())
            if (const Image* cover = UiRenderer::ScreenCover(scene, size.x, size.y)) {
                app.renderer->DrawCoverFrame(size.x, size.y, cover->sprite.get(), cover->color);
                app.hiddenUndrawn = true;
                return;
            }
        DrawWhole(app, scene);
    });
}

void DrawHiddenRest(AppState& app) {
    if (!app.hiddenUndrawn) return;
    app.hiddenUndrawn = false;
    if (Scene* scene = SceneManager::Active()) DrawWhole(app, *scene);
}

// Says once, each time it starts, that the safe-area insets leave no room on the screen.
void CheckSafeArea(AppState& app) {
    const ScreenInsets& in = Screen::safeAreaInsets;
    const Rect safe = Canvas::ScreenSafeArea();
    const bool ignored = in != ScreenInsets{} && safe.x == 0 && safe.y == 0 &&
                         safe.w == static_cast<float>(Screen::width) && safe.h == static_cast<float>(Screen::height);
    if (ignored && !app.safeAreaIgnored) {
        char line[160];
        std::snprintf(line, sizeof line, "Safe area: the insets %g,%g,%g,%g leave no room on a %dx%d screen; the whole screen is used",
                      in.left, in.top, in.right, in.bottom, Screen::width, Screen::height);
        Debug::Log(line);
    }
    app.safeAreaIgnored = ignored;
}

}  // namespace

const Options& AppOptions() { return gOptions; }

void AppSetFocus(bool focused) {
    // While a replay plays, the game hears only the recorded focus changes.
    if (replay::LiveFocus(focused)) {
        if (Application::isFocused == focused) return;
        Application::isFocused = focused;
        replay::NoteFocus(focused);
        if (Application::onFocusChanged) Application::onFocusChanged(!focused);
    }
    if (!focused) {
        PlayerPrefs::Commit();
        PlayerPrefs::Checkpoint();
        AudioDevice::Pause();
    } else {
        AudioDevice::Resume();
    }
}

std::optional<int> StartApp(int argc, char** argv, const AppHooks& hooks) {
    std::vector<ScriptCommand> script;
    startup::Begin();
    if (auto status = ReadCommandLine(argc, argv, hooks, script)) return status;
    const Options& opt = gOptions;
    if (opt.seed) Rng::SetProcessSeed(*opt.seed);

    // A replay to play back is read first: a file that is not one of this build ends the run.
    std::optional<replay::Replay> toPlay;
    if (!opt.replayFile.empty()) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        replay::Decoded decoded;
        if (replay::ReadFile(opt.replayFile, bytes, error)) decoded = replay::Decode(bytes, replay::BuildId());
        else decoded.error = error;
        if (!decoded.replay) {
            std::fprintf(stderr, "[replay] error: %s\n", decoded.error.c_str());
            return 2;
        }
        toPlay = std::move(decoded.replay);
    }

    gApp = std::make_unique<AppState>();
    AppState& app = *gApp;
    app.hooks = hooks;
    app.checking = toPlay.has_value();
    app.headless = opt.headless || opt.noRender;
    Application::isHeadless = app.headless;
    // Nothing is drawn: the fonts' metrics are all such a run needs of them.
    Font::SetAtlasesBaked(!opt.noRender);
    if (!app.headless) platform::Init();
    startup::Mark("platform");

    // A playback reads and writes no saved data: the replay brings the values it needs.
    const std::string dataDir =
        app.checking ? std::string() : opt.dataDir.empty() ? platform::DefaultDataDir() : opt.dataDir;
    Application::dataPath = dataDir;
    if (!app.checking) PlayerPrefs::Open((fs::path(dataDir) / "tiltball.db").string());
    if (PlayerPrefs::GetState() == PlayerPrefs::State::InUse) {
        platform::Close();
        gApp.reset();
        std::fprintf(stderr, "%s: another copy of the game is running with the data folder '%s'; close it first\n",
                     hooks.name.c_str(), dataDir.c_str());
        return 2;
    }
    ApplyPrefOverrides(opt);
    startup::Mark("store");

    Application::assetPath = platform::AssetRoot();
    Resources::SetRoot(Application::assetPath);
    Screen::width = opt.width;
    Screen::height = opt.height;
    Screen::safeAreaInsets = {};
    if (opt.safeArea) {
        const SafeAreaInsets& in = *opt.safeArea;
        Screen::safeAreaInsets = {static_cast<float>(in.left), static_cast<float>(in.top),
                                  static_cast<float>(in.right), static_cast<float>(in.bottom)};
    }
    if (!OpenWindow(app, opt)) {
        PlayerPrefs::Close();
        platform::Close();
        gApp.reset();
        return 1;
    }
    if (!app.headless) platform::Open(app.window.get());
    startup::Mark("window and renderer");

    if (!(app.checking && opt.noRender)) AudioDevice::Open();
    if (ScriptHasGyro(script)) Input::SetGyroscopePresent(true);
    app.player = std::make_unique<ScriptPlayer>(std::move(script));

    replay::Install();
    if (hooks.setUp) hooks.setUp(opt);
    startup::Mark("audio");
    if (toPlay) {
        replay::SetRecordingEnabled(false);
        replay::Arm(std::move(*toPlay), replay::Mode::Check);
        SceneManager::LoadNow(replay::Hooks().scene.empty() ? hooks.firstScene : replay::Hooks().scene);
    } else if (!hooks.firstScene.empty()) {
        SceneManager::LoadNow(hooks.firstScene);
    }
    startup::Mark("first scene");
    PlayerPrefs::Commit();

    app.fixedDt = opt.dt.has_value() || (app.headless && !opt.clockDt);
    app.dtValue = opt.dt ? static_cast<float>(*opt.dt) : 1.0f / 60.0f;
    app.last = Clock::now();
    return std::nullopt;
}

bool AppFrame() {
    AppState& app = *gApp;
    const Options& opt = gOptions;
    if (app.quit || (opt.frames && app.frame >= *opt.frames)) return false;
    const long long frame = app.frame;
    if (app.renderer) DrawHiddenRest(app);
    Input::BeginFrame();
    if (app.window && !app.headless) platform::PollEvents(app.window.get(), app.quit);
    CheckSafeArea(app);
    if (!app.player->BeforeFrame(frame, SceneManager::Active())) app.quit = true;
    if (app.hooks.beforeFrame) app.hooks.beforeFrame();

    const bool neverSleep = Screen::sleepTimeout == SleepTimeout::NeverSleep;
    if (!app.headless && neverSleep != app.screenSaverOff) {
        platform::SetScreenSaver(!neverSleep);
        app.screenSaverOff = neverSleep;
    }

    float dt = app.dtValue;
    const auto now = Clock::now();
    if (!app.fixedDt) dt = frame == 0 ? 1.0f / 60.0f : std::chrono::duration<float>(now - app.last).count();
    app.last = now;
    app.frameStart = now;
    dt = replay::BeforeFrame(dt);  // recorded, or the recorded frame's own time when one plays

    const std::string hookShot = app.hooks.screenshot ? app.hooks.screenshot() : std::string();
    // Headless runs draw only the frames a screenshot is taken of.
    const bool draw = app.renderer && (!app.headless || app.player->WantsScreenshot(frame) || !hookShot.empty());
    Scene* const shown = SceneManager::Active();
    DrawFrame(app, draw, dt);
    // A new scene took over at the end of the frame: the pictures only the old one showed go.
    if (SceneManager::Active() != shown) Resources::ReleaseUnusedPictures();
    app.player->AfterFrame(frame, SceneManager::Active(), [&](const std::string& file) {
        if (!draw) return false;  // the player logs that nothing is being drawn
        SaveScreenshot(*app.renderer, file);
        return true;
    });
    if (!hookShot.empty()) {
        if (!draw) Debug::Log("Screenshot '" + hookShot + "' not written: nothing is being drawn");
        else SaveScreenshot(*app.renderer, hookShot);
    }
    if (draw && !app.headless) {
        app.window->Swap();
        startup::FirstFrame();
    }
    replay::AfterFrame();
    if (app.checking && replay::PlaybackOver()) app.quit = true;
    AudioDevice::Update();
    PlayerPrefs::Commit();
    if (Application::QuitRequested()) app.quit = true;
    ++app.frame;
    return !app.quit && !(opt.frames && app.frame >= *opt.frames);
}

std::chrono::steady_clock::time_point AppFrameStart() { return gApp ? gApp->frameStart : Clock::now(); }

namespace {

// --record FILE: the last finished game's replay, written as the run quits; "-" prints it as
// the line "[record] BASE64" (the browser's console).
void WriteRecord(const std::string& file) {
    const std::vector<std::uint8_t>& bytes = replay::LastFinished();
    if (file == "-") {
        if (bytes.empty()) Debug::Log("No game was finished in this run: no replay to print");
        else std::printf("[record] %s\n", replay::ToBase64(bytes).c_str());
        std::fflush(stdout);
        return;
    }
    if (bytes.empty()) {
        Debug::Log("No game was finished in this run: no replay written to " + file);
        return;
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) f = nullptr;
    if (ok && f) Debug::Log("Replay of the last finished game written to " + file);
    else Debug::Log("Replay could not be written to " + file);
}

}  // namespace

int StopApp() {
    int status = 0;
    replay::StopPlayback();  // a watch still going gives the player's values back first
    if (gApp && gApp->checking) {
        const replay::Outcome& outcome = replay::LastOutcome();
        std::printf("%s\n", outcome.Line().c_str());
        std::fflush(stdout);
        status = outcome.status;
    }
    if (!gOptions.recordFile.empty()) WriteRecord(gOptions.recordFile);
    SceneManager::Unload();
    // The game services go before the store: the local boards' file is closed with its journal
    // folded in, and everything is on disk before the browser build writes its folder back.
    GameServices::Reset();
    std::vector<std::string> dump = gOptions.dumpPrefs ? PlayerPrefs::DumpLines() : std::vector<std::string>{};
    PlayerPrefs::Close();
    for (const auto& line : dump) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    Resources::ClearCache();  // its textures, clips and materials go while GL and OpenAL still exist
    if (gApp) {
        if (gApp->renderer) gApp->renderer->Shutdown();
        gApp->renderer.reset();
        gApp->window.reset();
    }
    AudioDevice::Close();
    platform::Close();
    gApp.reset();
    return status;
}

}  // namespace engine
