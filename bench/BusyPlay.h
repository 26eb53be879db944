#pragma once
// A game of "Game" in busy play, for the frame benchmarks and the steady-frame allocation test:
// the wind blowing, two power-ups collected and acting (a doubled score and a widened board) and
// rain falling, all made from the scene's own templates and handed to the spawners as the
// spawners hand them out. The built-in autopilot tilts the board, so the ball stays up.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/core/BallController.h"
#include "game/core/MenuGameController.h"
#include "game/autoplay/Autopilot.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/powerups/PlatformHelpers.h"
#include "game/powerups/ScoreHelpers.h"
#include "game/scenes/Scenes.h"
#include "game/weather/PhenomenonCreator.h"
#include "game/weather/Rain.h"

namespace tiltbench {

class BusyPlay {
public:
    static constexpr float kFrame = 1.0f / 60;

    // seed != 0 makes every generator of the scene derive from it (a repeatable game).
    explicit BusyPlay(const char* assetDir, unsigned seed = 0) {
            engine::Debug::SetStderrEnabled(std::getenv("TILT_BENCH_LOG") != nullptr);
        engine::Resources::SetRoot(assetDir);
        if (seed) engine::Rng::SetProcessSeed(seed);
        game::RegisterScenes();
        engine::Input::Reset();
        autopilot_ = std::make_unique<game::Autopilot>();  // gyroscope present from here on
        engine::SceneManager::LoadNow("Game");
        for (int i = 0; i < 3; ++i) Frame();
        scene().FindObjectOfType<game::MenuGameController>()->ShowGameStuff();
        Frame();

        // Two power-ups and a rain shower, as the spawners would drop them.
        helpers_ = scene().FindObjectOfType<game::GameHelperCreator>();
        weather_ = scene().FindObjectOfType<game::PhenomenonCreator>();
        double_ = DropHelper<game::DoubleScorerHelper>();
        widener_ = DropHelper<game::PlatformWidener>();
        if (weather_) {
            for (const engine::Template& t : weather_->phenomenonTemplates) {
                engine::Scene probe("probe");
                engine::GameObject* p = t(probe);
                if (!p || !p->GetComponent<game::Rain>()) continue;
                engine::GameObject* o = scene().Instantiate(t);
                auto* r = o ? o->GetComponent<game::Rain>() : nullptr;
                if (!r) break;
                rain_ = r->ref<game::Rain>();
                r->SetPlatform(weather_->platform);
                r->SetGamePanel(weather_->gamePanel);
                r->SetPhenomenonText(weather_->phenomenonText);
                r->SetActivated();
                weather_->isAnyPhenomenonActive = true;
                weather_->activePhenomenon = o->ref();
                break;
            }
        }
        Frame();  // their first frame: they take their start positions, the rain begins
        // A tap collects both power-ups.
        Input();
        engine::Input::SetPointer(true, {270.0f, 480.0f});
        RunFrame();
        Input();
        engine::Input::SetPointer(false, {270.0f, 480.0f});
        RunFrame();
        // Let the rain fill the sky before measuring.
        for (int i = 0; i < 120; ++i) Frame();
    }
    ~BusyPlay() {
        engine::SceneManager::Unload();
        engine::Rng::ClearProcessSeed();
        engine::Input::Reset();
    }
    BusyPlay(const BusyPlay&) = delete;
    BusyPlay& operator=(const BusyPlay&) = delete;

    engine::Scene& scene() const { return *engine::SceneManager::Active(); }

    // What has stopped of the busy play; empty while everything is still going.
    std::string Quiet() const {
        std::string out;
        if (!double_ || !double_->isActive) out += " no-double-score";
        if (!widener_ || !widener_->isActive) out += " no-widener";
        if (!rain_ || !rain_->isRainy) out += " no-rain";
        if (!scene().Find("Ball")) out += " no-ball";
        return out;
    }
    bool Busy() const { return Quiet().empty(); }

    // Keeps the effects going for ever (their timers would end them after a few seconds).
    void KeepBusy() {
        if (double_) double_->totalTimeActive = game::DoubleScorerHelper::DURATION;
        if (widener_) widener_->totalTimeActive = game::PlatformWidener::DURATION;
        if (rain_) rain_->time = 0.0f;
    }

    // Holds everything that would happen next: no change of wind (and no log line), no new
    // power-up in the coming frames. The rain keeps the weather spawner waiting by itself.
    void HoldEvents() {
        if (auto* w = scene().FindObjectOfType<game::WindController>()) w->time = 0.0;
        if (helpers_) helpers_->nextHelperGeneratedAfter = game::GameHelperCreator::MAX_TIME_NEW_HELP;
    }

    // What the player and the program do around one frame: the autopilot's hands on the
    // gyroscope before it, the store's commit after it.
    // A ball that slips off anyway is put back on the board before it reaches the floor line,
    // so the game never leaves play.
    void Input() {
        engine::Input::BeginFrame();
        if (engine::GameObject* ball = scene().Find("Ball"); ball && ball->transform().position().y < RESCUE_HEIGHT) {
            ++rescues;
            if (auto* b = ball->GetComponent<game::BallController>()) b->ResetSpeed();
            ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
        }
        autopilot_->BeforeFrame();
    }
    static constexpr float RESCUE_HEIGHT = -4.0f;
    long rescues = 0;  // balls put back so far
    static void Commit() { engine::PlayerPrefs::Commit(); }

    void Frame() {
        Input();
        RunFrame();
    }

private:
    void RunFrame() {
        KeepBusy();
        engine::Engine::RunFrame(kFrame);
        Commit();
    }

    // The spawner's template that makes `Kind` (each template makes one kind).
    template <typename Kind>
    engine::Ref<Kind> DropHelper() {
        if (!helpers_) return {};
        for (const engine::Template& t : helpers_->gameHelperTemplates) {
            engine::Scene probe("probe");
            engine::GameObject* p = t(probe);
            if (!p || !p->GetComponent<Kind>()) continue;
            engine::GameObject* o = scene().Instantiate(t);
            auto* h = o ? o->GetComponent<Kind>() : nullptr;
            if (!h) return {};
            h->SetPlatform(helpers_->activePlatform);
            helpers_->isAnyHelperActive = true;
            helpers_->activeHelper = o->ref();
            return h->template ref<Kind>();
        }
        return {};
    }

    std::unique_ptr<game::Autopilot> autopilot_;
    game::GameHelperCreator* helpers_ = nullptr;
    game::PhenomenonCreator* weather_ = nullptr;
    engine::Ref<game::DoubleScorerHelper> double_;
    engine::Ref<game::PlatformWidener> widener_;
    engine::Ref<game::Rain> rain_;
};

}  // namespace tiltbench
