#pragma once
// What the player does this frame: the primary pointer (mouse or first finger), the arrow keys
// and the gyroscope. The platform layer (SDL events or an input script) feeds it before each frame.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class KeyCode { LeftArrow, RightArrow, UpArrow, DownArrow, Escape, Space, Return, Tab, Count };

struct Gyroscope {
    bool enabled = false;                          // the game asked for it
    glm::vec3 rotationRateUnbiased{0.0f};          // rad/s about the device's own axes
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

private:
    static inline bool gyroPresent_ = false;
};

}  // namespace engine
