#pragma once
// The online game-services provider: the game's boards on the leaderboard service
// (tiltball-boards). Signing in makes an anonymous player the first time and keeps its token in
// the preference store; later runs reuse it. Every finished game goes up as its replay (the
// boards rank only games the service has played back): into a queue in the store first, leaving
// it only once the service has taken it, so what was finished offline (or while the service is
// down) is sent later, in this run or the next. Bare score reports stay on the device: the
// boards take the games that made them, never a number. A game taken but still being checked
// is remembered until the service has settled it: the leaderboard screen shows its score as
// "checking", and a rejected one is dropped with a line in the log. Nothing here waits on the
// network: requests go through a BoardsTransport and their answers are handled in
// DeliverCompletions, on the frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/BoardsTransport.h"
#include "engine/services/GameServices.h"

namespace engine {

struct OnlineGameServicesOptions {
    std::string boardsUrl;  // "http://host:port"
    // Makes the transport; empty: the platform's (MakeDefaultTransport).
    std::function<std::unique_ptr<BoardsTransport>(const BoardsUrl&)> transport;
    std::chrono::milliseconds firstRetry{1000};  // after a failed attempt; doubles up to maxRetry
    std::chrono::milliseconds maxRetry{30000};
    int topEntries = 10;  // rows of each board's best on the leaderboard screen
    int neighbours = 1;   // rows above and below the player's own, when it is not among the best
};

class OnlineGameServices : public GameServicesClient {
public:
    // Store keys.
    static constexpr const char* kTokenKey = "boardsToken";
    static constexpr const char* kServerKey = "boardsServer";  // the service the token belongs to
    // Bare scores an older version of the game queued for the boards: dropped, with a log line.
    static constexpr const char* kPendingKey = "boardsPending";
    static constexpr const char* kGamesKey = "boardsGames";      // replays to send, base64, one a line
    static constexpr const char* kCheckingKey = "boardsChecking";  // "ID\tSCORE" of games being checked
    static constexpr const char* kSentKey = "boardsSent";  // fingerprints of the last games the service took
    static constexpr std::size_t kMaxQueuedGames = 16;
    static constexpr std::size_t kMaxReplayBytes = 4u << 20;

    explicit OnlineGameServices(OnlineGameServicesOptions options);
    ~OnlineGameServices() override;

    void Initialize(const GameServicesConfiguration& config) override;
    void SetDebugLogEnabled(bool enabled) override { debugLog_ = enabled; }
    void Authenticate(Completion done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    // Sends nothing: `done` hears false on a later frame. The score reaches the boards as the
    // finished game that made it (SubmitGame), once the service has played it back.
    void ReportScore(std::int64_t score, const std::string& board, Completion done) override;
    // A finished game as its replay: queued in the store until the service takes it, then
    // remembered until the service has checked it. The same game again (already sent, or
    // waiting) is not sent twice: the game may hand over its replays more than once.
    void SubmitGame(const std::vector<std::uint8_t>& replay, Completion done) override;
    void ShowLeaderboardUI() override;
    void DeliverCompletions() override;

    struct CheckingGame {
        long long id = 0;
        std::int64_t score = 0;  // what the game claims
    };
    // Games waiting to be sent, and games the service is checking.
    std::size_t queuedGames() const { return games_.size(); }
    const std::vector<CheckingGame>& checking() const { return checking_; }

private:
    using Clock = std::chrono::steady_clock;
    void SignUp();
    void Flush();
    void SendGame();
    void SaveGames();
    void LoadGames();
    // Asks the state of every game being checked; `then` runs once all have answered.
    void CheckGames(std::function<void()> then);
    void Settle(long long id, const std::string& state, const std::string& reason, std::int64_t score);
    void DropOldScores();
    void Failed();  // an attempt did not reach the service: try again later
    // An answer that leaves `what` queued: the service no longer knows the player (who signs in
    // anew), or the answer is not the service's own. False for the service's own answer.
    bool KeptForLater(const BoardsResponse& r, const std::string& what);
    void Note(const std::string& line) const;
    void Later(Completion done, bool success);
    void Complete(std::vector<Completion>& waiting, bool success);
    void ForgetToken();

    OnlineGameServicesOptions options_;
    BoardsUrl url_;
    std::unique_ptr<BoardsTransport> transport_;
    GameServicesConfiguration config_;
    bool initialized_ = false;
    bool debugLog_ = false;
    bool signedIn_ = false;
    bool signingUp_ = false;
    std::string token_;
    std::string name_;
    std::vector<Completion> signInWaiting_;
    struct QueuedGame {
        std::string replay;
        Completion done;  // a game of this run: hears whether the service took it
    };
    std::vector<QueuedGame> games_;
    bool gameInFlight_ = false;
    std::vector<CheckingGame> checking_;
    bool checkingInFlight_ = false;
    std::vector<std::string> sent_;  // fingerprints, oldest first (at most 32)
    bool toldAboutReports_ = false;
    std::vector<std::pair<Completion, bool>> due_;
    std::optional<Clock::time_point> retryAt_;
    std::chrono::milliseconds backoff_{0};
    bool signInRequested_ = false;
};

}  // namespace engine
