/*
 * Records a visit to the game's scene frame by frame, or feeds a recorded one back, and compares
 * state hashes to tell whether the same game came out. Scene loads drive it: OnLoad closes the
 * running playback or recording, then may start the next. Between loads, BeforeFrame stores the
 * live frame or replaces it with a recorded one, and AfterFrame takes or compares checkpoints; the
 * two are called as a pair around a frame, linked by frameOpen. Everything sits in one Session
 * without locks, while clock, screen, input, random and prefs globals are read and overwritten
 * along the way.
 */
#include "engine/platform/ReplaySession.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/replay/BuildId.h"

namespace engine::replay {
namespace {

// Filled by position in CurrentClock and BeginPlayback, so the order of the fields matters: two
// swapped doubles would still compile.
struct ClockState {
    double time = 0, unscaledTime = 0, fixedTime = 0, remainder = 0;
    long long frameCount = 0;
    float timeScale = 1.0f;
    ScreenState screen;
};

struct Recorder {
    bool enabled = true;
    bool active = false;
    Start start;
    FrameWriter frames{Start{}};
    std::vector<Checkpoint> checkpoints;
    double seconds = 0.0;        // frame times used so far
    std::uint32_t nextSecond = 1;  // the next whole second that gets a checkpoint
    // Focus change waiting for the next recorded frame: 0 none, 1 lost, 2 gained, 3 lost then
    // gained, 4 gained then lost.
    std::uint8_t pendingFocus = 0;
    bool frameOpen = false;        // a frame was recorded and has not ended yet
};

struct Player {
    bool armed = false;
    bool active = false;
    Mode mode = Mode::Check;
    Replay replay;
    std::unique_ptr<FrameReader> reader;
    std::vector<std::uint32_t> seconds;  // of each checkpoint
    std::size_t nextCheckpoint = 0;
    std::uint32_t frame = 0;             // frames played
    // Once set, no further recorded frame is fed in. It also keeps BeforeFrame from asking for the
    // finish scene twice.
    bool leaving = false;                // a watch left on Escape, or ran out
    bool diverged = false;
    bool frameOpen = false;              // a recorded frame is running
    ClockState live;                     // the watching game's own clock, given back at the end
    InputState liveInput;
    bool liveFocused = true;
};

struct Session {
    GameHooks hooks;
    FinishedListener finished;
    std::vector<std::uint8_t> lastFinished;
    Recorder rec;
    Player play;
    // Kept outside Player so that it outlives Arm, which replaces the Player; BeginPlayback is
    // what clears it.
    Outcome outcome;
    bool backFromWatch = false;
};

Session& S() {
    static Session s;
    return s;
}

// Insets go left, top, right, bottom; ApplyScreen reads them back in the same order.
ScreenState CurrentScreen() {
    ScreenState s;
    s.width = Screen::width;
    s.height = Screen::height;
    s.insets[0] = Screen::safeAreaInsets.left;
    s.insets[1] = Screen::safeAreaInsets.top;
    s.insets[2] = Screen::safeAreaInsets.right;
    s.insets[3] = Screen::safeAreaInsets.bottom;
    return s;
}

void ApplyScreen(const ScreenState& s) {
    Screen::width = s.width;
    Screen::height = s.height;
    Screen::safeAreaInsets = {s.insets[0], s.insets[1], s.insets[2], s.insets[3]};
}

ClockState CurrentClock() {
    return {Time::time, Time::unscaledTime, Time::fixedTime, Engine::Remainder(), Time::frameCount, Time::timeScale,
            CurrentScreen()};
}

void ApplyClock(const ClockState& c) {
    Time::time = c.time;
    Time::unscaledTime = c.unscaledTime;
    Time::fixedTime = c.fixedTime;
    Engine::SetRemainder(c.remainder);
    Time::frameCount = c.frameCount;
    Time::timeScale = c.timeScale;
    ApplyScreen(c.screen);
}

// Depends on order: mixing the same values in another sequence gives another hash, so recording
// and playback must feed them alike.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}

// Used for recorded and for compared checkpoints alike, so a change here affects both sides.
// Without a stateHash hook only the random draws and the time scale are covered.
std::uint64_t Hash(Scene& scene) {
    const Session& s = S();
    std::uint64_t h = s.hooks.stateHash ? s.hooks.stateHash(scene) : 0;
    h = Mix(h, Rng::DrawHash());
    std::uint32_t scale;
    static_assert(sizeof scale == sizeof Time::timeScale);
    // The bits of the float are hashed, not a rounded number, so even the smallest difference in
    // time scale counts as a mismatch.
    std::memcpy(&scale, &Time::timeScale, sizeof scale);
    return Mix(h, scale);
}

// Does nothing when the state is already the wanted one, so the listener hears real changes only.
// The listener gets the opposite flag: true means focus was lost.
void ApplyFocusChange(bool focused) {
    if (Application::isFocused == focused) return;
    Application::isFocused = focused;
    if (Application::onFocusChanged) Application::onFocusChanged(!focused);
}

// Recording.

void BeginRecording() {
    Session& s = S();
    Recorder& r = s.rec;
    r.active = true;
    r.start = Start{};
    // The seed is stored and the session started from it at once, so that playback can start its
    // generators from the same number.
    r.start.seed = Rng::NextSeed();
    Rng::BeginSession(r.start.seed);
    const ClockState c = CurrentClock();
    r.start.screen = c.screen;
    r.start.time = c.time;
    r.start.unscaledTime = c.unscaledTime;
    r.start.fixedTime = c.fixedTime;
    r.start.remainder = c.remainder;
    r.start.frameCount = c.frameCount;
    r.start.timeScale = c.timeScale;
    r.start.focused = Application::isFocused;
    r.start.input = Input::Capture();
    // Needs the completed start state, since playback gives its FrameReader the same Start; keep
    // it after the assignments above.
    r.frames.Reset(r.start);
    r.checkpoints.clear();
    r.seconds = 0.0;
    r.nextSecond = 1;
    r.pendingFocus = 0;
    r.frameOpen = false;
    PlayerPrefs::BeginReadLog();
}

// Turns the visit into an encoded replay if it ended in the finish scene with at least one frame,
// and otherwise drops it. Called from inside the last frame, before its AfterFrame, so the closing
// checkpoint is taken here.
void EndRecording(Scene* leaving, const std::string& next) {
    Session& s = S();
    Recorder& r = s.rec;
    r.active = false;
    // Taken before the early return, so the read log is closed for abandoned visits too.
    r.start.stored = PlayerPrefs::EndReadLog();
    if (!leaving || next != s.hooks.finishScene || r.frames.count() == 0) return;
    Replay replay;
    replay.buildId = BuildId();
    replay.frameCount = r.frames.count();
    replay.durationMs = DurationMs(r.seconds);
    replay.claimed = s.hooks.result ? s.hooks.result(*leaving) : Result{};
    replay.start = std::move(r.start);
    replay.checkpoints = std::move(r.checkpoints);
    // Checkpoint frames count from 0: after 600 recorded frames the closing one is on frame 599.
    // The zero-frame return above keeps this subtraction from wrapping.
    replay.checkpoints.push_back({r.frames.count() - 1, Hash(*leaving)});
    replay.frames = r.frames.TakeBytes();
    s.lastFinished = Encode(replay);
    if (s.lastFinished.size() > kMaxFileBytes) {
        Debug::Log("Replay of the finished game not kept: " + std::to_string(s.lastFinished.size()) +
                   " bytes is more than a replay may hold");
        s.lastFinished.clear();
        return;
    }
    if (s.finished) s.finished(s.lastFinished, replay.claimed);
}

// Playback.

void Diverge(std::size_t checkpoint) {
    Session& s = S();
    Player& p = s.play;
    p.diverged = true;
    s.outcome.status = 3;
    s.outcome.divergedCheckpoint = static_cast<std::uint32_t>(checkpoint + 1);
    s.outcome.divergedSecond = checkpoint < p.seconds.size() ? p.seconds[checkpoint] : 0;
    if (p.mode == Mode::Watch)
        Debug::Log("Replay: the game played back differs from the one recorded from second " +
                   std::to_string(s.outcome.divergedSecond));
}

// Compares the next expected checkpoint with the running scene. `last` is true when the scene is
// being left; the final checkpoint must be met exactly then and the others must not, so a game
// that ends too early or too late differs even if its hash agrees.
void Check(Scene& scene, bool last) {
    Session& s = S();
    Player& p = s.play;
    if (p.diverged || p.nextCheckpoint >= p.replay.checkpoints.size()) return;
    const std::size_t k = p.nextCheckpoint;
    const Checkpoint& c = p.replay.checkpoints[k];
    const bool isFinal = k + 1 == p.replay.checkpoints.size();
    if (c.frame != p.frame || isFinal != last || Hash(scene) != c.hash) {
        Diverge(k);
        return;
    }
    ++p.nextCheckpoint;
    ++s.outcome.matched;
}

void BeginPlayback() {
    Session& s = S();
    Player& p = s.play;
    p.armed = false;
    p.active = true;
    // The live clock, input and focus must be saved before the recorded ones overwrite them below;
    // EndPlayback hands them back after a watch.
    p.live = CurrentClock();
    p.liveInput = Input::Capture();
    p.liveFocused = Application::isFocused;
    const Start& st = p.replay.start;
    Rng::BeginSession(st.seed);
    ApplyClock({st.time, st.unscaledTime, st.fixedTime, st.remainder, st.frameCount, st.timeScale, st.screen});
    Input::Restore(st.input);
    Application::isFocused = st.focused;
    PlayerPrefs::BeginSandbox(st.stored);
    p.reader = std::make_unique<FrameReader>(p.replay.frames, st);
    s.outcome = Outcome{};
    s.outcome.checkpoints = static_cast<std::uint32_t>(p.replay.checkpoints.size());
}

// With a scene being left, judges the ending before cleaning up; a null `leaving` skips that and
// only cleans up. A playback already leaving or diverged is not judged again.
void EndPlayback(Scene* leaving, const std::string& next) {
    Session& s = S();
    Player& p = s.play;
    p.active = false;
    if (leaving && !p.leaving && !p.diverged) {
        // The game ended here: the last checkpoint and the claims must agree.
        if (next != s.hooks.finishScene) {
            Diverge(p.nextCheckpoint);
        } else {
            // Computed before the check, so the outcome holds the played score even when the last
            // checkpoint differs.
            s.outcome.computed = s.hooks.result ? s.hooks.result(*leaving) : Result{};
            Check(*leaving, true);
            if (!p.diverged && s.outcome.computed != p.replay.claimed) Diverge(p.replay.checkpoints.size() - 1);
        }
    }
    s.outcome.finished = true;
    // AfterFrame has not counted the running frame yet: leaving during frame 599 gives 600 frames.
    s.outcome.frames = p.frameOpen ? p.frame + 1 : p.frame;
    PlayerPrefs::EndSandbox();
    if (p.mode == Mode::Watch) {
        // The watching game's clock goes on from where it was, by the time watched.
        ClockState c = p.live;
        // Only the frame count moves on; the saved times go back unchanged.
        c.frameCount += static_cast<long long>(p.frame) + 1;
        ApplyClock(c);
        InputState in = p.liveInput;
        // Keys and pointer held when the watch began may have been let go since, so they come back
        // as released.
        in.keysHeld = in.keysDown = 0;
        in.pointerHeld = in.pointerDown = in.pointerUp = false;
        Input::Restore(in);
        Application::isFocused = p.liveFocused;
    }
    p.reader.reset();
}

// Closes the old visit before opening the new one, so reloading the recorded scene ends one
// recording and starts another. An armed replay goes before recording and stays armed while other
// scenes load.
void OnLoad(Scene* leaving, const std::string& next) {
    Session& s = S();
    s.backFromWatch = false;
    if (s.play.active) {
        s.backFromWatch = s.play.mode == Mode::Watch;
        EndPlayback(leaving, next);
    }
    else if (s.rec.active) EndRecording(leaving, next);
    if (next != s.hooks.scene) return;
    if (s.play.armed) BeginPlayback();
    else if (s.rec.enabled) BeginRecording();
}

}  // namespace

// `cut` is tested first because StopPlayback also sets status 3, which would otherwise print as a
// divergence.
std::string Outcome::Line() const {
    char line[160];
    if (cut)
        std::snprintf(line, sizeof line, "[replay] stopped before the end, at frame %u of %u", frames, of);
    else if (status == 0)
        std::snprintf(line, sizeof line, "[replay] frames=%u score=%lld best=%lld checkpoints=%u/%u", frames,
                      static_cast<long long>(computed.score), static_cast<long long>(computed.best), matched,
                      checkpoints);
    else
        std::snprintf(line, sizeof line, "[replay] diverged at second %u (checkpoint %u)", divergedSecond,
                      divergedCheckpoint);
    return line;
}

void SetGameHooks(GameHooks hooks) { S().hooks = std::move(hooks); }
const GameHooks& Hooks() { return S().hooks; }
void SetFinishedListener(FinishedListener listener) { S().finished = std::move(listener); }
const std::vector<std::uint8_t>& LastFinished() { return S().lastFinished; }
// Read only when the recorded scene loads, so a recording already running goes on after this is
// turned off.
void SetRecordingEnabled(bool enabled) { S().rec.enabled = enabled; }
bool Recording() { return S().rec.active; }
RecordingSize CurrentRecording() {
    const Recorder& r = S().rec;
    return {r.frames.count(), r.frames.bytes().size() + r.checkpoints.size() * 12, r.seconds};
}

// Replaces the whole Player, then runs a reader of its own through the frames to find checkpoint
// times; the playback's reader is created later, in BeginPlayback.
void Arm(Replay replay, Mode mode) {
    Player& p = S().play;
    p = Player{};
    p.armed = true;
    p.mode = mode;
    p.replay = std::move(replay);
    // The second each checkpoint falls in, from the frame times.
    FrameReader reader(p.replay.frames, p.replay.start);
    Frame f;
    double seconds = 0.0;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < p.replay.frameCount && k < p.replay.checkpoints.size() && reader.Next(f); ++i) {
        // Uses UsedFrameTime as the recorder does, so both sums agree. A checkpoint reached at
        // 5.02 seconds is listed under second 5.
        seconds += static_cast<double>(UsedFrameTime(f.dt));
        while (k < p.replay.checkpoints.size() && p.replay.checkpoints[k].frame == i) {
            p.seconds.push_back(static_cast<std::uint32_t>(std::floor(seconds)));
            ++k;
        }
    }
}

// When decoding fails, nothing is armed and no scene is loaded. Otherwise the playback itself
// begins in OnLoad, once the scene load comes through.
bool Watch(const std::vector<std::uint8_t>& bytes) {
    Decoded d = Decode(bytes, BuildId());
    if (!d.replay) {
        Debug::Log("Replay cannot be played: " + d.error);
        return false;
    }
    Arm(std::move(*d.replay), Mode::Watch);
    SceneManager::LoadScene(S().hooks.scene);
    return true;
}

bool Playing() { return S().play.armed || S().play.active; }
bool BackFromWatch() { return S().backFromWatch; }
bool Watching() { return Playing() && S().play.mode == Mode::Watch; }
const Result& PlayingClaims() { return S().play.replay.claimed; }
const Outcome& LastOutcome() { return S().outcome; }

// Has to run before the recorded scene loads, since recording and playback start only in OnLoad.
void Install() { SceneManager::SetLoadListener(OnLoad); }

float BeforeFrame(float dt) {
    Session& s = S();
    Player& p = s.play;
    if (p.active) {
        // Reads the player's own Escape, so it must come before the recorded input is restored
        // further down.
        const bool escape = Input::GetKeyDown(KeyCode::Escape);
        if (p.mode == Mode::Watch && (escape || p.frame >= p.replay.frameCount) && !p.leaving) {
            p.leaving = true;
            SceneManager::LoadScene(s.hooks.finishScene);
        }
        Frame f;
        if (p.leaving || p.frame >= p.replay.frameCount || !p.reader->Next(f)) {
            // Nothing more to play: the frame only lets the scene go.
            InputState still;
            still.gyroPresent = Input::Capture().gyroPresent;
            Input::Restore(still);
            if (!p.leaving) {
                p.leaving = true;
                if (p.mode == Mode::Watch) SceneManager::LoadScene(s.hooks.finishScene);
            }
            // A zero frame time, with the empty input above, keeps the scene from being driven
            // further while it waits to be left.
            return 0.0f;
        }
        p.frameOpen = true;
        Input::Restore(f.input);
        ApplyScreen(f.screen);
        switch (f.focus) {
            case 1: ApplyFocusChange(false); break;
            case 2: ApplyFocusChange(true); break;
            case 3: ApplyFocusChange(false); ApplyFocusChange(true); break;
            case 4: ApplyFocusChange(true); ApplyFocusChange(false); break;
            default: break;
        }
        return f.dt;
    }
    if (s.rec.active) {
        Recorder& r = s.rec;
        if (r.frames.count() >= kMaxFrames) {
            Debug::Log("Replay: this game is too long to be recorded further; it will not be kept");
            // With `active` off, OnLoad will not call EndRecording for this visit, so no replay is
            // made and the read log has to be closed here.
            r.active = false;
            PlayerPrefs::EndReadLog();
            return dt;
        }
        Frame f;
        f.dt = dt;
        f.input = Input::Capture();
        f.screen = CurrentScreen();
        // Focus changes noted since the previous recorded frame belong to this one, and are
        // cleared so that they are not played twice.
        f.focus = r.pendingFocus;
        r.pendingFocus = 0;
        r.frames.Add(f);
        r.frameOpen = true;
        r.seconds += static_cast<double>(UsedFrameTime(dt));
    }
    return dt;
}

void AfterFrame() {
    Session& s = S();
    Player& p = s.play;
    if (p.active) {
        if (!p.frameOpen) return;  // the playback began at the end of this frame
        p.frameOpen = false;
        if (p.leaving) return;
        if (Scene* scene = SceneManager::Active(); scene && !p.diverged) {
            const std::size_t k = p.nextCheckpoint;
            // The final checkpoint is met in EndPlayback. One that turns up here means the
            // recorded game ended on this frame and this one did not, which Check reports as a
            // divergence.
            if (k < p.replay.checkpoints.size() && p.replay.checkpoints[k].frame == p.frame) Check(*scene, false);
        }
        // Counted after the check, because checkpoints name the 0-based frame that has just run.
        ++p.frame;
        if (p.diverged && p.mode == Mode::Check) p.leaving = true;
        return;
    }
    Recorder& r = s.rec;
    if (!r.active || !r.frameOpen) return;  // none, or it began at the end of this frame
    r.frameOpen = false;
    // At most one checkpoint a frame: if the sum goes from 0.9 to 3.2, nextSecond moves from 1 to
    // 4 and a single checkpoint is stored.
    if (r.seconds >= static_cast<double>(r.nextSecond)) {
        while (r.seconds >= static_cast<double>(r.nextSecond)) ++r.nextSecond;
        if (Scene* scene = SceneManager::Active()) r.checkpoints.push_back({r.frames.count() - 1, Hash(*scene)});
    }
}

void NoteFocus(bool focused) {
    Recorder& r = S().rec;
    if (!r.active) return;
    // 3 - code is the opposite change: a loss (1) followed by a gain (2) becomes 3, a gain
    // followed by a loss becomes 4. After 3 or 4 a further change stores just its own code.
    const std::uint8_t code = focused ? 2 : 1;
    if (r.pendingFocus == 0) r.pendingFocus = code;
    else if (r.pendingFocus == 3 - code) r.pendingFocus = focused ? 3 : 4;
    else r.pendingFocus = code;  // three changes between two frames: the last two tell
}

bool LiveFocus(bool focused) {
    Player& p = S().play;
    if (!p.active) return true;
    // Remembered so that the end of a watch gives the game the real focus state, not the one from
    // before it.
    p.liveFocused = focused;
    return false;
}

void StopPlayback() {
    Session& s = S();
    Player& p = s.play;
    if (!p.active && !p.armed) return;
    // Read before EndPlayback, which sets the flag itself.
    const bool finished = s.outcome.finished;
    if (p.active) EndPlayback(nullptr, std::string());
    p.armed = false;
    if (!finished) {
        s.outcome.finished = true;
        s.outcome.cut = true;
        s.outcome.status = 3;
        s.outcome.frames = p.frame;
        s.outcome.of = p.replay.frameCount;
    }
}

// For a check, also ends a playback whose frames ran out while the scene was still there. A watch
// gives false while it is active, as it ends through a scene load.
bool PlaybackOver() {
    Session& s = S();
    Player& p = s.play;
    if (!p.active) return s.outcome.finished;
    if (p.mode != Mode::Check || !(p.diverged || p.frame >= p.replay.frameCount)) return false;
    // The recorded game was left at its last frame; this one was not (or it differed before).
    if (!p.diverged) Diverge(p.nextCheckpoint);
    EndPlayback(nullptr, std::string());
    return true;
}

// The prefs sandbox and read log live outside Session, so they are closed first. The hooks
// survive; the listener, last replay and recording switch return to their defaults.
void Reset() {
    Session& s = S();
    if (s.play.active) PlayerPrefs::EndSandbox();
    if (s.rec.active) PlayerPrefs::EndReadLog();
    const GameHooks hooks = s.hooks;
    s = Session{};
    s.hooks = hooks;
}

}  // namespace engine::replay
