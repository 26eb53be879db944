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

class Screen {
public:
    static inline int width = 540;
    static inline int height = 960;
    static inline SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
};

}  // namespace engine
