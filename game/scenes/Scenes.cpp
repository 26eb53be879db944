#include "game/scenes/Scenes.h"

#include "engine/core/SceneManager.h"
#include "game/core/GameConstants.h"

namespace game {

void RegisterScenes() {
    engine::SceneManager::Register(GameConstants::GAME_SCENE, BuildGameScene);
    engine::SceneManager::Register(GameConstants::GAME_OVER_SCENE, BuildGameOverScene);
    engine::SceneManager::Register(GameConstants::SHOP_SCENE, BuildShopScene);
}

}  // namespace game
