// Pause: the button stops game time and the platform and starts them again; the app going to the
// background pauses a running game the same way.
#include "GameSceneFixture.h"

#include "engine/core/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/core/MenuGameController.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoringSystem.h"
#include "game/screens/PauseGame.h"

using namespace engine;
using namespace game;

namespace {

// The tests drive the loaded scene through taps, raw positions and whole frames, then read the
// outcome from the scene's components and from Time::timeScale. Objects are looked up afresh on
// each call instead of being kept, because one test unloads and reloads the scene several times.
class PauseTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        PlayerPrefs::SetInt("TotalScore", 7500);  // level 7: the second board, to catch a stale platform
        Load();
        Frames(2);
    }
    // Follows the menu controller's current platform instead of a fixed object name, since the
    // board in play depends on the stored total score.
    PlatformController* Board() {
        auto* menu = Get<MenuGameController>("MenuGameController");
        return menu->platform->GetComponent<PlatformController>();
    }
    PauseGame* Pause() { return Get<PauseGame>("PauseGame"); }
    int Score() { return Get<ScoringSystem>("ScoringSystem")->score; }
    // True means leaving for the background and false means coming back, although the callback's
    // name suggests the reverse.
    static void Background(bool toBackground) { Application::onFocusChanged(toBackground); }
};

TEST_F(PauseTest, TwoPressesFreezeAndRestartThePlayOfTheLevelsBoard) {
    Tap("TapToPlayButton");
    // Guards the test itself: if the level still used the first board, a pause that reached the
    // wrong board would go unnoticed below.
    ASSERT_NE(Board(), Get<PlatformController>("2d_1"));
    Tap("PauseButton");
    EXPECT_TRUE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(Board()->isPaused);
    EXPECT_TRUE(Active("PausedBanner"));
    // Taken after the pause has landed, so the exact comparisons below cover paused frames only.
    int score = Score();
    glm::vec3 ball = scene->Find("Ball")->transform().position();
    Frames(60);
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(scene->Find("Ball")->transform().position(), ball);
    EXPECT_TRUE(Active("GamePanel"));  // the panels stay

    Tap("PauseButton");
    EXPECT_FALSE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(Board()->isPaused);
    EXPECT_FALSE(Active("PausedBanner"));
    Frames(30);
    // Checks that scoring really runs again, not just that the flags were cleared.
    EXPECT_GT(Score(), score);
}

// While paused nothing of the play screen lies under the banner, in the first game (with its
// how-to-play line) and later, with the keys or a gyroscope.
TEST_F(PauseTest, NothingLiesUnderThePausedBanner) {
    // The first-game rows must stay ahead of the later-game row: BestScore, once stored, is not
    // removed between rounds.
    struct Case {
        bool firstGame, gyroscope;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstGame ? "first game" : "later game") + (c.gyroscope ? ", gyroscope" : ", keys"));
        SceneManager::Unload();
        // The time scale is static and outlives the scene, so a round that ended paused would
        // otherwise freeze the next one.
        Time::timeScale = 1.0f;
        if (!c.firstGame) PlayerPrefs::SetInt("BestScore", 120);  // the first games store none: no fall
        Input::SetGyroscopePresent(c.gyroscope);
        Load();
        Frames(2);
        Tap("TapToPlayButton");
        Frames(30);
        // Proves the how-to-play line was showing before the pause, so that this round really
        // tests it against the banner.
        if (c.firstGame) {
            EXPECT_TRUE(Active("HintText"));
        }
        Tap("PauseButton");
        Frames(2);
        GameObject* banner = scene->Find("PausedBanner");
        ASSERT_NE(banner, nullptr);
        const Rect b = banner->GetComponent<RectTransform>()->ScreenRect();
        for (const auto& o : scene->objects()) {
            // Only the banner's direct children are exempt; anything nested deeper is measured
            // like the rest.
            if (!o->activeInHierarchy() || o.get() == banner || o->transform().parent() == &banner->transform()) continue;
            auto* g = o->GetComponent<Graphic>();
            auto* rt = o->GetComponent<RectTransform>();
            if (!g || !rt || g->color.a <= 0.0f) continue;
            if (auto* t = dynamic_cast<Text*>(g); t && t->text.empty()) continue;
            const Rect r = rt->ScreenRect();
            // Both sides must span the screen, so a full-width strip is still checked.
            if (r.w >= Screen::width && r.h >= Screen::height) continue;  // the backgrounds
            // Strict comparisons let edges touch: with a banner from y 400 to 500, a label
            // starting at 500 does not overlap, one starting at 499 does.
            const bool overlaps = r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h;
            EXPECT_FALSE(overlaps) << o->name << " lies under the banner";
        }
        Tap("PauseButton");
    }
    // The gyroscope flag is static too and would carry over into later tests.
    Input::SetGyroscopePresent(false);
}

TEST_F(PauseTest, GoingToTheBackgroundPausesARunningGameAndItStaysPausedOnReturn) {
    Tap("TapToPlayButton");
    Background(true);
    EXPECT_TRUE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(Board()->isPaused);
    Background(false);
    // Frames run after the return so that a delayed resume would show up as well.
    Frames(10);
    EXPECT_TRUE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 0.0f);
    // Already paused: leaving again does not resume it.
    Background(true);
    Background(false);
    EXPECT_TRUE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 0.0f);
    Tap("PauseButton");
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(PauseTest, GoingToTheBackgroundOutsidePlayChangesNothing) {
    Background(true);  // menu
    Background(false);
    EXPECT_FALSE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 1.0f);
    Tap("TapToPlayButton");
    // Puts the ball below the board, which the next frame treats as a fall and answers with the
    // continue panel.
    scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
    Frames(1);
    ASSERT_TRUE(Active("ContinueGamePanel"));
    Background(true);  // continue panel
    EXPECT_FALSE(Pause()->isPaused);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(PauseTest, AFallInTheFrameOfThePauseStillReachesTheGameOverScreen) {
    Tap("TapToPlayButton");
    // Called directly, with no frame run before the ball is moved, so the pause and the fall meet
    // in the same frame.
    Pause()->Pause();
    scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
    Frames(2);
    ASSERT_TRUE(Active("ContinueGamePanel"));
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(Pause()->isPaused);
    Tap("FinishButton");
    Frames(30);
    EXPECT_EQ(SceneManager::Active()->name(), "GameOver");
}

TEST_F(PauseTest, AContinueAfterAPauseStartsUnpaused) {
    Tap("TapToPlayButton");
    scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
    Frames(1);
    Tap("ContinueButton");
    ASSERT_TRUE(Active("GamePanel"));
    // Had the paused flag been left set, this press would resume instead and the time scale would
    // read 1.
    Tap("PauseButton");  // one press pauses
    EXPECT_EQ(Time::timeScale, 0.0f);
}

}  // namespace

namespace {
TEST_F(PauseTest, EscapePausesAndResumesOnlyDuringPlay) {
    // A full key stroke takes two frames, down then up; without the release the next call would
    // not be a new press.
    auto escape = [this] {
        engine::Input::BeginFrame();
        engine::Input::SetKey(engine::KeyCode::Escape, true);
        engine::Engine::RunFrame(1.0f / 60);
        engine::Input::BeginFrame();
        engine::Input::SetKey(engine::KeyCode::Escape, false);
        engine::Engine::RunFrame(1.0f / 60);
    };
    escape();  // in the menu: nothing
    EXPECT_EQ(engine::Time::timeScale, 1.0f);
    Tap("TapToPlayButton");
    escape();
    EXPECT_EQ(engine::Time::timeScale, 0.0f);
    escape();
    EXPECT_EQ(engine::Time::timeScale, 1.0f);
}
}  // namespace
