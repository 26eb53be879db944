#pragma once
// A built-in player for demos and tests (--autopilot). Before every frame it looks at the ball
// (where it is on the board and how fast it rolls) and at the active platform (how it is tilted,
// whether it tilts forwards and back as well as left and right), and turns the "phone": it feeds
// gyroscope rotation rates through the input layer, exactly as a player's phone would, to tilt
// the board so that the ball rolls back to the middle. On its own it never presses a button;
// told to play whole games (PlayWholeGames, for the demo and soak runs) it also taps to play,
// collects the power-ups that come flying with a press, lets the ball fall after a while of
// play, continues once, finishes and replays, pressing the screen and its buttons the way a
// player's finger does.
#include <cstdint>
#include <deque>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Random.h"

namespace engine {
class Scene;
}

namespace game {

class Autopilot {
public:
    // How the wanted lean of the board follows the ball. A rolling ball accelerates by about
    // 5/7 g times the sine of the lean.
    struct Tuning {
        float kp = 0.9f;             // lean per unit of offset from the board's centre
        float kd = 1.3f;             // per unit/s of rolling speed (damps the hill's and the cone's pull off their top)
        float ki = 0.1f;             // per unit*s of lasting offset (leans into a steady wind)
        float integralLimit = 1.5f;
        float maxTilt = 0.45f;       // the steepest lean, as the sine of its angle
        float stepGain = 0.35f;      // share of the remaining lean error made up in one step
        // The platform takes the gyroscope rate in rad/s as degrees per physics step.
        float maxStepDegrees = 1.5f;
        float airborneSpeed = 0.5f;  // speed along the board's up above which the ball is in the air
        float airborneGain = 0.2f;   // share of the step gain left while it is in the air
        float maxAirTilt = 0.33f;    // the steepest lean while it is in the air
        float airKick = 1.0f;        // lean x landing speed allowed in the air (m/s)
        // What a player of no skill gets wrong (SetSkill scales them by 1 - skill).
        float maxReactionDelay = 0.3f;   // seconds
        float maxGainError = 0.5f;       // share of the wanted lean
        float maxLeanError = 0.12f;      // a lean of its own, as the sine of its angle
        float errorWanderSeconds = 1.5f; // how long an error lasts before it has changed
    };
    Tuning tuning;

    // How the whole player goes through a game (times in real seconds).
    struct Player {
        float menuSeconds = 1.0f;      // looks at the menu before tapping to play
        float panelSeconds = 1.5f;     // at the continue panel and the game-over screen before choosing
        float resumeSeconds = 0.5f;    // a paused game is resumed after this long
        // Each life (a start of play, or a continue) lasts a random time in [min, max) of play;
        // then the board is turned steeply until the ball rolls off. Both 0: it never lets go.
        float minLifeSeconds = 15.0f;
        float maxLifeSeconds = 30.0f;
        float continueShare = 1.0f;    // share of the first falls it continues after (else it finishes)
        float collectDepth = 14.0f;    // a press collects the power-ups once one has come this near
        glm::vec2 pressAt{0.5f, 0.72f};  // where that press lands (a share of the screen; no button there)
    };
    Player player;

    // Screens of a whole game, as the whole player sees them.
    enum class Stage { None, Menu, Play, Paused, Continue, GameOver, Other };

    // Makes the gyroscope present, so the platforms read rates instead of the arrow keys.
    Autopilot();

    // How practised a player it is, from 0 to 1 (default 1, the steady hand the tuning above
    // gives). With less skill it sees the ball's place and motion later (up to
    // tuning.maxReactionDelay at 0) and misjudges the lean it wants, by a share of it and by a lean
    // of its own that both wander slowly, as a hand does. Those errors come from a generator
    // seeded with `seed`, so a seeded run plays the same way every time. Values outside [0, 1]
    // are taken as the nearest end (the command line refuses them before they get here).
    void SetSkill(float skill, std::uint64_t seed);
    float skill() const { return skill_; }

    // From now on it plays whole games, not just the board. `seed` picks the lengths of the lives.
    void PlayWholeGames(std::uint64_t seed);
    bool playsWholeGames() const { return wholeGames_; }

    // Sets the gyroscope rate (and, playing whole games, the pointer) for the coming frame from
    // the active scene. Call it after the input layer's BeginFrame and before the frame runs.
    void BeforeFrame();
    // The rate for a given scene and the length of the frame that has just passed.
    glm::vec3 RateFor(engine::Scene* scene, float frameTime);
    // The whole player's taps and presses for a given scene and real frame time.
    void PlayScreens(engine::Scene* scene, float realFrameTime);

    // Which screen a scene shows.
    static Stage StageOf(engine::Scene* scene);
    bool lettingGo() const { return lettingGo_; }

private:
    void Tap(engine::Scene& scene, const std::string& button);
    void Press(glm::vec2 pixels);
    void NewLife();

    bool wholeGames_ = false;
    engine::Rng lives_{0};
    Stage stage_ = Stage::None;
    float stageTime_ = 0.0f;  // real seconds on the current screen
    bool tapped_ = false;      // the current screen's one tap has been made
    bool releaseNext_ = false; // the finger goes up before the next frame
    float lifeLeft_ = 0.0f;    // seconds of play before it lets go (negative: never)
    bool lettingGo_ = false;
    bool continueNow_ = true;  // the choice at the current continue panel

    // What it has seen of the ball, newest last, for a player who reacts late.
    struct Sight {
        float at;  // seconds on its own clock
        glm::vec3 offset, velocity;
    };
    // The ball's offset and velocity as this player sees them now (from `delay` seconds ago).
    void SeeLate(glm::vec3& offset, glm::vec3& velocity, float frameTime);
    void WanderErrors(float frameTime);
    float skill_ = 1.0f;
    engine::Rng hand_{0};
    float clock_ = 0.0f;
    std::deque<Sight> seen_;
    float gainError_ = 0.0f;
    glm::vec2 leanError_{0.0f};

    glm::vec3 integral_{0.0f};  // accumulated offset of the ball from the board's centre
    bool hasLast_ = false;
    float lastNormalSpeed_ = 0.0f;  // the ball's speed along the board's up, last frame
    bool flying_ = false;           // between a bounce and the next landing
    float rebound_ = 0.0f;          // speed it left the board with at the last bounce
    int quietFrames_ = 0;
};

}  // namespace game
