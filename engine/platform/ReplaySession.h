#pragma once
// Recording and playing back visits of the game's scene. Every visit of the recorded scene is
// recorded from the moment it is built until it is left: the seed its generators start from,
// the stored values it reads, the screen, the clock's state, and every frame's time, input and
// focus changes, with a hash of the game's state about every second (a checkpoint). A visit
// that ends in a finished game (the scene is left for the finish scene) becomes a replay.
//
// Playing one back builds the scene again from what was recorded and feeds it the recorded
// frames instead of the player's: against values of its own (PlayerPrefs' sandbox, so the
// player's store is untouched), with the checkpoints compared as it goes. Headless playback
// stops at the first mismatch; watching (the game-over screen's button) shows the game and
// goes back to the finish scene at its end or on Escape.
//
// The frame loop (engine/platform/App.cpp) calls the hooks below; all on the game's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/replay/ReplayFile.h"

namespace engine {
class Scene;
}

namespace engine::replay {

// What the game tells the recorder, once at start-up.
struct GameHooks {
    std::string scene;        // whose visits are recorded ("Game")
    std::string finishScene;  // leaving for it finishes a game ("GameOver")
    // A hash of the simulation's state (ball, board, score, timers); the generators' draws
    // (Rng::DrawHash) are added to it by the recorder.
    std::function<std::uint64_t(Scene&)> stateHash;
    // The game's outcome as the scene is left for the finish scene.
    std::function<Result(Scene&)> result;
};
void SetGameHooks(GameHooks hooks);
const GameHooks& Hooks();

// A finished game's replay, as it is made (the store keeps the last and the best).
using FinishedListener = std::function<void(const std::vector<std::uint8_t>& bytes, const Result& result)>;
void SetFinishedListener(FinishedListener listener);
// The replay of the last game finished in this run; empty when none was.
const std::vector<std::uint8_t>& LastFinished();
// Recording is on unless turned off (a tool that only plays back).
void SetRecordingEnabled(bool enabled);
bool Recording();
// The recording so far: its frames, their bytes (frames and checkpoints) and frame time.
struct RecordingSize {
    std::uint32_t frames = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};
RecordingSize CurrentRecording();

// Playback.
enum class Mode {
    Check,  // headless: as fast as it goes, stops at the first mismatch
    Watch,  // in the game, one recorded frame a frame, Escape leaves
};
// The next load of the recorded scene plays `replay` (already decoded for this build).
void Arm(Replay replay, Mode mode);
// Decodes and arms a watch of `bytes`, then loads the recorded scene; false (with the reason
// in the log) when they are not a replay of this build.
bool Watch(const std::vector<std::uint8_t>& bytes);
bool Playing();   // armed or playing
bool Watching();  // a watch is armed or playing
// True from the end of a watch until the next scene load: the finish scene shown again is not a
// newly finished game.
bool BackFromWatch();
// The claimed outcome of the replay being played (for showing the score to come).
const Result& PlayingClaims();

struct Outcome {
    bool finished = false;  // the playback is over
    int status = 0;         // 0 every checkpoint matched, 3 diverged
    std::uint32_t frames = 0;
    Result computed;
    std::uint32_t checkpoints = 0, matched = 0;
    std::uint32_t divergedSecond = 0, divergedCheckpoint = 0;  // 1-based checkpoint
    bool cut = false;       // the run ended before the playback did (status 3)
    std::uint32_t of = 0;   // the replay's frames
    std::string Line() const;  // the "[replay] ..." line
};
const Outcome& LastOutcome();

// Frame loop hooks.
void Install();                       // listens to scene loads
float BeforeFrame(float dt);          // after input; returns the frame time to run
void AfterFrame();                    // after the frame ran
void NoteFocus(bool focused);         // the app lost or got back the focus (before a frame)
// The player's app lost or got back the focus: true when the game should hear of it (not while a
// replay plays, which has its own).
bool LiveFocus(bool focused);
// After a frame: true once a headless playback is over (LastOutcome has how it went).
bool PlaybackOver();
// The run ends: a playback still going is cut short.
void StopPlayback();
void Reset();                         // forget everything (tests)

}  // namespace engine::replay
