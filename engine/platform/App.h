#pragma once
// The program: command line, store, window, audio, and the frame loop that feeds input to the
// engine, draws, commits the store at the end of every frame and runs until asked to stop.
#include <functional>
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

// Returns the process exit status: 0, 1 when the game cannot start (no display), 2 for a bad
// command line or input script.
int RunApp(int argc, char** argv, const AppHooks& hooks);

// The options the running program was started with.
const Options& AppOptions();

}  // namespace engine
