/*
 * Changes the score by writing to ScoringSystem's add and multiplier fields, and colours the
 * read-out through UiHandler while the effect lasts. FirstFrame looks both objects up and resets
 * the power-up's own state, so it has to run before ApplyEffect. ReturnToStartPhase writes the
 * neutral values back: 0 for add, 1 for multiplier.
 */
#include "game/powerups/ScoreHelpers.h"

#include "engine/core/Scene.h"
#include "game/core/ScoringSystem.h"
#include "game/core/UiHandler.h"

namespace game {
using namespace engine;

namespace {
GameObjectRef Named(Scene& s, const char* name) {
    GameObject* o = s.Find(name);
    return o ? o->ref() : GameObjectRef{};
}
}  // namespace

void ScoreGameHelper::FindScoreObjects() {
    scoringSystem = Named(scene(), "ScoringSystem");
    uiHandler = Named(scene(), "UIHandler");
}

// Gives null when the object or its component is missing, so callers test the result before using
// it.
ScoringSystem* ScoreGameHelper::Scoring() const {
    return scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
}

UiHandler* ScoreGameHelper::Ui() const { return uiHandler ? uiHandler->GetComponent<UiHandler>() : nullptr; }

// +500.
void Plus500Helper::FirstFrame() {
    FindScoreObjects();
    isActive = false;
    hasBeenAdded = false;
    totalTimeActive = DURATION;
    add500 = 500;
}

void Plus500Helper::ApplyEffect() {
    // The flag limits the bonus to one write even if ApplyEffect runs again; the green colour is
    // set on every call.
    if (!hasBeenAdded) {
        if (auto* s = Scoring()) s->add = add500;
        hasBeenAdded = true;
    }
    if (auto* ui = Ui()) ui->SetScoreGreen();
}

void Plus500Helper::ReturnToStartPhase() {
    if (auto* s = Scoring()) s->add = 0;
    if (auto* ui = Ui()) ui->SetScoreDefault();
}

// Double rate.
void DoubleScorerHelper::FirstFrame() {
    FindScoreObjects();
    isActive = false;
    totalTimeActive = DURATION;
    doubleMultipler = 2;
}

void DoubleScorerHelper::ApplyEffect() {
    // The rate is assigned, not multiplied into the old one, so applying it twice still gives 2
    // and not 4.
    if (auto* s = Scoring()) s->multiplier = static_cast<float>(doubleMultipler);
    if (auto* ui = Ui()) ui->SetScoreGreen();
}

void DoubleScorerHelper::ReturnToStartPhase() {
    if (auto* s = Scoring()) s->multiplier = 1.0f;
    if (auto* ui = Ui()) ui->SetScoreDefault();
}

// Half rate.
void HalfScorerHelper::FirstFrame() {
    FindScoreObjects();
    isActive = false;
    totalTimeActive = DURATION;
    halfMultipler = 0.5f;
}

void HalfScorerHelper::ApplyEffect() {
    // This replaces a doubled rate as well: after a 2 the multiplier is 0.5, not 1.
    if (auto* s = Scoring()) s->multiplier = halfMultipler;
    if (auto* ui = Ui()) ui->SetScoreRed();
}

void HalfScorerHelper::ReturnToStartPhase() {
    if (auto* s = Scoring()) s->multiplier = 1.0f;
    if (auto* ui = Ui()) ui->SetScoreDefault();
}

}  // namespace game
