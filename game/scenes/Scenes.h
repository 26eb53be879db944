#pragma once
// Builders of the game's scenes, registered with the scene manager by RegisterScenes.
#include "engine/core/Scene.h"

namespace game {

void BuildGameScene(engine::Scene& scene);
void BuildGameOverScene(engine::Scene& scene);
void BuildShopScene(engine::Scene& scene);
void RegisterScenes();

}  // namespace game
