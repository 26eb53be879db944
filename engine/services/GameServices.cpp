/*
 * Keeps the process-wide provider choice in one static State that the static methods read and
 * replace. The platform and active slots are independent: installing a platform provider does not
 * activate it.
 */
#include "engine/services/GameServices.h"

#include "engine/services/LocalGameServices.h"

namespace engine {
namespace {
struct State {
    std::shared_ptr<GameServicesClient> platform;
    std::shared_ptr<GameServicesClient> active;
    GameServices::LeaderboardScreen screen;
};
// Built on the first call, so it is ready even for code that runs during static initialisation.
State& S() {
    static State s;
    return s;
}
}  // namespace

std::shared_ptr<GameServicesClient> GameServices::Platform() {
    if (!S().platform) S().platform = std::make_shared<LocalGameServices>();
    return S().platform;
}

void GameServices::SetPlatform(std::shared_ptr<GameServicesClient> client) { S().platform = std::move(client); }

void GameServices::Activate(std::shared_ptr<GameServicesClient> client) { S().active = std::move(client); }

// A borrowed pointer; replacing the active provider or calling Reset may destroy what it points
// to.
GameServicesClient* GameServices::Active() { return S().active.get(); }

void GameServices::SetLeaderboardScreen(LeaderboardScreen screen) { S().screen = std::move(screen); }

const GameServices::LeaderboardScreen& GameServices::leaderboardScreen() { return S().screen; }

void GameServices::Reset() {
    S().active.reset();
    S().platform.reset();
    S().screen = nullptr;
}

}  // namespace engine
