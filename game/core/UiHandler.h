#pragma once
// The in-game panel's live read-outs: the running score (white, green or red while a score
// power-up acts) and the wind display.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class UiHandler : public engine::Component {
public:
    engine::GameObjectRef scoringSystem;  // carries ScoringSystem
    engine::GameObjectRef ball;           // carries WindController
    engine::Text* score = nullptr;
    engine::Text* windSize = nullptr;
    engine::Image* windImage = nullptr;

    void Start() override;
    void Update() override;

    void AssignScore();
    void AssignWindSize();
    void SetScoreGreen();
    void SetScoreRed();
    void SetScoreDefault();
};

}  // namespace game
