#pragma once
// A short line on the play screen of the very first game (nothing stored yet: no best score)
// telling how to play on this device: the arrow keys and a tap on the power-ups, or tilting the
// phone where there is a gyroscope. Once a game has been played it is not shown again.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace game {

class HintController : public engine::Component {
public:
    static inline const std::string KEYS_HINT = "\u2190 \u2192 to tilt \u00b7 tap the power-ups";
    static inline const std::string GYROSCOPE_HINT = "tilt your phone";

    engine::Text* hint = nullptr;  // a label on the in-game panel

    void Awake() override;
    void Update() override;

    bool isFirstPlay() const { return firstPlay_; }

private:
    bool firstPlay_ = false;
};

}  // namespace game
