// tiltball-verify: plays a replay file back with the game's own code and says whether it is the
// game it claims to be. No window, no sound, no network, no saved data: the replay brings
// everything the game reads. Prints what `tiltball --headless --no-render --replay FILE` prints
// and, when every checkpoint matched, the computed total and falls.
//   tiltball-verify [--log FILE] REPLAY   exit 0 matched, 3 diverged, 2 not a replay of this build
//   tiltball-verify --build-id            this program's build id
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/ReplaySession.h"
#include "engine/replay/BuildId.h"
#include "engine/services/LocalGameServices.h"
#include "game/scenes/Scenes.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tiltball-verify [--log FILE] REPLAY | --build-id\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--build-id") {
        std::printf("%s\n", engine::replay::BuildId());
        return 0;
    }
    std::string log, file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--log" && i + 1 < args.size()) log = args[++i];
        else if (!args[i].empty() && args[i][0] != '-' && file.empty()) file = args[i];
        else return Usage();
    }
    if (file.empty()) return Usage();

    engine::Debug::SetStderrEnabled(false);  // the game's own log goes to --log alone
    std::vector<std::string> run = {"tiltball-verify", "--headless", "--no-render", "--replay", file};
    if (!log.empty()) {
        run.push_back("--log");
        run.push_back(log);
    }
    std::vector<char*> runArgs;
    for (auto& a : run) runArgs.push_back(a.data());

    engine::AppHooks hooks;
    hooks.name = "tiltball-verify";
    hooks.version = TILT_VERSION;
    hooks.firstScene = "Game";
    hooks.setUp = [](const engine::Options&) {
        // Leaderboards in memory only: a played-back game reaches no service and no file.
        engine::GameServices::SetPlatform(std::make_shared<engine::LocalGameServices>());
        game::RegisterScenes();
    };
    const int status = engine::RunApp(static_cast<int>(runArgs.size()), runArgs.data(), hooks);
    const engine::replay::Outcome& o = engine::replay::LastOutcome();
    if (status == 0) {
        std::printf("[verify] total=%lld falls=%u\n", static_cast<long long>(o.computed.total), o.computed.falls);
    } else if (status == 3 && o.finished && o.checkpoints > 0 && o.matched == o.checkpoints) {
        // The game played back to its end exactly, but the file claims another outcome: what
        // the game computed, for the one who checks the claims.
        std::printf("[verify] computed score=%lld best=%lld total=%lld falls=%u\n", static_cast<long long>(o.computed.score),
                    static_cast<long long>(o.computed.best), static_cast<long long>(o.computed.total), o.computed.falls);
    }
    return status;
}
