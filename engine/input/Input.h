#pragma once
// What the player does this frame: the primary pointer (mouse or first finger), the arrow keys
// and the gyroscope. The platform layer (SDL events or an input script) feeds it before each frame.
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class KeyCode { LeftArrow, RightArrow, UpArrow, DownArrow, Escape, Space, Return, Tab, Count };

struct Gyroscope {
    bool enabled = false;                          // the game asked for it
    glm::vec3 rotationRateUnbiased{0.0f};          // rad/s about the device's own axes
};

// Everything the game can read of the input in one frame, as a value (a replay records it each
// frame and puts it back when it plays the frame again). Keys are one bit each, by KeyCode.
struct InputState {
    std::uint16_t keysHeld = 0;
    std::uint16_t keysDown = 0;   // went down in this frame
    bool pointerHeld = false;
    bool pointerDown = false;     // went down in this frame
    bool pointerUp = false;       // went up in this frame
    glm::vec2 pointer{0.0f};      // pixels, origin top-left
    glm::vec3 gyroRate{0.0f};     // rad/s
    bool gyroPresent = false;
    bool operator==(const InputState&) const = default;
};

class Input {
public:
    // Queries, as game code uses them.
    static bool GetKeyDown(KeyCode k);             // went down in this frame
    static bool GetKey(KeyCode k);                 // is held
    static bool GetMouseButtonDown(int button);    // the primary pointer went down this frame (button 0)
    static bool GetMouseButton(int button);        // the primary pointer is down
    static bool GetMouseButtonUp(int button);      // went up this frame
    static glm::vec2 mousePosition();              // pixels, origin top-left
    static inline Gyroscope gyro;
    static bool gyroscopePresent() { return gyroPresent_; }

    // Feeding, by the platform layer.
    static void BeginFrame();                      // clears this-frame edges
    static void SetKey(KeyCode k, bool down);
    static void SetPointer(bool down, glm::vec2 pixels);
    static void MovePointer(glm::vec2 pixels);
    static void SetGyroscopePresent(bool present) { gyroPresent_ = present; }
    static void SetGyroRate(glm::vec3 rate) { gyro.rotationRateUnbiased = rate; }
    static void Reset();

    // This frame's input as a value, and putting one back (the game's own gyro.enabled stays).
    static InputState Capture();
    static void Restore(const InputState& state);

private:
    static inline bool gyroPresent_ = false;
};

}  // namespace engine
