// Tiltball: keep the ball on the board.
#include "engine/platform/App.h"
#include "engine/services/LocalGameServices.h"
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
    return engine::RunApp(argc, argv, hooks);
}
