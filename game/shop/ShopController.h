#pragma once
// The shop scene's controller: pages through the shop's panels with wrap-around, keeps the item
// descriptions hidden and goes back to the "Game" scene through the scene transition.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class ShopController : public engine::Component {
public:
    engine::GameObjectRef sceneTransition;  // carries SceneTransition
    engine::Button* backButton = nullptr;
    engine::Button* left = nullptr;
    engine::Button* right = nullptr;
    std::vector<engine::GameObjectRef> panels;  // the pages, in paging order
    engine::Text* ballDescription = nullptr;
    engine::Text* platformDescription = nullptr;
    int activePanelIndex = 0;

    void Start() override;

    void GoToLeft();
    void GoToRight();
    void GoToMainMenu();
    void HideOrShowDescriptions();

private:
    void ShowPanel(int index, bool show);
};

}  // namespace game
