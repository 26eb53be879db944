// The moments a player would hate to lose reach the store's file at the end of their frame, not
// with the next batch: a finished game, a look chosen in the shop, a setting, the sound switch.
// The store's clock stands still, so no batch ever comes due; whatever reaches the file was
// saved at once.
#include "GameSceneFixture.h"
#include "HandClock.h"
#include "PrefsOnDisk.h"
#include "TempFolder.h"

#include <functional>
#include <optional>

#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"

using namespace engine;
using namespace game;

namespace {

class SavedAtOnce : public GameSceneTest {
protected:
    void EndOfFrame() override { PlayerPrefs::Commit(); }

    // Whether `key` holds `want` in the file: after a round of the writer, or (`byItself`) once
    // the writer has saved what it was handed, with frames going on and nobody asking it.
    bool InFile(const std::string& key, const std::string& want, bool byItself) {
        auto there = [&] { return OnDiskText(file, key.c_str()) == want; };
        if (byItself) return ByItself([this] { EndOfFrame(); }, there);
        EndOfFrame();
        PlayerPrefs::WaitForWriter();
        return there();
    }
    // Menu, play, a game of `score` points and the fall that opens the continue panel.
    void PlayAndFall(int score) {
        Load();
        Frames(2);
        Tap("TapToPlayButton");
        Get<ScoringSystem>("ScoringSystem")->score = score;
        Get<ScoringSystem>("ScoringSystem")->isScoringPaused = true;
        scene->Find("Ball")->transform().SetPosition({0.0f, -12.5f, 0.0f});
        Frames(1);
        ASSERT_TRUE(Active("ContinueGamePanel"));
    }
    void Menu() {
        Load();
        Frames(2);
    }
    void Settings() {
        Menu();
        Tap("SettingsButton");
        Frames(1);
    }
    void Shop() {
        scene = &SceneManager::LoadNow(GameConstants::SHOP_SCENE);
        Frames(2);
    }

    std::string file;
};

TEST_F(SavedAtOnce, EachMomentThatMattersReachesTheFileInItsOwnFrame) {
    struct Moment {
        const char* what;
        std::function<void()> before;
        std::function<void()> act;
        std::string key;
        std::string value;
    };
    const std::vector<Moment> moments{
        {"the sound switched off", [this] { Menu(); }, [this] { Tap("SoundButton"); },
         GameConstants::IS_SOUND_ON, "0"},
        {"the upgraded game mode chosen", [this] { Settings(); },
         [this] { Tap("UpgradeToggle"); }, GameConstants::CURRENT_ACTIVE_GAME_MODE, "1"},
        {"a background set chosen", [this] { Settings(); },
         [this] { Tap("SpaceToggle"); }, GameConstants::BACKGROUNDS, GameConstants::SPACE_BACKGROUND},
        {"a finished game", [this] { PlayAndFall(420); },
         [this] { Tap("FinishButton"); }, GameConstants::TOTAL_SCORE, "1420"},
        {"a ball chosen in the shop",
         [this] {
             Shop();
             Tap("BallButton9");
         },
         [this] { Tap("BallConfirmButton"); }, GameConstants::BALL_MATERIAL,
         GameConstants::BASKETBALL_BALL_MATERIAL},
        {"a platform chosen in the shop",
         [this] {
             Shop();
             Tap("RightButton");
             Frames(1);
             Tap("PlatformButton4");
         },
         [this] { Tap("PlatformConfirmButton"); }, GameConstants::PLATFORM_MATERIAL,
         GameConstants::PINK_DOTS_PLATFORM_MATERIAL},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        SceneManager::Unload();
        PlayerPrefs::Close();
        TempFolder dir = FreshTempFolder("tiltball-saved-at-once-");
        file = (dir / "tiltball.db").string();
        HandClock clock;
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 1000);  // from earlier games
        ASSERT_TRUE(PlayerPrefs::Flush());
        m.before();
        ASSERT_FALSE(InFile(m.key, m.value, false)) << "in the file before the moment";
        m.act();
        EXPECT_EQ(PlayerPrefs::GetString(m.key, "?") == m.value || std::to_string(PlayerPrefs::GetInt(m.key, -1)) == m.value,
                  true)
            << "the moment did not happen";
        EXPECT_TRUE(InFile(m.key, m.value, true)) << "not saved at once";
        SceneManager::Unload();
        PlayerPrefs::Close();
    }
}

}  // namespace
