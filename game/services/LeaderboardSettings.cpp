#include "game/services/LeaderboardSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/core/MenuGameController.h"

namespace game {
using namespace engine;

namespace {
bool applied = false;

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

bool LeaderboardSettings::IsValidIdentifier(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == ':';
    });
}

LeaderboardSettings LeaderboardSettings::Load(const std::string& path) {
    LeaderboardSettings s;
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return s;
    std::ifstream in(path);
    if (!in) {
        Debug::Log("Game services settings " + path + " cannot be read; using the default leaderboards");
        return s;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        const std::string where = "Game services settings " + path + ":" + std::to_string(n) + ": ";
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            Debug::Log(where + "expected key = value; line skipped");
            continue;
        }
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        std::string* target = key == "best_score_leaderboard"    ? &s.bestScoreBoard
                              : key == "total_score_leaderboard" ? &s.totalScoreBoard
                                                                 : nullptr;
        if (!target) {
            Debug::Log(where + "unknown key '" + key + "'; line skipped");
        } else if (!IsValidIdentifier(value)) {
            Debug::Log(where + key + " is not a leaderboard identifier (1 to 100 of letters, digits and ._-:); "
                       "keeping " + *target);
        } else {
            *target = value;
        }
    }
    return s;
}

LeaderboardSettings LeaderboardSettings::LoadFromDataFolder() {
    if (Application::dataPath.empty()) return {};
    return Load((std::filesystem::path(Application::dataPath) / kFileName).string());
}

void LeaderboardSettings::Apply() const {
    MenuGameController::ANDROID_BEST_SCORE_LEADERBOARD = bestScoreBoard;
    MenuGameController::ANDROID_TOTAL_SCORE_LEADERBOARD = totalScoreBoard;
}

void LeaderboardSettings::ApplyOnce() {
    if (applied) return;
    applied = true;
    LoadFromDataFolder().Apply();
}

void LeaderboardSettings::ForgetApplied() { applied = false; }

}  // namespace game
