#pragma once
// The in-game leaderboard screen: a canvas above everything else in the running scene with one
// section per board (its best entries, the player's own row marked, and the player's place
// with its neighbours when it is further down; the player's own games the service is still
// checking, "you: SCORE checking"; "offline" when the boards cannot be reached)
// and a back button. When the sections do not fit on the card together, one shows at a time,
// with a tab button for each ("<objectName>Tab").
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/services/GameServices.h"

namespace game {

struct LeaderboardSection {
    std::string title;       // shown above the board's rows
    std::string objectName;  // prefix of the section's object names ("BestScoreBoard")
    engine::LeaderboardView view;
};

class LeaderboardOverlay {
public:
    static constexpr const char* kCanvasName = "LeaderboardCanvas";
    static constexpr const char* kBackButtonName = "LeaderboardBackButton";
    static constexpr int kSortingOrder = 100;

    // Opens the screen (replacing one already open) and returns its canvas object.
    static engine::GameObject* Show(engine::Scene& scene, const std::vector<LeaderboardSection>& sections,
                                    std::size_t selected = 0);
    static void Close(engine::Scene& scene);
    static bool IsOpen(const engine::Scene& scene);
};

}  // namespace game
