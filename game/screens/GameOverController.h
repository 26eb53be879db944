#pragma once
// The game-over screen: the finished game's score, the best and the total score, one more
// finished game counted, the replay button back to the game and the button that watches the
// finished game again. Coming back from watching, nothing is counted again. A short sting greets
// the screen, a fanfare instead when the game set a new best score.
#include "engine/audio/AudioSource.h"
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
    engine::AudioSource* sting = nullptr;         // the game is over
    engine::AudioSource* newBestSound = nullptr;  // ... with a new best score (both follow the sound switch)

    void Start() override;

    void GoToMainMenu();
};

}  // namespace game
