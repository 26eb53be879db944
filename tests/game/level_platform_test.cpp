// The level of the real "Game" scene: the stored total picks the platform, its colour and the
// stored game mode once per visit; the labels follow the running score.
#include <string>

#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/LevelDeterminer.h"
#include "tests/game/GameSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

const char* const kPlatformNames[] = {"2d_1", "2d_2", "2d_3", "Cube", "Cylinder", "Cone"};

class LevelTest : public GameSceneTest {
protected:
    // Index of the one active platform, or -1 when none or several are active.
    int ActivePlatform() {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (scene->Find(kPlatformNames[i])) {
                if (found >= 0) return -1;
                found = i;
            }
        return found;
    }
    void SetScore(int score) { Get<ScoringSystem>("ScoringSystem")->score = score; }
    // The in-game panel is hidden in the menu; its labels are kept up to date all the same.
    std::string Level(const std::string& name) { return Get<Text>(name)->text; }
};

struct PlatformCase {
    int total;
    int platform;  // -1: any platform (drawn at random)
    int colour;
    int mode;      // -1: follows the drawn platform
};

TEST_F(LevelTest, StoredTotalPicksPlatformColourAndMode) {
    const PlatformCase cases[] = {
        {0, 0, 0, 0}, {6000, 1, 0, 0}, {17500, 2, 5, 0}, {18000, 3, 0, 1}, {40000, -1, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("total " + std::to_string(c.total));
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.total);
        PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, c.mode == 1 ? 0 : 1);  // must be overwritten
        Load();
        Frames(2);
        EXPECT_EQ(Get<LevelDeterminer>("LevelDeterminer")->level, c.total / 1000);
        const int p = ActivePlatform();
        ASSERT_GE(p, 0) << "exactly one platform is shown";
        if (c.platform >= 0) {
            EXPECT_EQ(p, c.platform);
        }
        auto* r = scene->Find(kPlatformNames[p])->GetComponent<MeshRenderer>();
        EXPECT_EQ(r->material()->color, GameConstants::PLATFORM_COLORS[static_cast<size_t>(c.colour)]);
        const int mode = c.mode >= 0 ? c.mode : (p > 2 ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, -1), mode);
        SceneManager::Unload();
    }
}

TEST_F(LevelTest, LabelsFollowTheRunningScoreWhileThePlatformStays) {
    PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, 17500);
    Load();
    Frames(2);
    EXPECT_EQ(Level("CurrentLevelText"), "17");
    EXPECT_EQ(Level("NextLevelText"), "18");
    SetScore(499);
    Frames(1);
    EXPECT_EQ(Level("CurrentLevelText"), "17");
    SetScore(500);
    Frames(1);
    EXPECT_EQ(Level("CurrentLevelText"), "18");
    EXPECT_EQ(Level("NextLevelText"), "19");
    EXPECT_EQ(ActivePlatform(), 2) << "a level reached in play changes the board only at the next visit";
}

TEST_F(LevelTest, RemainingPartOfTheLevelIsStored) {
    Load();
    Frames(1);
    SetScore(999);
    Frames(1);
    auto* levels = Get<LevelDeterminer>("LevelDeterminer");
    EXPECT_EQ(Level("CurrentLevelText"), "0");
    EXPECT_EQ(Level("NextLevelText"), "1");
    EXPECT_NEAR(levels->remainingValue, 0.999f, 1e-6f);
    EXPECT_NEAR(PlayerPrefs::GetFloat(GameConstants::LEVEL_REMAINING, -1.0f), 0.999f, 1e-6f);
    SetScore(1000);
    Frames(1);
    EXPECT_EQ(Level("CurrentLevelText"), "1");
    EXPECT_EQ(Level("NextLevelText"), "2");
    EXPECT_FLOAT_EQ(levels->remainingValue, 0.0f);
}

// The menu's controller swaps the first board for the level's one on its first frame; play,
// the fall and the spawners must then all work on the level's board, not on the first one.
TEST_F(LevelTest, PlayAndTheFallDriveTheLevelsBoard) {
    for (int total : {6000, 18000}) {
        SCOPED_TRACE("total " + std::to_string(total));
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, total);
        Load();
        Frames(2);
        const int p = ActivePlatform();
        ASSERT_GT(p, 0);
        GameObject* board = scene->Find(kPlatformNames[p]);
        auto* tilt = board->GetComponent<PlatformController>();
        EXPECT_TRUE(tilt->isPaused) << "the menu holds the board still";

        Tap("TapToPlayButton");
        EXPECT_FALSE(tilt->isPaused) << "play tilts the level's board";

        scene->Find("Ball")->transform().SetPosition({0.0f, -20.0f, 0.0f});
        Frames(1);
        EXPECT_TRUE(tilt->isPaused);
        EXPECT_FALSE(board->activeSelf()) << "the fall hides the level's board";
        SceneManager::Unload();
    }
}

}  // namespace
