// Leaderboards from the "Game" scene: connection, submissions on each visit, the leaderboard
// screen, the controller that lives for the run, and the review moment.
#include <fstream>
#include <memory>

#include "GameSceneFixture.h"
#include "TempFolder.h"
#include "engine/core/Application.h"
#include "engine/services/LocalGameServices.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/services/LeaderboardOverlay.h"
#include "game/services/LeaderboardSettings.h"
#include "game/services/PlayGamesController.h"

namespace {
using namespace engine;
using game::GameConstants;
using game::MenuGameController;
using game::PlayGamesController;

// Runs the real scene against a local platform client whose boards the tests can read directly.
// The controller outlives a scene, so it is reset around each test; within a test, repeated visits
// share one controller and one client unless the test replaces them.
class ServicesTest : public GameSceneTest {
protected:
    std::shared_ptr<LocalGameServices> client;

    void SetUp() override {
        GameSceneTest::SetUp();
        Application::dataPath.clear();  // boards in memory
        // Default settings are put back before any scene loads, so every test starts from the same
        // board identifiers.
        game::LeaderboardSettings{}.Apply();
        PlayGamesController::ResetForTests();
        Use({});
    }
    // The scene goes first and the controller that outlives it second, so neither reaches the next
    // test.
    void TearDown() override {
        GameSceneTest::TearDown();
        PlayGamesController::ResetForTests();
    }
    // The test and GameServices share the same client, so what the game submits can be read back
    // through client. Each call brings a new client with its own store, and must come before the
    // visit meant to use it.
    void Use(LocalGameServicesOptions o) {
        client = std::make_shared<LocalGameServices>(o);
        GameServices::SetPlatform(client);
    }
    // A fresh visit of the "Game" scene, run for a few frames.
    void Visit(int frames = 3) {
        SceneManager::LoadNow("Game");
        // The fixture's scene pointer has to follow the load, because the helpers search through
        // it and the earlier scene has been replaced.
        scene = SceneManager::Active();
        Frames(frames);
    }
    // Returns -1 when the board has no entry, which keeps "nothing was sent" apart from any real
    // score.
    std::int64_t Stored(const std::string& board) {
        auto top = client->store().Top(board, 1, client->playerId());
        return top.empty() ? -1 : top[0].score;
    }
    // Counts living controllers in the current scene; objects already marked destroyed are passed
    // over.
    int PlayGamesObjects() {
        int n = 0;
        for (auto& o : scene->objects())
            if (!o->IsDestroyed() && o->GetComponent<PlayGamesController>()) ++n;
        return n;
    }
};

TEST_F(ServicesTest, EachVisitSubmitsTheStoredNonZeroScoresOnceSignedIn) {
    struct Case {
        int best, total;
        std::int64_t expectBest, expectTotal;  // -1: nothing on the board
    };
    // A zero is never sent: {0, 900} leaves the best board without an entry (-1) and puts 900 on
    // the total board.
    const Case cases[] = {{0, 0, -1, -1}, {0, 900, -1, 900}, {250, 0, 250, -1}, {250, 900, 250, 900}};
    for (const auto& c : cases) {
        // A reset controller and a new client make each case start signed out with empty boards.
        // Without them, the sign-in and scores of the case before would carry over.
        PlayGamesController::ResetForTests();
        Use({});
        PlayerPrefs::SetInt(GameConstants::BEST_SCORE, c.best);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.total);
        Visit();
        // Sign-in completes after the first frame's submission: nothing went up on this visit.
        EXPECT_TRUE(client->IsAuthenticated());
        EXPECT_TRUE(client->store().Boards().empty()) << c.best << "/" << c.total;
        // The player is signed in by now, so this visit's submission gets through.
        Visit();
        EXPECT_EQ(Stored(MenuGameController::ANDROID_BEST_SCORE_LEADERBOARD), c.expectBest) << c.best << "/" << c.total;
        EXPECT_EQ(Stored(MenuGameController::ANDROID_TOTAL_SCORE_LEADERBOARD), c.expectTotal) << c.best << "/" << c.total;
        SceneManager::Unload();
    }
}

TEST_F(ServicesTest, AFinishedGameGoesUpAtTheNextVisitAndTheButtonShowsIt) {
    // This visit only completes the sign-in; no scores are stored yet.
    Visit();
    EXPECT_TRUE(client->store().Boards().empty());
    // What a finished game leaves in the store.
    PlayerPrefs::SetInt(GameConstants::BEST_SCORE, 250);
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 900);
    // Storing the scores sends nothing by itself. Loading the scene again does.
    Visit();
    EXPECT_EQ(Stored(MenuGameController::ANDROID_BEST_SCORE_LEADERBOARD), 250);
    EXPECT_EQ(Stored(MenuGameController::ANDROID_TOTAL_SCORE_LEADERBOARD), 900);

    Tap("LeaderboardButton");
    ASSERT_TRUE(game::LeaderboardOverlay::IsOpen(*scene));
    EXPECT_EQ(Label("BestScoreBoardScore0"), "250");
    EXPECT_EQ(Label("BestScoreBoardName0"), client->playerName() + " (you)");
    EXPECT_EQ(Label("BestScoreBoardRank0"), "1.");
    EXPECT_EQ(Label("TotalScoreBoardScore0"), "900");
    // The screen is on top: the menu underneath does not get the tap.
    Tap("ShopButton");
    // A scene change takes a while to show, so the name is checked after sixty frames; checked
    // right after the tap, it would prove little.
    Frames(60);
    EXPECT_EQ(scene->name(), "Game");
    EXPECT_TRUE(game::LeaderboardOverlay::IsOpen(*scene));

    Tap(game::LeaderboardOverlay::kBackButtonName);
    Frames(1);
    EXPECT_FALSE(game::LeaderboardOverlay::IsOpen(*scene));
    // With the screen closed, the menu underneath takes taps again.
    Tap("TapToPlayButton");
    EXPECT_TRUE(Active("GamePanel"));
}

TEST_F(ServicesTest, SignedOutTheLeaderboardButtonDoesNothingAndLogsNothing) {
    Use(LocalGameServicesOptions::ForMode(GameServicesMode::Offline));
    PlayerPrefs::SetInt(GameConstants::BEST_SCORE, 250);
    Visit();
    // The second visit is the telling one, since even a player who can sign in has nothing sent on
    // the first.
    Visit();
    EXPECT_FALSE(client->IsAuthenticated());
    EXPECT_TRUE(client->store().Boards().empty());
    // Capture starts after the visits, so only lines caused by the button count.
    LogCapture log;
    Tap("LeaderboardButton");
    Frames(2);
    EXPECT_FALSE(game::LeaderboardOverlay::IsOpen(*scene));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(ServicesTest, AFailedSetUpIsLoggedOnEveryVisitAndTheGameGoesOn) {
    Use(LocalGameServicesOptions::ForMode(GameServicesMode::FailSetup));
    PlayerPrefs::SetInt(GameConstants::BEST_SCORE, 250);
    LogCapture log;
    const std::string line = "Unable to setup google play account the game service is not available on this device";
    Visit();
    EXPECT_EQ(log.Count(line), 1);
    // The shorter prefix also catches the same failure reported with another reason, so exactly
    // one line of either kind is allowed.
    EXPECT_EQ(log.StartingWith("Unable to setup google play account").size(), 1u);
    EXPECT_FALSE(PlayGamesController::isAuthenticated);
    Visit();
    EXPECT_EQ(log.Count(line), 2);  // the next visit tries again
    Tap("LeaderboardButton");  // no connection: nothing to open
    EXPECT_FALSE(game::LeaderboardOverlay::IsOpen(*scene));
    Tap("TapToPlayButton");
    EXPECT_TRUE(Active("GamePanel"));
}

TEST_F(ServicesTest, ASlowSignInSendsNothingOnTheVisitsBeforeItCompletes) {
    LocalGameServicesOptions slow;
    // Sign-in needs 30 frames. The two visits below run only 6 between them, and the 30 frames
    // after that bring it to completion.
    slow.signInFrames = 30;
    Use(slow);
    PlayerPrefs::SetInt(GameConstants::BEST_SCORE, 250);
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 900);
    Visit(3);
    Visit(3);  // still signing in when this visit submits
    EXPECT_FALSE(client->IsAuthenticated());
    EXPECT_TRUE(client->store().Boards().empty());
    Frames(30);
    EXPECT_TRUE(client->IsAuthenticated());
    EXPECT_TRUE(client->store().Boards().empty());  // nothing is retried within a visit
    // The first visit that begins signed in is the one that submits.
    Visit();
    EXPECT_EQ(Stored(MenuGameController::ANDROID_BEST_SCORE_LEADERBOARD), 250);
}

TEST_F(ServicesTest, OneControllerLivesForTheRunAndTheMenuTalksToIt) {
    Visit();
    // Kept to compare addresses: later visits must find this very controller, not an equal one
    // built with the new scene.
    PlayGamesController* first = PlayGamesController::Instance();
    ASSERT_NE(first, nullptr);
    for (int visit = 0; visit < 3; ++visit) {
        Visit();
        EXPECT_EQ(PlayGamesObjects(), 1);
        EXPECT_EQ(PlayGamesController::Instance(), first);
        auto* menu = Get<MenuGameController>("MenuGameController");
        ASSERT_NE(menu, nullptr);
        // The menu is new on each visit, yet its reference has to lead to the surviving object.
        EXPECT_EQ(menu->leaderboardController.get(), first->gameObject());
    }
    // It goes along to the other scenes too.
    SceneManager::LoadNow("GameOver");
    // PlayGamesObjects searches the current scene, so the pointer is moved on before counting.
    scene = SceneManager::Active();
    EXPECT_EQ(PlayGamesObjects(), 1);
}

TEST_F(ServicesTest, BoardIdentifiersComeFromTheSettingsFile) {
    struct Case {
        std::string text, best, total;
        std::size_t logged;
    };
    // Comment lines are skipped and spaces around "=" are optional. In the last case each of the
    // three lines is logged once: a value with characters that are not accepted, a line without
    // "=", and an unknown key. Both defaults stay.
    const Case cases[] = {
        {"", game::LeaderboardSettings::kDefaultBestScoreBoard, game::LeaderboardSettings::kDefaultTotalScoreBoard, 0},
        {"# ids\nbest_score_leaderboard = CgkIbest\ntotal_score_leaderboard=CgkI.total\n", "CgkIbest", "CgkI.total", 0},
        {"best_score_leaderboard = x'; DROP\nnonsense\ncolour = red\n", game::LeaderboardSettings::kDefaultBestScoreBoard,
         game::LeaderboardSettings::kDefaultTotalScoreBoard, 3},
    };
    const TempFolder dir = FreshTempFolder("tiltball-settings-");
    const std::string path = (dir / "tiltball_game_services.cfg").string();
    for (const auto& c : cases) {
        { std::ofstream(path) << c.text; }
        LogCapture log;
        // The temporary stream is closed at the end of its own statement, so the text is in the
        // file before it is read. Opening it anew also replaces the text of the previous case.
        auto s = game::LeaderboardSettings::Load(path);
        EXPECT_EQ(s.bestScoreBoard, c.best) << c.text;
        EXPECT_EQ(s.totalScoreBoard, c.total) << c.text;
        EXPECT_EQ(log.StartingWith("Game services settings " + path + ":").size(), c.logged) << c.text;
    }
    // A file that does not exist gives the defaults, just as an empty one does.
    auto missing = game::LeaderboardSettings::Load(path + ".absent");
    EXPECT_EQ(missing.bestScoreBoard, game::LeaderboardSettings::kDefaultBestScoreBoard);
}

TEST_F(ServicesTest, TheReviewMomentIsRecordedWhenExactlyThreeGamesAreFinished) {
    struct Case {
        int count, rated, expect;
    };
    // Only a count of exactly 3 sets the flag: 2 and 4 leave it at 0. A flag that is already 1
    // stays 1.
    const Case cases[] = {{3, 0, 1}, {2, 0, 0}, {4, 0, 0}, {3, 1, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        PlayerPrefs::SetInt(GameConstants::NEW_GAME_PLAYED_COUNT, c.count);
        PlayerPrefs::SetInt(GameConstants::HAS_RATED_APP, c.rated);
        Visit(2);
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::HAS_RATED_APP, -1), c.expect) << c.count << "/" << c.rated;
        // The visit reads the count but must not change it.
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::NEW_GAME_PLAYED_COUNT, -1), c.count);
    }
}

}  // namespace
