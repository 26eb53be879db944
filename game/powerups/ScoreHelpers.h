#pragma once
// The power-ups that act on the score: +500 once, a doubled rate, a halved rate. Each finds the
// scoring system and the score read-out by name on its first frame.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "game/powerups/GameHelper.h"

namespace game {

class ScoringSystem;
class UiHandler;

// Shared look-ups of the three score kinds.
class ScoreGameHelper : public GameHelper {
public:
    engine::GameObjectRef scoringSystem;  // "ScoringSystem"
    engine::GameObjectRef uiHandler;      // "UIHandler"

protected:
    using GameHelper::GameHelper;
    void FindScoreObjects();
    ScoringSystem* Scoring() const;
    UiHandler* Ui() const;
};

// Adds 500 points once; the score shows green for 2 seconds.
class Plus500Helper : public ScoreGameHelper {
public:
    static constexpr float DURATION = 2.0f;
    std::int32_t add500 = 500;
    bool hasBeenAdded = false;

    Plus500Helper() : ScoreGameHelper(Collection::PressBegan, true) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

// Doubles the rate at which the score grows for 5 seconds; score in green.
class DoubleScorerHelper : public ScoreGameHelper {
public:
    static constexpr float DURATION = 5.0f;
    std::int32_t doubleMultipler = 2;

    DoubleScorerHelper() : ScoreGameHelper(Collection::PressBegan, true) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

// Halves the rate at which the score grows for 5 seconds; score in red. A finger already on the
// screen collects it, and it does not count as collected by the player.
class HalfScorerHelper : public ScoreGameHelper {
public:
    bool HelpsThePlayer() const override { return false; }
    static constexpr float DURATION = 5.0f;
    float halfMultipler = 0.5f;

    HalfScorerHelper() : ScoreGameHelper(Collection::PointerDown, false) {}
    void ReturnToStartPhase() override;

protected:
    void FirstFrame() override;
    void ApplyEffect() override;
};

}  // namespace game
