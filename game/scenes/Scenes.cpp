#include "game/scenes/Scenes.h"

#include "engine/core/SceneManager.h"
#include "game/core/GameConstants.h"
#include "game/core/ReplayHooks.h"
#include "game/core/StateReport.h"

namespace game {

void RegisterScenes() {
    engine::SceneManager::Register(GameConstants::GAME_SCENE, BuildGameScene);
    engine::SceneManager::Register(GameConstants::GAME_OVER_SCENE, BuildGameOverScene);
    engine::SceneManager::Register(GameConstants::SHOP_SCENE, BuildShopScene);
    RegisterStateReport();  // what a script's "state" command prints of these scenes
    RegisterReplayHooks();  // what a replay of "Game" checks
}

}  // namespace game
