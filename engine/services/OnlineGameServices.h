#pragma once
// The online game-services provider: the game's boards on the leaderboard service
// (tiltball-boards). Signing in makes an anonymous player the first time and keeps its token in
// the preference store; later runs reuse it. Every report goes into a queue in the store first
// and leaves it only once the service has taken it, so a score reported while offline (or while
// the service is down) is sent later, in this run or the next. Nothing here waits on the
// network: requests go through a BoardsTransport and their answers are handled in
// DeliverCompletions, on the frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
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
    static constexpr const char* kPendingKey = "boardsPending";

    explicit OnlineGameServices(OnlineGameServicesOptions options);
    ~OnlineGameServices() override;

    void Initialize(const GameServicesConfiguration& config) override;
    void SetDebugLogEnabled(bool enabled) override { debugLog_ = enabled; }
    void Authenticate(Completion done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    void ReportScore(std::int64_t score, const std::string& board, Completion done) override;
    bool KeepsReportsUntilSignedIn() const override { return initialized_; }
    void ShowLeaderboardUI() override;
    void DeliverCompletions() override;

    // Scores waiting for the service, by board.
    const std::map<std::string, std::int64_t>& pending() const { return pending_; }

private:
    using Clock = std::chrono::steady_clock;
    void SignUp();
    void Flush();
    void Send(const std::string& board);
    void SavePending();
    void LoadPending();
    void Failed();  // an attempt did not reach the service: try again later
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
    std::map<std::string, std::int64_t> pending_;
    std::map<std::string, std::int64_t> inFlight_;  // board -> score sent
    std::map<std::string, std::vector<Completion>> reportWaiting_;
    std::vector<std::pair<Completion, bool>> due_;
    std::optional<Clock::time_point> retryAt_;
    std::chrono::milliseconds backoff_{0};
    bool signInRequested_ = false;
};

}  // namespace engine
