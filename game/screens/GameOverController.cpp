/*
 * Start fills the screen from the stored scores, picks the greeting sound and adds one to the
 * stored count of games. Coming back from a watched replay still shows scores and badge but skips
 * the sound and the count. The replay button leaves through the scene transition.
 */
#include "game/screens/GameOverController.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/platform/ReplaySession.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/ReplayHooks.h"
#include "game/core/GameConstants.h"
#include "game/screens/SceneTransition.h"

namespace game {
using namespace engine;

void GameOverController::Start() {
    if (replayButton) replayButton->AddListener([this] { GoToMainMenu(); });
    if (watchReplayButton) {
        watchReplayButton->gameObject()->SetActive(!LastReplay().empty());
        watchReplayButton->AddListener([] { WatchLastReplay(); });
    }
    std::int32_t finished = PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, 0);
    std::int32_t best = PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0);
    std::int32_t total = PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0);
    if (score) score->text = std::to_string(finished);
    if (bestScore) bestScore->text = std::to_string(best);
    if (totalScore) totalScore->text = std::to_string(total);
    // An equal score counts: 50 against a best of 50 shows the badge, while 0 against 0 does not.
    const bool newBest = finished > 0 && finished >= best;
    if (newBestBadge) newBestBadge->SetActive(newBest);
    const bool back = replay::BackFromWatch();  // the same finished game, shown again
    const bool soundOn = PlayerPrefs::GetInt(GameConstants::IS_SOUND_ON, 1) == 1;
    // A new best without its own sound stays silent; the sting does not stand in.
    if (AudioSource* greeting = newBest ? newBestSound : sting; greeting && soundOn && !back) greeting->Play();

    if (back) return;
    std::int32_t played = PlayerPrefs::GetInt(GameConstants::NEW_GAME_PLAYED_COUNT, 0);
    // Holds at the largest value, as signed overflow would be undefined.
    if (played < std::numeric_limits<std::int32_t>::max()) ++played;
    PlayerPrefs::SetInt(GameConstants::NEW_GAME_PLAYED_COUNT, played);
    PlayerPrefs::Save();
}

void GameOverController::GoToMainMenu() {
    if (auto* t = sceneTransition ? sceneTransition->GetComponent<SceneTransition>() : nullptr)
        StartCoroutine(t->LoadScene(GameConstants::GAME_SCENE));
}

}  // namespace game
