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

private:
    Ref<Selectable> pressed_;
};

}  // namespace engine
