// The game-mode toggles of the settings: the stored mode shown on the first frame, and a
// player's taps storing the chosen mode.
#include <algorithm>
#include <string>
#include <vector>

#include "game/core/GameConstants.h"
#include "game/environment/LevelDeterminer.h"
#include "tests/game/GameSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

class ModeTest : public GameSceneTest {
protected:
    Toggle* original = nullptr;
    Toggle* upgrade = nullptr;

    // `boardChosen` false: the level has no board to choose, so nothing but the toggles reads or
    // writes the stored mode on the first frame.
    void Start(bool boardChosen = true) {
        Load();
        if (!boardChosen) Get<LevelDeterminer>("LevelDeterminer")->platforms.clear();
        Frames(1);
        original = Get<Toggle>("OriginalToggle");
        upgrade = Get<Toggle>("UpgradeToggle");
        ASSERT_TRUE(original && upgrade);
    }
    std::vector<std::string> ModeLines(const LogCapture& log) {
        std::vector<std::string> out;
        for (const auto& l : log.Lines())
            if (l.find("toggle") != std::string::npos) out.push_back(l);
        return out;
    }
    int Mode() { return PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, -1); }
};

struct FirstFrameCase {
    const char* name;
    int stored;  // -1: nothing stored
    int total;   // the level's board stores its own mode on the same first frame; keep them alike
    bool boardChosen;
    bool upgradeOn;
    const char* line;
};

TEST_F(ModeTest, FirstFrameShowsTheStoredModeWithoutAClick) {
    const FirstFrameCase cases[] = {
        {"nothing stored", -1, 0, true, false, "Original toggle is on"},
        {"original", 0, 0, true, false, "Original toggle is on"},
        {"upgraded", 1, 18000, true, true, "Upgrade toggle is on"},
        // Values the level never stores, read before anything overwrites them.
        {"original, no board", 0, 0, false, false, "Original toggle is on"},
        {"any other value", 7, 0, false, true, "Upgrade toggle is on"},
        {"a negative value", -3, 0, false, true, "Upgrade toggle is on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::Close();
        if (c.stored != -1) PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, c.stored);
        PlayerPrefs::SetInt(GameConstants::TOTAL_SCORE, c.total);
        LogCapture log;
        Start(c.boardChosen);
        if (!c.boardChosen) {
            EXPECT_EQ(Mode(), c.stored) << "the stored value stays as it was";
        }
        EXPECT_EQ(upgrade->isOn(), c.upgradeOn);
        EXPECT_EQ(original->isOn(), !c.upgradeOn);
        EXPECT_TRUE(original->interactable && upgrade->interactable);
        EXPECT_EQ(ModeLines(log), std::vector<std::string>{c.line});
        EXPECT_EQ(Get<Text>("GameModeDescriptionText")->text,
                  "You have both game modes available. Choose whichever you like!");
        SceneManager::Unload();
    }
}

TEST_F(ModeTest, TappingTheOtherModeLogsBothChangesAndStoresIt) {
    Start();
    // The board chosen for the level has stored its own mode meanwhile; the toggles keep showing
    // what was stored when they were set up.
    PlayerPrefs::SetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0);
    LogCapture log;
    upgrade->OnClickInside();
    EXPECT_TRUE(upgrade->isOn());
    EXPECT_FALSE(original->isOn());
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(ModeLines(log), (std::vector<std::string>{"Original toggle clicked", "Upgrade toggle clicked"}));

    log.Clear();
    upgrade->OnClickInside();  // already on: one of the two is always chosen
    EXPECT_TRUE(upgrade->isOn());
    EXPECT_TRUE(ModeLines(log).empty());

    original->OnClickInside();
    EXPECT_TRUE(original->isOn());
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(ModeLines(log), (std::vector<std::string>{"Upgrade toggle clicked", "Original toggle clicked"}));
}

}  // namespace
