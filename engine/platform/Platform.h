#pragma once
// What the frame loop needs from the system it runs on: where the assets and the player's data
// are, the events of the window (input, focus, quit) and the screen saver. DesktopPlatform.cpp
// answers with SDL, WebPlatform.cpp with the browser's page.
#include <string>

namespace engine {

class Window;

namespace platform {

// Starts the system's event layer (not called for headless runs).
void Init();
// The built assets folder.
std::string AssetRoot();
// The folder for the player's store when --data-dir is not given.
std::string DefaultDataDir();
// After the window exists: gamepads, sensors, the page's event handlers.
void Open(Window* window);
// At the start of a frame: this frame's events into the input layer; `quit` when the player
// closes the game. Also keeps the screen's size current.
void PollEvents(Window* window, bool& quit);
// A screenshot was written to `file` (the browser hands it to the page).
void ScreenshotSaved(const std::string& file);
// Whether the screen may dim and lock while the game runs.
void SetScreenSaver(bool enabled);
// After the frame loop: the opposite of Open and Init.
void Close();

}  // namespace platform
}  // namespace engine
