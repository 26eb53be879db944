// Tiltball: keep the ball on the board.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/App.h"
#include "engine/services/LocalGameServices.h"
#include "engine/services/OnlineGameServices.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/DemoReport.h"
#include "game/scenes/Scenes.h"

int main(int argc, char** argv) {
    engine::AppHooks hooks;
    hooks.name = "tiltball";
    hooks.version = TILT_VERSION;
    hooks.firstScene = "Game";
    // --autopilot: a built-in player's hands on the gyroscope, from the first frame on.
    // --demo DIR: the same player plays whole games, and a report of them goes into DIR.
    // Static: in the browser RunApp returns before the frames run, which still use these.
    static std::unique_ptr<game::Autopilot> autopilot;
    static std::unique_ptr<game::DemoReport> report;
    static long long frames = 0;
    hooks.setUp = [&](const engine::Options& opt) {
        if (!opt.replayFile.empty()) {
            // A played-back game reaches no service: its leaderboards live in memory.
            engine::GameServices::SetPlatform(std::make_shared<engine::LocalGameServices>());
        } else if (opt.gameServices == engine::GameServicesMode::Online) {
            engine::OnlineGameServicesOptions online;
            online.boardsUrl = opt.boardsUrl;
            engine::GameServices::SetPlatform(std::make_shared<engine::OnlineGameServices>(std::move(online)));
        } else {
            engine::GameServices::SetPlatform(std::make_shared<engine::LocalGameServices>(
                engine::LocalGameServicesOptions::ForMode(opt.gameServices)));
        }
        game::RegisterScenes();
        if (!opt.demoDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(opt.demoDir, ec);
            report = std::make_unique<game::DemoReport>(opt.demoDir);
        }
    };
    hooks.beforeFrame = [&] {
        const engine::Options& opt = engine::AppOptions();
        if (!opt.autopilot && opt.demoDir.empty()) return;
        if (!autopilot) {
            autopilot = std::make_unique<game::Autopilot>();
            if (!opt.demoDir.empty()) autopilot->PlayWholeGames(engine::Rng::NextOutsideSeed());
            // Its hand's errors are seeded by --seed (a fixed seed without one), never by the
            // clock, and draw on none of the game's generators.
            autopilot->SetSkill(opt.autopilotSkill, opt.seed.value_or(0));
        }
        autopilot->BeforeFrame();
    };
    hooks.screenshot = [&] {
        if (!report) return std::string();
        ++frames;
        report->SetLettingGo(autopilot && autopilot->lettingGo());
        return report->Observe(engine::SceneManager::Active(), engine::Time::unscaledDeltaTime);
    };
    const int status = engine::RunApp(argc, argv, hooks);
    if (report) {
        const engine::Options& opt = engine::AppOptions();
        char header[160];
        std::snprintf(header, sizeof header, "Tiltball demo: %lld frames, %.1f s of game time, seed %s", frames,
                      engine::Time::unscaledTime, opt.seed ? std::to_string(*opt.seed).c_str() : "from the clock");
        const std::string file = (std::filesystem::path(opt.demoDir) / "demo-summary.txt").string();
        if (report->WriteSummary(header)) {
            std::printf("%s", report->Summary(header).c_str());
            std::printf("Demo summary written to %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "tiltball: cannot write the demo summary '%s'\n", file.c_str());
            return status == 0 ? 1 : status;
        }
    }
    return status;
}
