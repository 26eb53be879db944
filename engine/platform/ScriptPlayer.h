#pragma once
// Plays an input script into the input layer, frame by frame, the way a player's hands would:
// a key goes down in its frame and up in the next, a button tap presses the centre of the
// named button and lets go a frame later.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/InputScript.h"

namespace engine {

class Scene;

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

    // Before frame `frame` runs: releases of the previous frame's taps, then this frame's input.
    // Returns false when the script asks to quit at this frame.
    bool BeforeFrame(long long frame, Scene* scene);
    // After the frame ran (and was drawn): dumps and screenshots of this frame.
    void AfterFrame(long long frame, Scene* scene, const std::function<bool(const std::string&)>& screenshot);
    bool WantsScreenshot(long long frame) const;
    bool finished() const { return next_ >= commands_.size() && pendingUps_.empty(); }

    // "[dump] NAME=TEXT" for every active text label of the scene.
    static std::vector<std::string> DumpLabels(Scene& scene);

    // What a "layout" command prints: the screen, its safe area, and each UI graphic on screen
    // with its kind (button, toggle, text, image, or background for a graphic as large as the
    // screen or sitting on a canvas behind the scene) and its rectangle, in pixels.
    static std::vector<std::string> LayoutLines(Scene& scene);

    // What a "state" command prints: KEY=VALUE pairs, one line each, sorted by key.
    using StateValues = std::vector<std::pair<std::string, std::string>>;
    // The game adds its own values (score, ball, board...) to the engine's (scene, time_scale,
    // sounds); a provider's key replaces an engine key of the same name.
    using StateProvider = std::function<void(Scene* scene, StateValues& out)>;
    static void SetStateProvider(StateProvider provider);
    // "[state] KEY=VALUE" lines for the scene (null: no scene is loaded).
    static std::vector<std::string> StateLines(Scene* scene);

private:
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::size_t afterNext_ = 0;
    struct PendingUp { bool pointer; int key; };
    std::vector<PendingUp> pendingUps_;
};

}  // namespace engine
