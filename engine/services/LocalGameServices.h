#pragma once
// The local game-services provider for desktop players: signs in as the device's player a frame
// after being asked (as an online service answers later), keeps every board's scores in
// "leaderboards.db" next to the preference store, and shows its boards through the game's
// leaderboard screen (GameServices::SetLeaderboardScreen).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/CommandLine.h"  // GameServicesMode
#include "engine/services/GameServices.h"
#include "engine/services/LeaderboardStore.h"

namespace engine {

struct LocalGameServicesOptions {
    // The leaderboard file; empty: "leaderboards.db" in Application::dataPath, or in memory when
    // there is no data folder.
    std::string databasePath;
    bool failSetup = false;       // set-up throws, as on a device without the service
    int signInFrames = 1;         // frames until a sign-in request completes (at least 1)
    bool signInSucceeds = true;   // false: sign-in completes, unsuccessfully (offline)
    bool refuseReports = false;   // every report fails

    // local: the defaults; fail-setup: set-up throws; offline: sign-in fails and reports too.
    static LocalGameServicesOptions ForMode(GameServicesMode mode);
};

class LocalGameServices : public GameServicesClient {
public:
    static constexpr const char* kFileName = "leaderboards.db";

    LocalGameServices() = default;
    explicit LocalGameServices(LocalGameServicesOptions options) : options_(std::move(options)) {}

    void Initialize(const GameServicesConfiguration& config) override;
    void SetDebugLogEnabled(bool enabled) override { debugLog_ = enabled; }
    void Authenticate(Completion done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    void ReportScore(std::int64_t score, const std::string& board, Completion done) override;
    void ShowLeaderboardUI() override;
    void DeliverCompletions() override;

    bool IsInitialized() const { return initialized_; }
    const std::string& playerName() const { return playerName_; }
    const std::string& playerId() const { return playerId_; }
    // Every board with an entry, as the leaderboard screen shows it.
    std::vector<LeaderboardView> Leaderboards() const;
    const LeaderboardStore& store() const { return store_; }

    // A name fit to show: printable characters, trimmed, at most 24 of them; "Player" when
    // nothing is left.
    static std::string CleanPlayerName(const std::string& raw);
    // A board identifier: 1 to 100 characters, none of them control characters.
    static bool IsBoardIdentifier(const std::string& board);

private:
    struct Pending {
        long long dueFrame;
        Completion done;
        bool success;
    };
    void Later(Completion done, bool success, int frames = 1);
    void Note(const std::string& line) const;

    LocalGameServicesOptions options_;
    GameServicesConfiguration config_;
    LeaderboardStore store_;
    bool initialized_ = false;
    bool debugLog_ = false;
    bool signedIn_ = false;
    bool signInPending_ = false;
    std::string playerName_;
    std::string playerId_;
    std::vector<Pending> pending_;
};

}  // namespace engine
