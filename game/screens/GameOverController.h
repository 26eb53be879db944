#pragma once
// The game-over screen: the finished game's score, the best and the total score, one more
// finished game counted, the replay button back to the game and the button that watches the
// finished game again. Coming back from watching, nothing is counted again.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class GameOverController : public engine::Component {
public:
    engine::Button* replayButton = nullptr;
    // Plays the finished game again (shown when there is a replay to watch).
    engine::Button* watchReplayButton = nullptr;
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
