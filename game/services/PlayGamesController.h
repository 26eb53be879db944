#pragma once
// The connection to the game service: set up and sign in once per run, submit scores to the
// two leaderboards, open the leaderboard screen.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace game {

class PlayGamesController : public engine::Component {
public:
    static inline bool isAuthenticated = false;

    void InitializeConnection();
    void AddScoreToLeaderBoard(const std::string& leaderBoard, std::int32_t score);
    void ShowLeaderBoard();
};

}  // namespace game
