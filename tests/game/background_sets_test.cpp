// The four background-set toggles of the settings: the stored set shown on the first frame, and
// the set the player taps stored for the next visit.
#include <string>

#include "game/core/GameConstants.h"
#include "tests/game/GameSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// Index i ties this list to kValues, and StoredCase::toggle uses the same index, so a new set goes
// in the same place in both arrays.
const char* const kToggles[] = {"EarthToggle", "SpaceToggle", "ParadiseToggle", "AncientToggle"};
const std::string kValues[] = {GameConstants::EARTH_BACKGROUND, GameConstants::SPACE_BACKGROUND,
                               GameConstants::PARADISE_BACKGROUND, GameConstants::ANCIENT_BACKGROUND};

class SetsTest : public GameSceneTest {
protected:
    // Returns the index of the one toggle that is on, -1 when none is, and -2 as soon as a second
    // is found. A single comparison with an index therefore also proves the other three are off:
    // with 0 and 2 both on, i = 2 finds on = 0 and returns -2.
    int OnIndex() {
        int on = -1;
        for (int i = 0; i < 4; ++i)
            if (Get<Toggle>(kToggles[i])->isOn()) {
                if (on >= 0) return -2;
                on = i;
            }
        return on;
    }
    std::string Stored() { return PlayerPrefs::GetString(GameConstants::BACKGROUNDS, "<none>"); }
};

struct StoredCase {
    const char* stored;  // null: nothing stored
    int toggle;
};

TEST_F(SetsTest, FirstFrameSwitchesOnTheStoredSetAndStoresNothing) {
    // Nothing stored falls back to index 0, while an unknown name such as moon_background lands on
    // index 3.
    const StoredCase cases[] = {
        {nullptr, 0}, {"earth_background", 0}, {"space_background", 1},
        {"paradise_background", 2}, {"ancient_background", 3}, {"moon_background", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
        PlayerPrefs::Close();
        if (c.stored) PlayerPrefs::SetString(GameConstants::BACKGROUNDS, c.stored);
        Load();
        Frames(1);
        EXPECT_EQ(OnIndex(), c.toggle);
        // The unknown name must survive too: toggle 3 is on, yet the stored text is still
        // moon_background.
        EXPECT_EQ(Stored(), c.stored ? c.stored : "<none>");
        for (const char* t : kToggles) EXPECT_TRUE(Get<Toggle>(t)->interactable) << t;
        SceneManager::Unload();
    }
}

TEST_F(SetsTest, TappingASetStoresItAndTheOthersGoOff) {
    Load();
    Frames(1);
    // Each tap picks a set that is not already on, starting from 0, and the last leaves 2 on for
    // the repeated tap below.
    for (int i : {1, 2, 3, 0, 2}) {
        SCOPED_TRACE(kToggles[i]);
        Get<Toggle>(kToggles[i])->OnClickInside();
        EXPECT_EQ(OnIndex(), i);
        EXPECT_EQ(Stored(), kValues[i]);
    }
    Get<Toggle>(kToggles[2])->OnClickInside();  // the chosen one again: stays on, nothing changes
    EXPECT_EQ(OnIndex(), 2);
    EXPECT_EQ(Stored(), kValues[2]);
}

}  // namespace
