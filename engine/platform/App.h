#pragma once
// The program: command line, store, window, audio, and the frame loop that feeds input to the
// engine, draws, commits the store at the end of every frame and runs until asked to stop.
// The system-specific parts live behind engine/platform/Platform.h.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/CommandLine.h"

namespace engine {

struct AppHooks {
    std::string name = "tiltball";
    std::string version = "0.0";
    std::string firstScene;
    // After the store is open and before the first scene loads (register scenes here).
    std::function<void(const Options&)> setUp;
    // Before every frame, after the platform's and the script's input (an autopilot's hands).
    std::function<void()> beforeFrame;
    // After beforeFrame: a PNG file to save this frame's picture to, or empty (a demo's pictures).
    std::function<std::string()> screenshot;
};

// Runs the game to its end. Returns the process exit status: 0, 1 when the game cannot start
// (no display), 2 for a bad command line or input script. In the browser it returns at once
// and the page's animation frames run the game (and print "[exit] STATUS" at the end).
int RunApp(int argc, char** argv, const AppHooks& hooks);

// The pieces RunApp is made of, for a platform whose loop calls one frame at a time.
// StartApp sets everything up and loads the first scene; it returns the exit status when the
// program ends before any frame (--help, --version, a bad command line, no window).
std::optional<int> StartApp(int argc, char** argv, const AppHooks& hooks);
// One frame: input, engine, drawing, the store's commit. False when no frame follows (quit,
// --frames reached, the script's quit).
bool AppFrame();
// When the frame started last, for pacing a window whose swap does not wait.
std::chrono::steady_clock::time_point AppFrameStart();
// Unloads the scene, prints the store's dump when asked, closes everything; the exit status.
int StopApp();

// The app goes to the background (or the window loses focus) and comes back: a running game
// pauses, the store is committed, sound pauses.
void AppSetFocus(bool focused);

// The options the running program was started with.
const Options& AppOptions();

}  // namespace engine
