#pragma once
// The connection to the game service (whichever game-services client the platform has, see
// engine/services/GameServices.h; the name is the phone service's): set up and sign in once per
// run, submit scores to the two leaderboards, open the leaderboard screen. Its object lives for
// the whole run: the first one made survives every scene change, and a later copy (each visit of
// "Game" builds one) gives way to it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class PlayGamesController : public engine::Component {
public:
    // True once the connection is set up and sign-in was requested, whatever its outcome.
    static inline bool isAuthenticated = false;

    void Awake() override;
    // Hands the client its due completions, and a game finished since to the leaderboards.
    void Update() override;
    void OnDestroy() override;

    void InitializeConnection();
    void AddScoreToLeaderBoard(const std::string& leaderBoard, std::int32_t score);
    void ShowLeaderBoard();

    // The controller that lives for the run, when there is one.
    static PlayGamesController* Instance() { return instance_.get(); }
    // Whether the active client has the local player signed in right now.
    static bool IsSignedIn();
    // Forgets the connection, for a fresh start in tests.
    static void ResetForTests();

private:
    void SubmitFinishedGame();
    static inline engine::Ref<PlayGamesController> instance_;
    // The finished game handed over last: its bytes' address, size and first bytes (the header,
    // with the claims), which a new game changes.
    const void* handedData_ = nullptr;
    std::size_t handedSize_ = 0;
    std::vector<std::uint8_t> handedHead_;
};

}  // namespace game
