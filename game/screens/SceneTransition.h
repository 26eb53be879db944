#pragma once
// The one way the game changes scene: a curtain slides down over the screen, 0.4 s of game time
// later the next scene starts loading, and the next scene opens by letting the curtain fall away.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace game {

// Plays the curtain. The trigger "Animate" slides it down from above the screen until it covers
// everything (in game time, like the wait that follows it); on its first frame it can slide an
// already closed curtain away downwards to show a freshly loaded scene (in real time, so a scene
// never opens hidden whatever the time scale).
class TransitionAnimator : public engine::Component {
public:
    static inline const std::string ANIMATE_TRIGGER = "Animate";

    engine::Image* curtain = nullptr;  // a full-screen picture on a canvas above everything else
    float coverTime = 0.32f;           // seconds; covered well inside the 0.4 s before the load
    float revealTime = 0.35f;
    bool revealOnStart = true;

    void Start() override;
    void Update() override;
    void SetTrigger(const std::string& name);

    // 0 = the curtain is out of sight above the screen, 1 = it covers the screen, 2 = it has
    // slid out of sight below the screen.
    float curtainPosition() const { return position_; }
    bool isCovering() const { return state_ == State::Covering; }
    bool isCovered() const { return state_ == State::Covering && position_ >= 1.0f; }

private:
    enum class State { Idle, Covering, Revealing };
    void Place();

    State state_ = State::Idle;
    float position_ = 0.0f;
    long long startFrame_ = -1;
};

class SceneTransition : public engine::Component {
public:
    static constexpr float TRANSITION_TIME = 0.4f;  // game seconds between the trigger and the load

    engine::Ref<TransitionAnimator> animator;

    // The routine of a scene change. The caller runs it on itself (StartCoroutine); it sets the
    // trigger at once, waits 0.4 s of game time, starts loading `sceneName` in the background
    // and ends without waiting for the load.
    engine::Routine LoadScene(std::string sceneName);
};

// Builds the transition object ("SceneTransition": its canvas, curtain, animator and transition)
// in a scene; every scene has one, and the component that leaves a scene runs its LoadScene.
engine::GameObject* CreateSceneTransition(engine::Scene& scene);

}  // namespace game
