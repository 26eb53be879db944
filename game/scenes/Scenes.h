#pragma once
// Builders of the game's scenes, registered with the scene manager by RegisterScenes (which also
// hands the script player the game's state report).
#include "engine/core/Scene.h"

namespace game {

void BuildGameScene(engine::Scene& scene);
void BuildGameOverScene(engine::Scene& scene);
void BuildShopScene(engine::Scene& scene);
void RegisterScenes();

}  // namespace game
