#include "game/screens/SceneChanger.h"

#include "engine/core/Application.h"
#include "game/core/GameConstants.h"
#include "game/screens/SceneTransition.h"

namespace game {
using namespace engine;

void SceneChanger::Start() {
    if (shopButton) shopButton->AddListener([this] { GoToShop(); });
    if (switchOffGameButton) switchOffGameButton->AddListener([this] { TurnOffGame(); });
}

void SceneChanger::GoToShop() {
    if (auto* t = sceneTransition ? sceneTransition->GetComponent<SceneTransition>() : nullptr)
        StartCoroutine(t->LoadScene(GameConstants::SHOP_SCENE));
}

// The app stops after this frame; its main loop commits the store on the way out.
void SceneChanger::TurnOffGame() { Application::Quit(); }

}  // namespace game
