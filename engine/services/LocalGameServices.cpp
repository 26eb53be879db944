/*
 * Answers the game-service calls on the device itself. Reports are written to store_ as soon as
 * they are made, but their outcomes wait in pending_ until DeliverCompletions reaches their frame,
 * so no callback runs inside the call that asked for it. Signing in is such an entry too: it sets
 * signedIn_ when delivered, and reports and the leaderboard screen are refused until then.
 * Initialize has to succeed first, since Authenticate fails without it.
 */
#include "engine/services/LocalGameServices.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

LocalGameServicesOptions LocalGameServicesOptions::ForMode(GameServicesMode mode) {
    LocalGameServicesOptions o;
    switch (mode) {
        case GameServicesMode::Local:
        case GameServicesMode::Online: break;  // online is another provider
        case GameServicesMode::FailSetup: o.failSetup = true; break;
        case GameServicesMode::Offline:
            o.signInSucceeds = false;
            o.refuseReports = true;
            break;
    }
    return o;
}

// Works on bytes, so a UTF-8 letter outside ASCII disappears whole: " José " becomes "Jos".
std::string LocalGameServices::CleanPlayerName(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) out += c;  // plain printable ASCII: the screen's font has it
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "Player";
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > 24) out = out.substr(0, 24);
    return out;
}

bool LocalGameServices::IsBoardIdentifier(const std::string& board) {
    if (board.empty() || board.size() > 100) return false;
    return std::none_of(board.begin(), board.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, count as
        // below 0x20 and get UTF-8 board names refused.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

void LocalGameServices::Note(const std::string& line) const {
    if (debugLog_) Debug::Log("Local game services: " + line);
}

// An outcome is due on the next frame at the earliest: asked at frame 10 with frames 0, it is due
// at 11. An empty callback is dropped here, so DeliverCompletions can call what it finds without
// checking.
void LocalGameServices::Later(Completion done, bool success, int frames) {
    if (!done) return;
    pending_.push_back({Time::frameCount + std::max(1, frames), std::move(done), success});
}

void LocalGameServices::Initialize(const GameServicesConfiguration& config) {
    if (initialized_) return;
    try {
        if (options_.failSetup) throw std::runtime_error("the game service is not available on this device");
        if (config.topEntries < 1 || config.topEntries > 100)
            throw std::invalid_argument("topEntries must be between 1 and 100, not " + std::to_string(config.topEntries));
        std::string path = options_.databasePath;
        if (path.empty() && !Application::dataPath.empty())
            path = (std::filesystem::path(Application::dataPath) / kFileName).string();
        store_.Open(path);
    } catch (...) {
        // The cause stays nested inside the GameServicesError. initialized_ is still false at this
        // point, so Initialize may be called again after a failure.
        std::throw_with_nested(GameServicesError("The local game services could not be set up"));
    }
    config_ = config;
    if (!config.playerName.empty()) {
        playerName_ = CleanPlayerName(config.playerName);
    } else {
        const char* user = std::getenv("USER");
        if (!user || !*user) user = std::getenv("USERNAME");
        playerName_ = CleanPlayerName(user ? user : "");
    }
    // The id is made from the name, so a changed name is a different player, and entries under the
    // old id no longer count as the player's own.
    playerId_ = "local:" + playerName_;
    initialized_ = true;
    Note("set up; leaderboards in " + (store_.path() == ":memory:" ? std::string("memory") : store_.path()));
}

void LocalGameServices::Authenticate(Completion done) {
    if (!initialized_) {
        Later(std::move(done), false);
        return;
    }
    if (signedIn_) {
        Later(std::move(done), true);
        return;
    }
    // One sign-in at a time: later requests hear the same outcome.
    const int frames = std::max(1, options_.signInFrames);
    if (!signInPending_) {
        signInPending_ = true;
        const bool ok = options_.signInSucceeds;
        // Queued ahead of the caller's own callback for the same frame. Delivery keeps that order,
        // so signedIn_ is already set when the caller hears the outcome.
        pending_.push_back({Time::frameCount + frames,
                            [this, ok](bool) {
                                signInPending_ = false;
                                signedIn_ = ok;
                                Note(ok ? "signed in as " + playerName_ : "sign-in failed: the service cannot be reached");
                            },
                            ok});
    }
    Later(std::move(done), options_.signInSucceeds, frames);
}

void LocalGameServices::ReportScore(std::int64_t score, const std::string& board, Completion done) {
    std::string why;
    bool ok = false;
    // The first check that fails gives the reason. In offline mode signedIn_ never becomes true,
    // so that is the reason logged there.
    if (!signedIn_) {
        why = "the player is not signed in";
    } else if (options_.refuseReports) {
        why = "the service cannot be reached";
    } else if (!IsBoardIdentifier(board)) {
        why = "not a board identifier";
    } else {
        ok = store_.Submit(board, playerId_, playerName_, score, &why);
    }
    const std::string shownBoard = IsBoardIdentifier(board) ? board : "(bad identifier)";
    if (ok) {
        Note("reported " + std::to_string(score) + " to " + shownBoard);
    } else {
        Note("report of " + std::to_string(score) + " to " + shownBoard + " failed: " + why);
    }
    Later(std::move(done), ok);
}

std::vector<LeaderboardView> LocalGameServices::Leaderboards() const {
    std::vector<LeaderboardView> out;
    for (const std::string& board : store_.Boards()) {
        LeaderboardView v;
        v.board = board;
        v.top = store_.Top(board, config_.topEntries, playerId_);
        const bool ownShown = std::any_of(v.top.begin(), v.top.end(), [](const auto& e) { return e.isLocalPlayer; });
        // The own row is looked up only when the top rows lack it: with topEntries 10, a player in
        // 14th place gets it, one in 3rd does not.
        if (!ownShown) v.own = store_.EntryOf(board, playerId_);
        out.push_back(std::move(v));
    }
    return out;
}

void LocalGameServices::ShowLeaderboardUI() {
    if (!signedIn_) return;
    const auto& screen = GameServices::leaderboardScreen();
    if (!screen) {
        Note("no leaderboard screen to show the boards on");
        return;
    }
    screen(Leaderboards());
}

void LocalGameServices::DeliverCompletions() {
    store_.Poll();
    // Completions may ask for more; those wait for their own frame.
    std::vector<Pending> due;
    // Entries not yet due move to the front, both groups keeping their order: at frame 10, due
    // frames 11, 10, 12, 10 become 11, 12 and then 10, 10.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [](const Pending& p) { return p.dueFrame > Time::frameCount; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    // Taken out before any callback runs, because a callback may call Later and grow pending_.
    pending_.erase(split, pending_.end());
    for (auto& p : due) p.done(p.success);
}

}  // namespace engine
