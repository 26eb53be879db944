#pragma once
// The game-services client as the game sees it: set up, sign the local player in, report scores
// to leaderboards, show the leaderboard screen. A provider implements GameServicesClient; the
// platform's provider is the one the game sets up, and after Activate it is the active one that
// reports and screens go through.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Thrown by a provider's set-up. The reason is attached as the nested exception
// (std::throw_with_nested), so callers can tell the failure from its cause.
class GameServicesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client's options. A default-constructed configuration is what a game normally uses.
struct GameServicesConfiguration {
    std::string playerName;  // the name the local player appears under; empty: the device user's name
    int topEntries = 5;      // entries per board the leaderboard screen lists (1..100)
};

// One row of a board.
struct LeaderboardEntry {
    int rank = 0;  // 1 for the highest score
    std::string playerName;
    std::int64_t score = 0;
    bool isLocalPlayer = false;
};

// What the leaderboard screen shows of one board: its best entries, and the local player's own
// entry when it is not among them, with the entries just above and below it when the provider
// has them (`neighbours`, the player's own included, best first).
struct LeaderboardView {
    std::string board;  // the board's identifier
    std::vector<LeaderboardEntry> top;
    std::optional<LeaderboardEntry> own;
    std::vector<LeaderboardEntry> neighbours;
    bool offline = false;  // the service could not be reached: nothing to show but that
    // The player's own games the service is still checking (playing back) before they count:
    // on a best board the highest of their scores, on a total board their sum.
    std::optional<std::int64_t> checking;
};

class GameServicesClient {
public:
    using Completion = std::function<void(bool success)>;
    virtual ~GameServicesClient() = default;

    // Sets the client up; throws GameServicesError on failure. Calling it again after a success
    // does nothing; after a failure it tries again.
    virtual void Initialize(const GameServicesConfiguration& config) = 0;
    // The client's own diagnostic lines in the engine log.
    virtual void SetDebugLogEnabled(bool enabled) = 0;
    // Requests sign-in of the local player. `done` hears the outcome on a later frame.
    virtual void Authenticate(Completion done) = 0;
    virtual bool IsAuthenticated() const = 0;
    // Reports `score` to `board`. `done` hears on a later frame whether the board took it.
    virtual void ReportScore(std::int64_t score, const std::string& board, Completion done) = 0;
    // Sends a finished game as its replay, for a service that checks games before it ranks
    // them. `done` hears on a later frame whether the service took it. Providers that take
    // bare scores only say no.
    virtual void SubmitGame(const std::vector<std::uint8_t>& replay, Completion done) {
        (void)replay;
        if (done) done(false);
    }
    // Opens the screen with all of the game's boards (for a signed-in player).
    virtual void ShowLeaderboardUI() = 0;
    // Hands out the completions that are due. Whoever holds the connection calls it once a frame.
    virtual void DeliverCompletions() = 0;
};

class GameServices {
public:
    using LeaderboardScreen = std::function<void(const std::vector<LeaderboardView>&)>;

    // The platform's provider: the one installed with SetPlatform, else a local provider with
    // its default options, made on first use.
    static std::shared_ptr<GameServicesClient> Platform();
    static void SetPlatform(std::shared_ptr<GameServicesClient> client);

    // Makes `client` the active provider of the social and leaderboard interface.
    static void Activate(std::shared_ptr<GameServicesClient> client);
    static GameServicesClient* Active();  // null until a provider is activated

    // How a provider without a screen of its own shows its boards (the game draws it in the
    // running scene). Providers with a native screen ignore it.
    static void SetLeaderboardScreen(LeaderboardScreen screen);
    static const LeaderboardScreen& leaderboardScreen();

    // Forgets the platform provider, the active one and the screen (tests, shutdown).
    static void Reset();
};

}  // namespace engine
