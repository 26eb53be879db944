/*
 * Reads leaderboard identifiers from a small "key = value" text file and hands them to
 * MenuGameController. Load starts from the built-in defaults and replaces only what a valid line
 * names, so a missing file, an unreadable one or a bad line costs no more than its own setting.
 * ApplyOnce is the entry point for normal use: it finds the file in the data folder, loads it and
 * copies the result into the controller's static fields.
 */
#include "game/services/LeaderboardSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/Excerpt.h"
#include "game/core/MenuGameController.h"

namespace game {
using namespace engine;

namespace {
bool applied = false;

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    // At least one other character exists here, so the second search cannot fail. For " ab " b is
    // 1 and the last is 2, giving 2 - 1 + 1 = 2 characters. Cutting '\r' lets files with Windows
    // line ends work.
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

bool LeaderboardSettings::IsValidIdentifier(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold for bytes above 127.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == ':';
    });
}

namespace {

// The settings are a few lines: anything that is not a regular file (a FIFO would hang the
// start, a link to /dev/zero would never end) or is 64 KiB or more is not read.
constexpr long kMaxSettingsBytes = 64 * 1024;

// Reads the whole file into `text`; an empty string, or why it was not read.
std::string ReadSmallFile(const std::string& path, std::string& text) {
    // O_NONBLOCK lets the open return at once on a FIFO without a writer. The checks below then
    // use this descriptor, not the path, so they apply to the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (st.st_size >= kMaxSettingsBytes) {
        why = "64 KiB or more";
    } else {
        char buf[4096];
        ssize_t n;
        // The length is checked again while reading, because the file may grow after fstat
        // reported its size.
        while ((n = read(fd, buf, sizeof buf)) > 0 && static_cast<long>(text.size()) < kMaxSettingsBytes)
            text.append(buf, static_cast<size_t>(n));
        if (n < 0) why = std::strerror(errno);
        if (static_cast<long>(text.size()) >= kMaxSettingsBytes) why = "64 KiB or more";
    }
    close(fd);
    // After a failure the caller gets no half-read text.
    if (!why.empty()) text.clear();
    return why;
}

}  // namespace

LeaderboardSettings LeaderboardSettings::Load(const std::string& path) {
    LeaderboardSettings s;
    std::error_code ec;
    // The error_code form does not throw, and a path that cannot be examined counts as missing. No
    // file is a normal case, so nothing is logged.
    if (path.empty() || !std::filesystem::exists(path, ec)) return s;
    std::string text;
    if (const std::string why = ReadSmallFile(path, text); !why.empty()) {
        Debug::Log("Game services settings " + path + " cannot be read (" + why + "); using the default leaderboards");
        return s;
    }
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // A '#' cuts the line wherever it stands: "best_score_leaderboard = abc # main" leaves the
        // value "abc".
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
        // Points at the field to overwrite, which still holds the default or an earlier line's
        // value; when a key is repeated, the last valid line wins.
        std::string* target = key == "best_score_leaderboard"    ? &s.bestScoreBoard
                              : key == "total_score_leaderboard" ? &s.totalScoreBoard
                                                                 : nullptr;
        if (!target) {
            Debug::Log(where + "unknown key " + QuoteExcerpt(key) + "; line skipped");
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
    // Set before loading, so later calls do not read the file again, even if it was missing the
    // first time, until ForgetApplied clears the flag.
    applied = true;
    LoadFromDataFolder().Apply();
}

void LeaderboardSettings::ForgetApplied() { applied = false; }

}  // namespace game
