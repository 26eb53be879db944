#pragma once
// The wind on the ball: a constant horizontal force that changes size and direction every few
// seconds of play.
#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace game {

class WindController : public engine::Component {
public:
    bool isWindActive = false;
    bool isWindDisabled = false;
    bool isHurricaneActive = false;

    void RebuildWind();
    // Shows the wind on the in-game panel's indicator and speed label.
    void ShowOn(engine::Text* windSize, engine::Image* windImage);
};

}  // namespace game
