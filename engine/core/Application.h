#pragma once
// Process-wide application state: target frame rate, quit request, focus, screen sleep.
#include <functional>
#include <string>

namespace engine {

enum class SleepTimeout { SystemSetting = -2, NeverSleep = -1 };

class Application {
public:
    static inline int targetFrameRate = -1;
    static inline bool isFocused = true;
    static inline bool isHeadless = false;
    static inline bool isDrawing = false;  // a renderer draws the frames (not so under --no-render)
    static inline std::string dataPath;    // where the player's saved data lives
    static inline std::string assetPath;   // the built assets folder

    // Asks the frame loop to end after the current frame (the store is committed on the way out).
    static void Quit() { quitRequested_ = true; }
    static bool QuitRequested() { return quitRequested_; }
    static void ResetQuit() { quitRequested_ = false; }

    // Called with true when the app goes to the background / loses focus, false on return.
    static inline std::function<void(bool)> onFocusChanged;

private:
    static inline bool quitRequested_ = false;
};

// How far a phone's cut-outs (notch, rounded corners, home bar) reach into the screen from each
// edge, in screen pixels. All zero on a desktop window.
struct ScreenInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenInsets&) const = default;
};

class Screen {
public:
    static inline int width = 540;
    static inline int height = 960;
    // Set by the platform (the page's safe-area insets, or --safe-area); the UI's canvases keep
    // their buttons and labels out of them.
    static inline ScreenInsets safeAreaInsets;
    static inline SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
};

}  // namespace engine
