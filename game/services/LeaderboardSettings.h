#pragma once
// The identifiers of the game's two leaderboards. They are issued by the game service for the
// product, so they are settings rather than code: "game_services.cfg" in the data folder (next to
// the preference store) may set them, one "key = value" a line ('#' starts a comment):
//
//   best_score_leaderboard = <identifier>
//   total_score_leaderboard = <identifier>
//
// A missing file or key keeps the default; a bad line is logged and skipped.
#include <string>

namespace game {

struct LeaderboardSettings {
    static constexpr const char* kFileName = "game_services.cfg";
    static constexpr const char* kDefaultBestScoreBoard = "tiltball.best_score";
    static constexpr const char* kDefaultTotalScoreBoard = "tiltball.total_score";

    std::string bestScoreBoard = kDefaultBestScoreBoard;
    std::string totalScoreBoard = kDefaultTotalScoreBoard;

    // Reads the settings file at `path` (absent: the defaults, silently).
    static LeaderboardSettings Load(const std::string& path);
    // Reads kFileName in engine::Application::dataPath (the defaults when there is none).
    static LeaderboardSettings LoadFromDataFolder();

    // The identifiers MenuGameController reports to.
    void Apply() const;
    // Loads from the data folder and applies, the first time only in a run.
    static void ApplyOnce();
    static void ForgetApplied();  // tests

    // 1 to 100 characters out of letters, digits and "._-:".
    static bool IsValidIdentifier(const std::string& id);
};

}  // namespace game
