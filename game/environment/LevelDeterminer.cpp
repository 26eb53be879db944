/*
 * Turns the stored total plus the running score into a level, refreshes the level labels every
 * frame, and picks a platform and colour from that level. Awake reads the stored total once, so
 * later changes to it in the store do not alter the level of this instance. ProvidePlatform uses
 * the level as last computed, so Awake must have run before it.
 */
#include "game/environment/LevelDeterminer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"

namespace game {
using namespace engine;

void LevelDeterminer::Awake() {
    // A negative stored total (a hand-edited or damaged value) counts as none for the level.
    totalScore = std::max(0, PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0));
    // Gives readers last time's progress until RemainingToNextLevel computes it anew.
    remainingValue = PlayerPrefs::GetFloat(GameConstants::LEVEL_REMAINING, 0.0f);
    updatedTotalScore = totalScore;
    SetLevelInfo();
}

void LevelDeterminer::Update() {
    auto* s = scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
    // Wide sum: a stored total near the top of the range must not wrap the level negative.
    long long sum = static_cast<long long>(totalScore) + (s ? s->score : 0);
    updatedTotalScore = static_cast<std::int32_t>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
    SetLevelInfo();
}

void LevelDeterminer::SetLevelInfo() {
    // Division drops the remainder: 12345 points make level 12.
    level = updatedTotalScore / 1000;
    if (currentLevel) currentLevel->text = std::to_string(level);
    if (nextLevel) nextLevel->text = std::to_string(static_cast<long long>(level) + 1);
}

// Also stores the fraction on each call: 12345 points give 0.345.
float LevelDeterminer::RemainingToNextLevel() {
    remainingValue = static_cast<float>(updatedTotalScore % 1000) / 1000.0f;
    PlayerPrefs::SetFloat(GameConstants::LEVEL_REMAINING, remainingValue);
    return remainingValue;
}

int LevelDeterminer::GetRandom(int max) {
    Rng rng;
    return rng.Range(0, max);
}

void LevelDeterminer::SetGameMode(int platformIndex) {
    // Indices 0 to 2 store 0, the 3D ones from 3 up store 1.
    PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, platformIndex > 2 ? 1 : 0);
}

GameObject* LevelDeterminer::ProvidePlatform() {
    if (platforms.empty()) return nullptr;
    const int n = static_cast<int>(GameConstants::PLATFORM_COLORS.size());
    // Each platform serves a run of n levels, one per colour; levels past the last platform draw a
    // random one.
    int i = level / n;
    if (i < 0 || i >= static_cast<int>(platforms.size())) i = GetRandom(static_cast<int>(platforms.size()));
    GameObject* p = platforms[i].get();
    if (!p) return nullptr;
    p->SetActive(true);
    // Adding n before the second modulo keeps the index in range for a negative level: -1 gives n
    // - 1.
    int colour = ((level % n) + n) % n;
    if (auto* r = p->GetComponent<MeshRenderer>()) r->material()->color = GameConstants::PLATFORM_COLORS[colour];
    SetGameMode(i);
    return p;
}

}  // namespace game
