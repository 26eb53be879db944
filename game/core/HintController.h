#pragma once
// A short line on the play screen of the very first game (nothing stored yet: no best score)
// telling how to play on this device: the arrow keys and a tap on the power-ups, or tilting the
// phone where there is a gyroscope, with the up and down keys where the board tilts both ways.
// It sits on a dark backing so it reads on any background, steps aside while the game is
// paused, and goes once the player has steered for STEERED_SECONDS. Once a game has been played
// it is not shown again.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace game {

class HintController : public engine::Component {
public:
    static inline const std::string KEYS_HINT = "\u2190 \u2192 to tilt \u00b7 tap the power-ups";
    static inline const std::string KEYS_BOTH_WAYS_HINT = "\u2190 \u2192 \u2191 \u2193 to tilt \u00b7 tap the power-ups";
    static inline const std::string GYROSCOPE_HINT = "tilt your phone";
    static inline const std::string GYROSCOPE_BOTH_WAYS_HINT = "tilt your phone every way";
    static constexpr float STEERED_SECONDS = 3.0f;  // of steering in play before it goes
    static constexpr float MAX_BACKING_WIDTH = 500.0f;  // canvas units

    engine::Text* hint = nullptr;      // a label on the in-game panel
    engine::Image* backing = nullptr;  // behind the label

    void Awake() override;
    void Update() override;

    bool isFirstPlay() const { return firstPlay_; }

private:
    void Show(bool on);
    bool firstPlay_ = false;
    bool learnt_ = false;  // steered long enough: the line has gone for this visit
    float steered_ = 0.0f;
};

}  // namespace game
