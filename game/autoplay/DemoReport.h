#pragma once
// Watches the games the built-in player plays (--demo) and tells their story: the games and
// their scores, the best and total scores and the level, the power-ups collected and the weather
// seen. It also picks the moments worth a picture: the menu, play, a power-up on its way, the
// weather, the continue panel and the game-over screen, one picture each, and one of each kind
// of weather and of each power-up at work (demo-weather-<kind>.png, demo-powerup-<kind>.png).
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/FallWitness.h"

namespace engine {
class Scene;
}

namespace game {

class DemoReport {
public:
    struct FinishedGame {
        int score = 0;
        bool continued = false;
    };

    std::vector<FinishedGame> finishedGames;
    int gamesStarted = 0;   // taps to play that began a game
    int falls = 0;
    int continues = 0;
    int runningScore = 0;   // of the game being played (0 when none is)
    bool gameRunning = false;
    int bestScore = 0;      // stored, as last seen
    int totalScore = 0;
    std::map<std::string, int> powerUps;   // kind -> times collected
    std::map<std::string, int> phenomena;  // kind -> times begun
    // What was going on at each fall (FallWitness::Cause: "let go", "nothing", "EarthQuake", ...).
    std::map<std::string, int> fallCauses;
    std::vector<std::string> pictures;     // files asked for, in order

    // Pictures go into `dir` as demo-<moment>.png; no pictures when it is empty.
    explicit DemoReport(std::string dir = {});

    // Looks at the scene before a frame runs; returns the file this frame's picture should be
    // saved to, or empty.
    std::string Observe(engine::Scene* scene, float realFrameTime);
    // The player is dropping the ball on purpose now (Autopilot::lettingGo).
    void SetLettingGo(bool on) { witness_.SetLettingGo(on); }

    // (total score + running score) / 1000, as the game counts levels.
    int level() const;
    int powerUpsCollected() const;
    int phenomenaSeen() const;

    // The summary: `header` first, then one line per fact.
    std::string Summary(const std::string& header) const;
    // Writes the summary to <dir>/demo-summary.txt; false when it cannot be written.
    bool WriteSummary(const std::string& header) const;

private:
    // The running game counts as finished (once).
    void FinishGame();
    std::string Picture(const std::string& moment);
    void Watch(engine::Scene& scene);

    std::string dir_;
    Autopilot::Stage stage_ = Autopilot::Stage::None;
    float stageTime_ = 0.0f;
    float playTime_ = 0.0f;    // seconds of play in the current game
    bool continuedThisGame_ = false;
    struct Seen {
        engine::GameObjectRef object;
        float age = 0.0f;  // seconds since it began (a power-up: since it was collected)
    };
    std::vector<Seen> countedHelpers_;
    std::vector<Seen> countedPhenomena_;
    std::map<std::string, bool> taken_;
    FallWitness witness_;
};

}  // namespace game
