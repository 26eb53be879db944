/*
 * Holds the input state in file-level variables that the feeding calls write and the queries read.
 * BeginFrame has to run before a frame's events are fed, because it wipes the edges of the
 * previous frame while held keys and the pointer position stay.
 */
#include "engine/input/Input.h"

#include <array>

namespace engine {
namespace {
constexpr int kKeys = static_cast<int>(KeyCode::Count);
std::array<bool, kKeys> held{};
std::array<bool, kKeys> downThisFrame{};
bool pointerHeld = false;
bool pointerDown = false;
bool pointerUp = false;
glm::vec2 pointerPos{0.0f};
}  // namespace

bool Input::GetKeyDown(KeyCode k) { return downThisFrame[static_cast<int>(k)]; }
bool Input::GetKey(KeyCode k) { return held[static_cast<int>(k)]; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && pointerDown; }
bool Input::GetMouseButton(int b) { return b == 0 && pointerHeld; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && pointerUp; }
glm::vec2 Input::mousePosition() { return pointerPos; }

void Input::BeginFrame() {
    downThisFrame.fill(false);
    pointerDown = pointerUp = false;
}

void Input::SetKey(KeyCode k, bool down) {
    int i = static_cast<int>(k);
    // Only a change from up to down makes an edge, so repeated down events for a held key add
    // none.
    if (down && !held[i]) downThisFrame[i] = true;
    held[i] = down;
}

void Input::SetPointer(bool down, glm::vec2 pixels) {
    pointerPos = pixels;
    if (down && !pointerHeld) pointerDown = true;
    // A press and release fed within one frame leave both edges set and pointerHeld false.
    if (!down && pointerHeld) pointerUp = true;
    pointerHeld = down;
}

void Input::MovePointer(glm::vec2 pixels) { pointerPos = pixels; }

void Input::Reset() {
    held.fill(false);
    downThisFrame.fill(false);
    pointerHeld = pointerDown = pointerUp = false;
    // This also clears gyro.enabled, which Restore leaves alone.
    gyro = {};
    gyroPresent_ = false;
}

InputState Input::Capture() {
    InputState s;
    for (int i = 0; i < kKeys; ++i) {
        // The bit number is the KeyCode value: LeftArrow (0) and Space (5) held together give 1 +
        // 32 = 33. Sixteen bits are enough for the eight keys.
        if (held[i]) s.keysHeld = static_cast<std::uint16_t>(s.keysHeld | (1u << i));
        if (downThisFrame[i]) s.keysDown = static_cast<std::uint16_t>(s.keysDown | (1u << i));
    }
    s.pointerHeld = pointerHeld;
    s.pointerDown = pointerDown;
    s.pointerUp = pointerUp;
    s.pointer = pointerPos;
    s.gyroRate = gyro.rotationRateUnbiased;
    s.gyroPresent = gyroPresent_;
    return s;
}

void Input::Restore(const InputState& s) {
    for (int i = 0; i < kKeys; ++i) {
        held[i] = (s.keysHeld >> i) & 1u;
        downThisFrame[i] = (s.keysDown >> i) & 1u;
    }
    pointerHeld = s.pointerHeld;
    pointerDown = s.pointerDown;
    pointerUp = s.pointerUp;
    pointerPos = s.pointer;
    gyro.rotationRateUnbiased = s.gyroRate;
    gyroPresent_ = s.gyroPresent;
}

}  // namespace engine
