#pragma once
// Tells what was going on when the ball fell: the weather and the power-ups that were acting in
// the last seconds before the ball dropped below the board, or nothing. The demo's summary and
// the difficulty benchmark count falls by these causes.
//
//   witness.Watch(scene, Time::deltaTime);   // every frame of play
//   ...the continue panel comes up...
//   tally[witness.Cause()]++;                 // "EarthQuake", "HeavyBall + Rain", "nothing"
#include <map>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace game {

class FallWitness {
public:
    // Something that ended this long before the ball left the board still counts as a cause
    // (a shake that threw the ball up, and the ball came down off the board after it ended).
    static constexpr float kRecentSeconds = 2.0f;
    // The ball has left the board once it is this far below the board's centre.
    static constexpr float kBelowBoard = 2.5f;

    // Looks at the scene once a frame; `dt` is the game time of the frame (0 while paused).
    void Watch(engine::Scene& scene, float dt);
    // The ball is being dropped on purpose (the demo player letting go): the fall is its own.
    void SetLettingGo(bool on) { lettingGo_ = on; }

    // What was acting when the ball last left the board, joined by " + " in name order, "let go"
    // for a drop on purpose, "nothing" when nothing was. Empty while the ball has not left.
    const std::string& Cause() const { return cause_; }
    // The single kinds of Cause(), for counting one fall under each of them.
    std::vector<std::string> Causes() const;
    // A new life: the ball is back on the board.
    void Reset();

    // "RainPhenomenon" -> "Rain"; other names as they are.
    static std::string KindOf(const std::string& objectName);

private:
    float clock_ = 0.0f;
    std::map<std::string, float> lastSeen_;  // kind -> clock when last seen acting
    std::string cause_;
    bool below_ = false;
    bool lettingGo_ = false;
};

}  // namespace game
