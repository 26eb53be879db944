/*
 * Replays a parsed script against the running game and prints what the script asks to see.
 * BeforeFrame feeds presses, keys, taps and gyroscope rates into the input layer; AfterFrame
 * handles dumps, layouts, states and screenshots, which need the finished frame. Each walks the
 * same sorted command list with its own index, so the frame number passed in must not go
 * backwards. Taps and keys leave an entry in `pendingUps_`, which the next BeforeFrame turns into
 * a release. The state provider is shared by all players and not tied to one script.
 */
#include "engine/platform/ScriptPlayer.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/Excerpt.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTree.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {
bool KeyFromName(const std::string& n, KeyCode& k) {
    if (n == "LEFT") k = KeyCode::LeftArrow;
    else if (n == "RIGHT") k = KeyCode::RightArrow;
    else if (n == "UP") k = KeyCode::UpArrow;
    else if (n == "DOWN") k = KeyCode::DownArrow;
    else if (n == "ESCAPE") k = KeyCode::Escape;
    else return false;
    return true;
}

ScriptPlayer::StateProvider& Provider() {
    // A local static is built on first use, so a provider can be set from another file's static
    // initialiser.
    static ScriptPlayer::StateProvider provider;
    return provider;
}

// The names of the clips the scene's audio sources are playing now, sorted, each once; "none".
std::string PlayingClips(Scene& scene) {
    std::vector<std::string> names;
    for (const auto& o : scene.objects()) {
        if (o->IsDestroyed()) continue;
        for (const auto& c : o->components())
            if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && a->clip && a->isPlaying())
                names.push_back(a->clip->name);
    }
    // std::unique removes only neighbouring duplicates, so the sort must come first: roll, hit,
    // roll becomes "hit,roll". It also keeps the output independent of the order of objects.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out.empty() ? "none" : out;
}

template <typename T>
GameObject* FindWidget(Scene& scene, const std::string& name) {
    // Takes the first active match in scene order. The RectTransform is required here because
    // BeforeFrame uses it without a null check.
    for (auto& o : scene.objects())
        if (o->name == name && o->activeInHierarchy() && o->GetComponent<T>() && o->GetComponent<RectTransform>())
            return o.get();
    return nullptr;
}
}  // namespace

bool ScriptPlayer::BeforeFrame(long long frame, Scene* scene) {
    // Releases go first, so a key scripted for frames 5 and 6 goes up and then down again in frame
    // 6 instead of staying held.
    for (const PendingUp& up : pendingUps_) {
        if (up.pointer) Input::SetPointer(false, Input::mousePosition());
        else Input::SetKey(static_cast<KeyCode>(up.key), false);
    }
    pendingUps_.clear();
    bool keepGoing = true;
    while (next_ < commands_.size() && commands_[next_].frame <= frame) {
        const ScriptCommand& c = commands_[next_++];
        // A command whose frame has already passed is consumed but not run. If the first call is
        // for frame 10, a press at frame 8 is lost.
        if (c.frame < frame) continue;
        glm::vec2 screen{static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
        switch (c.kind) {
            case ScriptCommand::Kind::Press:
                // Script positions are fractions of the screen: 0.25 0.5 on an 800 by 600 screen
                // presses at (200, 300).
                Input::SetPointer(true, glm::vec2(c.x, c.y) * screen);
                break;
            case ScriptCommand::Kind::Release:
                Input::SetPointer(false, Input::mousePosition());
                break;
            case ScriptCommand::Kind::Key: {
                KeyCode k;
                if (KeyFromName(c.arg, k)) {
                    Input::SetKey(k, true);
                    pendingUps_.push_back({false, static_cast<int>(k)});
                }
                break;
            }
            case ScriptCommand::Kind::Gyro:
                Input::SetGyroRate({c.x, c.y, c.z});
                break;
            case ScriptCommand::Kind::Button:
            case ScriptCommand::Kind::Toggle: {
                bool isButton = c.kind == ScriptCommand::Kind::Button;
                GameObject* w = !scene ? nullptr
                                : isButton ? FindWidget<Button>(*scene, c.arg)
                                           : FindWidget<Toggle>(*scene, c.arg);
                // A missing widget, or no scene at all, is logged with its script line and the
                // script goes on.
                if (!w) {
                    Debug::Log("Input script line " + std::to_string(c.line) + ": no active " +
                               (isButton ? "button" : "toggle") + " named " + QuoteExcerpt(c.arg) + " at frame " +
                               std::to_string(frame));
                    break;
                }
                glm::vec2 centre = w->GetComponent<RectTransform>()->ScreenRect().center();
                Input::SetPointer(true, centre);
                // The release happens wherever the pointer is by then; the key value is unused for
                // a pointer entry.
                pendingUps_.push_back({true, 0});
                break;
            }
            case ScriptCommand::Kind::Quit:
                // Quitting does not leave the loop, so later commands of the same frame still
                // reach the input layer.
                keepGoing = false;
                break;
            case ScriptCommand::Kind::Dump:
            case ScriptCommand::Kind::Screenshot:
            case ScriptCommand::Kind::State:
            case ScriptCommand::Kind::Layout:
                break;
        }
    }
    return keepGoing;
}

bool ScriptPlayer::WantsScreenshot(long long frame) const {
    // Looks ahead from AfterFrame's index without moving it. Ask before AfterFrame runs for this
    // frame, since afterwards the command has been passed and the answer is false.
    for (std::size_t i = afterNext_; i < commands_.size() && commands_[i].frame <= frame; ++i)
        if (commands_[i].frame == frame && commands_[i].kind == ScriptCommand::Kind::Screenshot) return true;
    return false;
}

void ScriptPlayer::AfterFrame(long long frame, Scene* scene,
                              const std::function<bool(const std::string&)>& screenshot) {
    while (afterNext_ < commands_.size() && commands_[afterNext_].frame <= frame) {
        const ScriptCommand& c = commands_[afterNext_++];
        if (c.frame < frame) continue;
        if (c.kind == ScriptCommand::Kind::Dump && scene) {
            for (const auto& line : DumpLabels(*scene)) std::printf("%s\n", line.c_str());
            // Flushed at once because stdout is usually buffered when it goes to a pipe or file,
            // and a reader would otherwise see the lines late.
            std::fflush(stdout);
        } else if (c.kind == ScriptCommand::Kind::Layout && scene) {
            for (const auto& line : LayoutLines(*scene)) std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        } else if (c.kind == ScriptCommand::Kind::State) {
            for (const auto& line : StateLines(scene)) std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        } else if (c.kind == ScriptCommand::Kind::Screenshot) {
            // An empty callback and one that returns false are treated alike: the failure is
            // logged and the run continues.
            if (!screenshot || !screenshot(c.arg))
                Debug::Log("Screenshot " + QuoteExcerpt(c.arg) + " not written: nothing is being drawn");
        }
    }
}

std::vector<std::string> ScriptPlayer::DumpLabels(Scene& scene) {
    std::vector<std::string> out;
    for (auto& o : scene.objects())
        if (o->activeInHierarchy())
            if (auto* t = o->GetComponent<Text>(); t && t->enabled) out.push_back("[dump] " + o->name + "=" + t->text);
    return out;
}

std::vector<std::string> ScriptPlayer::LayoutLines(Scene& scene) {
    auto rect = [](const Rect& r) {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f,%.1f", r.x, r.y, r.w, r.h);
        return std::string(text);
    };
    const Rect screen{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    std::vector<std::string> out{"[layout] screen=" + rect(screen), "[layout] safe_area=" + rect(Canvas::ScreenSafeArea())};
    std::vector<UiItem> items;
    CollectUi(scene, items);
    for (const UiItem& it : items) {
        GameObject* o = it.graphic->gameObject();
        auto* rt = o->GetComponent<RectTransform>();
        if (!rt) continue;
        const Rect r = rt->ScreenRect();
        // A full-screen layer (a dim, a picture, the scene change's curtain while it slides).
        const bool covers = r.w >= screen.w - 0.5f && r.h >= screen.h - 0.5f;
        // The first match wins, so the order matters: a full-screen graphic is a background even
        // if it has a Button, and a text on a button's own object is reported as the button. The
        // half-pixel tolerance lets a width of 799.6 cover a screen of 800.
        const char* kind = it.canvas->behindScene || covers ? "background"
                           : o->GetComponent<Button>()      ? "button"
                           : o->GetComponent<Toggle>()      ? "toggle"
                           : dynamic_cast<Text*>(it.graphic) ? "text"
                                                             : "image";
        out.push_back("[layout] " + o->name + "=" + kind + " " + rect(r));
    }
    return out;
}

void ScriptPlayer::SetStateProvider(StateProvider provider) { Provider() = std::move(provider); }

std::vector<std::string> ScriptPlayer::StateLines(Scene* scene) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", Time::timeScale);
    // The map sorts the lines by key and holds one value per key, which is what lets a provider
    // replace an engine value.
    std::map<std::string, std::string> values{
        {"scene", scene ? scene->name() : "none"},
        {"time_scale", scale},
        {"sounds", scene ? PlayingClips(*scene) : "none"},
    };
    // An unset provider tests as false and is skipped. One that is set must accept a null scene.
    if (const StateProvider& provider = Provider()) {
        StateValues extra;
        provider(scene, extra);
        // If the provider gives the same key twice, the later value wins.
        for (auto& [key, value] : extra) values[key] = std::move(value);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : values) out.push_back("[state] " + key + "=" + value);
    return out;
}

}  // namespace engine
