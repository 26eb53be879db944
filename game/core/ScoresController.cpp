/*
 * Copies the running score into the preference store and derives the best and total scores from
 * that stored copy. CreateNewBestScore and SaveTotalScore prefer the stored score to the live
 * counter, so SetScore or GetScore has to run before them or they work with an older result.
 */
#include "game/core/ScoresController.h"

#include <cstdint>

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"

namespace game {
using engine::PlayerPrefs;

std::int32_t ScoresController::LiveScore() const {
    auto* s = scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
    return s ? s->score : 0;
}

std::int32_t ScoresController::GetBestScore() { return PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0); }

void ScoresController::SetScore() { PlayerPrefs::SetInt(GameConstants::CURRENT_SCORE, LiveScore()); }

// Not a plain read: it overwrites the stored current score with the live one first.
std::int32_t ScoresController::GetScore() {
    SetScore();
    return PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, LiveScore());
}

// A tie writes nothing, and with no best stored yet a score must exceed 0 to count.
void ScoresController::CreateNewBestScore() {
    std::int32_t current = PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, LiveScore());
    if (PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0) < current)
        PlayerPrefs::SetInt(GameConstants::BEST_SCORE, current);
}

// Each call adds the stored score again, so call it once per finished game.
void ScoresController::SaveTotalScore() {
    // Wide sum, so a huge stored total cannot wrap into a negative one.
    long long total = static_cast<long long>(PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0)) +
                      PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, 0);
    if (total > INT32_MAX) total = INT32_MAX;
    if (total < INT32_MIN) total = INT32_MIN;
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, static_cast<std::int32_t>(total));
}

}  // namespace game
