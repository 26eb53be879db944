/*
 * Fades in a panel's graphics and lifts its card whenever it is enabled. Awake records the built
 * alphas and the card's resting place, OnEnable rewinds the clock, and Update moves it on until
 * DURATION, each step being computed afresh from those records.
 */
#include "game/screens/PanelIntroController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {
using namespace engine;

void PanelIntroController::Awake() {
    std::vector<Graphic*> all;
    gameObject()->GetComponentsInChildren(all, true);
    for (Graphic* g : all) graphics_.push_back({g, g->color.a});
    if (card) cardHome_ = card->position;
}

void PanelIntroController::OnEnable() {
    t_ = 0.0f;
    Apply(0.0f);
}

void PanelIntroController::Update() {
    if (t_ >= DURATION) return;
    t_ = std::min(DURATION, t_ + Time::unscaledDeltaTime);
    Apply(t_ / DURATION);
}

void PanelIntroController::Apply(float k) {
    // At k = 0.5 ease is 0.875, so the card is 48 * 0.125 = 6 units below home.
    const float ease = 1.0f - (1.0f - k) * (1.0f - k) * (1.0f - k);  // quick start, soft landing
    for (const Faded& f : graphics_) f.graphic->color.a = f.alpha * ease;
    if (card) card->position = cardHome_ + glm::vec2(0.0f, RISE * (1.0f - ease));
}

}  // namespace game
