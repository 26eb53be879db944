#pragma once
// The menu's way out of the "Game" scene: the shop button (through the scene transition) and the
// quit button.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class SceneChanger : public engine::Component {
public:
    engine::GameObjectRef sceneTransition;        // carries SceneTransition
    engine::Button* shopButton = nullptr;
    engine::Button* switchOffGameButton = nullptr;

    void Start() override;

    void GoToShop();
    void TurnOffGame();
};

}  // namespace game
