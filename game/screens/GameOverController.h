#pragma once
// The game-over screen: the finished game's score, the best and the total score, one more
// finished game counted, and the replay button back to the game.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class GameOverController : public engine::Component {
public:
    engine::Button* replayButton = nullptr;
    engine::Text* score = nullptr;
    engine::Text* bestScore = nullptr;
    engine::Text* totalScore = nullptr;
    engine::GameObjectRef sceneTransition;  // carries SceneTransition
    // Shown when the finished game set (or equalled) the best score.
    engine::GameObjectRef newBestBadge;

    void Start() override;

    void GoToMainMenu();
};

}  // namespace game
