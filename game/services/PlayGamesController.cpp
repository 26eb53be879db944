#include "game/services/PlayGamesController.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/ReplaySession.h"
#include "engine/services/GameServices.h"
#include "game/core/MenuGameController.h"
#include "game/services/LeaderboardOverlay.h"

namespace game {
using namespace engine;

namespace {

// The text of the exception nested in `e`, or nothing when there is none.
std::string InnerCause(const std::exception& e) {
    // rethrow_if_nested simply returns when `e` carries nothing nested, so control then falls
    // through to the empty string below.
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return inner.what();
    } catch (...) {
    }
    return {};
}

// The leaderboard screen of a provider that has none of its own: the game's two boards, in the
// running scene.
void ShowBoards(const std::vector<LeaderboardView>& views) {
    Scene* scene = SceneManager::Active();
    if (!scene) return;
    std::vector<LeaderboardSection> sections;
    // A provider that cannot reach its service says so for every board.
    const bool offline = std::any_of(views.begin(), views.end(), [](const auto& v) { return v.offline; });
    // A board without a matching view still gets a section, with an empty view, so both titles
    // appear in any case.
    auto add = [&](const std::string& board, const char* title, const char* name) {
        LeaderboardSection section{title, name, LeaderboardView{board, {}, std::nullopt, {}, offline}};
        for (const auto& v : views)
            if (v.board == board) section.view = v;
        // Taking over a view above replaced the flag set at construction, so the shared offline
        // state is merged in again: one offline view marks both sections.
        section.view.offline = section.view.offline || offline;
        sections.push_back(std::move(section));
    };
    add(MenuGameController::ANDROID_BEST_SCORE_LEADERBOARD, "BEST SCORE", "BestScoreBoard");
    add(MenuGameController::ANDROID_TOTAL_SCORE_LEADERBOARD, "TOTAL SCORE", "TotalScoreBoard");
    LeaderboardOverlay::Show(*scene, sections);
}

}  // namespace

void PlayGamesController::Awake() {
    // The kept controller is tested against `this` so that it never destroys its own object.
    if (PlayGamesController* kept = Instance(); kept && kept != this) {
        // The run already has its controller; this copy is not needed.
        scene().Destroy(gameObject());
        return;
    }
    instance_ = ref<PlayGamesController>();
    scene().DontDestroyOnLoad(gameObject());
    GameServices::SetLeaderboardScreen(ShowBoards);
}

void PlayGamesController::OnDestroy() {
    // A surplus copy is destroyed too, and must not clear the reference to the controller that
    // stays.
    if (Instance() == this) instance_ = nullptr;
}

void PlayGamesController::Update() {
    if (Instance() != this) return;
    SubmitFinishedGame();
    if (GameServicesClient* client = GameServices::Active()) client->DeliverCompletions();
}

// A game just finished goes up as its replay, whether or not the player is signed in yet: the
// provider keeps it until it can send it. A game watched again makes no new replay.
void PlayGamesController::SubmitFinishedGame() {
    const std::vector<std::uint8_t>& last = engine::replay::LastFinished();
    const std::size_t head = std::min<std::size_t>(last.size(), 64);
    if (last.empty() || (last.data() == handedData_ && last.size() == handedSize_ &&
                         std::equal(handedHead_.begin(), handedHead_.end(), last.begin())))
        return;
    GameServicesClient* client = GameServices::Active();
    if (!client) return;  // not set up yet: handed over once it is
    handedData_ = last.data();
    handedSize_ = last.size();
    handedHead_.assign(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(head));
    client->SubmitGame(last, [](bool) {});
}

void PlayGamesController::InitializeConnection() {
    // The flag is set only after every step below has returned without throwing, so a failed
    // attempt can be repeated by calling again.
    if (isAuthenticated) return;
    try {
        GameServicesConfiguration config;  // every option at its default
        std::shared_ptr<GameServicesClient> client = GameServices::Platform();
        client->Initialize(config);
        client->SetDebugLogEnabled(true);
        GameServices::Activate(client);
        client->Authenticate([](bool) {});
        isAuthenticated = true;
    } catch (const std::exception& e) {
        Debug::Log("Unable to setup google play account " + InnerCause(e));
    } catch (...) {
        Debug::Log("Unable to setup google play account ");
    }
}

bool PlayGamesController::IsSignedIn() {
    GameServicesClient* client = GameServices::Active();
    return client && client->IsAuthenticated();
}

void PlayGamesController::AddScoreToLeaderBoard(const std::string& leaderBoard, std::int32_t score) {
    if (!IsSignedIn()) return;
    if (engine::replay::Playing()) return;  // a game watched again is not played: nothing to submit
    GameServices::Active()->ReportScore(static_cast<std::int64_t>(score), leaderBoard, [](bool) {});
}

void PlayGamesController::ShowLeaderBoard() {
    if (!IsSignedIn()) return;
    GameServices::Active()->ShowLeaderboardUI();
}

void PlayGamesController::ResetForTests() {
    isAuthenticated = false;
    instance_ = nullptr;
    GameServices::Reset();
}

}  // namespace game
