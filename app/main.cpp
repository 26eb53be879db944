// Tiltball: keep the ball on the board.
#include <memory>

#include "engine/platform/App.h"
#include "engine/services/LocalGameServices.h"
#include "game/environment/Autopilot.h"
#include "game/scenes/Scenes.h"

int main(int argc, char** argv) {
    engine::AppHooks hooks;
    hooks.name = "tiltball";
    hooks.version = TILT_VERSION;
    hooks.firstScene = "Game";
    hooks.setUp = [](const engine::Options& opt) {
        engine::GameServices::SetPlatform(std::make_shared<engine::LocalGameServices>(
            engine::LocalGameServicesOptions::ForMode(opt.gameServices)));
        game::RegisterScenes();
    };
    // --autopilot: a built-in player's hands on the gyroscope, from the first frame on.
    std::unique_ptr<game::Autopilot> autopilot;
    hooks.beforeFrame = [&autopilot] {
        if (!engine::AppOptions().autopilot) return;
        if (!autopilot) autopilot = std::make_unique<game::Autopilot>();
        autopilot->BeforeFrame();
    };
    return engine::RunApp(argc, argv, hooks);
}
