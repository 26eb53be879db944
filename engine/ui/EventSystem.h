#pragma once
// Sends the primary pointer to the UI: a press on the topmost widget under the pointer, and a
// click when the pointer goes up again over the widget it went down on.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiTree.h"

namespace engine {

class Selectable;

class EventSystem : public Component {
public:
    void Update() override;

    // The selectable that the pointer at `screenPixels` would hit, or null.
    static Selectable* Hit(Scene& scene, glm::vec2 screenPixels);
    // True when a UI graphic that takes the pointer lies under `screenPixels`.
    static bool IsPointerOverUi(Scene& scene, glm::vec2 screenPixels);

    // Keyboard focus: Tab moves it through the active buttons and toggles, Return or Space presses.
    Selectable* focused() const { return focused_.get(); }

private:
    void MoveFocus();
    Ref<Selectable> pressed_;
    Ref<Selectable> focused_;
};

}  // namespace engine
