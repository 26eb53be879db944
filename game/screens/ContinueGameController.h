#pragma once
// The continue panel's two buttons: continue the same game once, or finish it (the score goes into
// the total and the game-over screen opens).
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class ContinueGameController : public engine::Component {
public:
    static inline const std::string TITLE = "Continue or finish game?";

    engine::Button* watchAdButton = nullptr;           // the continue button
    engine::Button* finishGameButton = nullptr;
    std::shared_ptr<engine::Texture> playGameAgainAdFree;  // the picture on the continue button
    engine::Image* watchAdButtonImage = nullptr;       // where the continue button shows it
    engine::Text* title = nullptr;
    engine::GameObjectRef menuAndGameController;       // carries MenuGameController
    engine::GameObjectRef scoresController;            // carries ScoresController
    engine::GameObjectRef sceneTransition;             // carries SceneTransition

    void Start() override;

    void ShowProperContinueGameContents();
    void WatchAdAndPlayGame();  // no ad is shown: marks the continue used and resumes play
    void FinishGame();
    void LoadToFinishScene();

    // The game has been finished: its score is in the total and the game-over screen is coming.
    bool isFinishing() const { return isFinishing_; }

private:
    bool isFinishing_ = false;
};

}  // namespace game
