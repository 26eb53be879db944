#include "game/screens/SceneTransition.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameConstants.h"

namespace game {
using namespace engine;

namespace {
float EaseOutCubic(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}
float EaseInCubic(float t) { return t * t * t; }
}  // namespace

void TransitionAnimator::Start() {
    startFrame_ = Time::frameCount;
    if (state_ == State::Covering) return;  // a scene change was asked for before this first frame
    if (revealOnStart) {
        state_ = State::Revealing;
        position_ = 1.0f;
    } else {
        state_ = State::Idle;
        position_ = 0.0f;
    }
    Place();
}

void TransitionAnimator::SetTrigger(const std::string& name) {
    if (name != ANIMATE_TRIGGER) return;
    if (state_ == State::Covering) return;  // already closing or closed
    // Covering counts up from 0, so a curtain caught on its way out (1 to 2) has to start again
    // above the screen; otherwise it would count as closed at once.
    if (state_ == State::Revealing) position_ = 0.0f;
    state_ = State::Covering;
    Place();
}

void TransitionAnimator::Update() {
    switch (state_) {
        case State::Idle: return;
        case State::Covering: {
            // A cover time of zero closes the curtain in a single step instead of dividing by
            // zero. With 0.32 s and frames of 0.016 s each step is 0.05, so it closes in about 20
            // frames.
            float step = coverTime > 0.0f ? Time::deltaTime / coverTime : 1.0f;
            position_ = std::min(1.0f, position_ + step);
            break;
        }
        case State::Revealing: {
            // The frame a scene opens in may carry the time its loading took: start afterwards.
            if (Time::frameCount == startFrame_) return;
            float step = revealTime > 0.0f ? Time::unscaledDeltaTime / revealTime : 1.0f;
            position_ = std::min(2.0f, position_ + step);
            if (position_ >= 2.0f) {
                state_ = State::Idle;
                position_ = 0.0f;
            }
            break;
        }
    }
    Place();
}

void TransitionAnimator::Place() {
    if (!curtain) return;
    GameObject* obj = curtain->gameObject();
    bool visible = state_ != State::Idle;
    if (obj->activeSelf() != visible) obj->SetActive(visible);
    auto* rt = obj->GetComponent<RectTransform>();
    if (!rt) return;
    float height = rt->CanvasRect().h;
    // Without a height every position would come out as y = 0 and the curtain would stand still
    // over the screen.
    if (height <= 0.0f) height = 960.0f;
    // y grows downwards: -height is just above the screen, +height just below it.
    float y = 0.0f;
    // With a height of 960, position 0.5 gives -960 * 0.125 = -120 and position 1.5 gives 960 *
    // 0.125 = 120: it lands softly and leaves slowly at first.
    if (state_ == State::Covering) y = -height * (1.0f - EaseOutCubic(position_));
    else if (state_ == State::Revealing) y = height * EaseInCubic(position_ - 1.0f);
    rt->position = {0.0f, y};
}

Routine SceneTransition::LoadScene(std::string sceneName) {
    if (TransitionAnimator* a = animator.get()) a->SetTrigger(TransitionAnimator::ANIMATE_TRIGGER);
    co_await WaitForSeconds{TRANSITION_TIME};
    // In the browser the shop's pictures and the looks' textures may still be downloading: the
    // curtain stays closed until they are there (not for the rest, which the shop never shows).
    if (sceneName == GameConstants::SHOP_SCENE)
        co_await WaitUntil{[] { return Resources::ArrivedUnder("ui/shop") && Resources::ArrivedUnder("textures"); }};
    SceneManager::LoadSceneAsync(sceneName);
}

GameObject* CreateSceneTransition(Scene& scene) {
    GameObject* root = scene.CreateGameObject("SceneTransition");
    root->layer = 5;
    root->AddComponent<Canvas>()->sortingOrder = 1000;  // above every other canvas
    root->AddComponent<RectTransform>();
    GameObject* curtainObj = scene.CreateGameObject("TransitionCurtain", root);
    curtainObj->layer = 5;
    curtainObj->AddComponent<RectTransform>()->Stretch();
    auto* curtain = curtainObj->AddComponent<Image>();
    curtain->sprite = Resources::LoadSprite("screens/transition");
    if (!curtain->sprite) curtain->color = {0.07f, 0.09f, 0.18f, 1.0f};
    else curtain->sprite->mipmaps = false;  // it covers the whole screen, never drawn smaller
    curtain->raycastTarget = false;  // the screen below keeps its buttons while the curtain moves
    auto* animator = root->AddComponent<TransitionAnimator>();
    animator->curtain = curtain;
    root->AddComponent<SceneTransition>()->animator = animator->ref<TransitionAnimator>();
    return root;
}

}  // namespace game
