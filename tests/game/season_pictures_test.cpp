// The background picture of the chosen set on the real "Game" scene: a random first picture,
// the next one at every thousand points, rain with the autumn picture and snow with the winter one.
#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/SeasonController.h"
#include "tests/game/GameSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// The order counts: a picture's place here is its index in the controller, so 1 is summer, 2
// autumn and 3 winter, and after winter the cycle returns to spring.
const std::vector<std::string> kSeasons = {"spring_background", "summer_background", "autumn_background",
                                           "winter_background"};

// Each test loads the scene through Start or StartOn, writes a score, runs frames so that the
// controller can react, then reads the picture and the two particle systems.
class SeasonTest : public GameSceneTest {
protected:
    SeasonController* season = nullptr;

    // The frame runs before the lookup, so the tests find a controller that has already picked its
    // first picture. Returns void because ASSERT_TRUE leaves the function without a value.
    void Start() {
        Load();
        Frames(1);
        season = Get<SeasonController>("SeasonController");
        ASSERT_TRUE(season);
    }
    // Loads the scene again with other seeds until the first picture is the wanted one.
    void StartOn(int index) {
        // The seed has to be set before Start, since the first picture is drawn while the scene
        // starts. A try that misses unloads its scene; the one that fits stays loaded, with season
        // pointing into it.
        for (std::uint64_t seed = 1; seed < 200; ++seed) {
            Rng::SetProcessSeed(seed);
            Start();
            if (season->originalRandomIndex == index) return;
            SceneManager::Unload();
        }
        FAIL() << "no seed starts on picture " << index;
    }
    std::string Shown() {
        auto& s = Get<Image>("Background")->sprite;
        return s ? s->name : "<none>";
    }
    void SetScore(int s) { Get<ScoringSystem>("ScoringSystem")->score = s; }
    // 'r': falling and drawn; 's': stopped and hidden.
    static char State(const ParticleSystem* p) {
        // A system that plays unseen, or is drawn while stopped, gives '?'. That matches neither
        // expected letter, so a half-done switch fails the test.
        if (p->isPlaying() && p->rendererEnabled) return 'r';
        if (!p->isPlaying() && !p->rendererEnabled) return 's';
        return '?';
    }
};

TEST_F(SeasonTest, EarthSeasonsFollowTheScoreAndBringTheirWeather) {
    StartOn(1);
    EXPECT_EQ(Shown(), "summer_background");
    EXPECT_FALSE(season->rain->isPlaying());
    EXPECT_FALSE(season->snow->isPlaying());
    struct Step {
        int score;
        const char* picture;
        char rain, snow;
    };
    // From summer (index 1), 1000 points lead to index 2, 2000 to index 3, and 3000 wraps round to
    // 0. 4999 is still short of the fifth thousand, so summer stays.
    const Step steps[] = {
        {1000, "autumn_background", 'r', 's'},
        {2000, "winter_background", 's', 'r'},
        {3000, "spring_background", 's', 's'},
        {4000, "summer_background", 's', 's'},
        {4999, "summer_background", 's', 's'},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.score);
        SetScore(st.score);
        // One frame is enough because no step crosses more than one new thousand.
        Frames(1);
        EXPECT_EQ(Shown(), st.picture);
        EXPECT_EQ(State(season->rain), st.rain);
        EXPECT_EQ(State(season->snow), st.snow);
    }
}

TEST_F(SeasonTest, AutumnRainFallsAtOnceAndVanishesWithWinter) {
    StartOn(2);
    EXPECT_EQ(Shown(), "autumn_background");
    Frames(2);
    EXPECT_GT(season->rain->particleCount(), 0) << "prewarmed: the whole screen is raining";
    EXPECT_EQ(season->snow->particleCount(), 0);
    // The first thousand moves autumn on to winter, whatever the score is called in the other
    // tests.
    SetScore(1000);
    Frames(2);
    EXPECT_FALSE(season->rain->rendererEnabled) << "drops in flight are hidden at once";
    EXPECT_GT(season->snow->particleCount(), 0);
}

TEST_F(SeasonTest, AScoreThatLeapsTwoThousandsAdvancesOnePictureAFrame) {
    StartOn(0);
    // 2500 crosses two thousands at once. Starting from spring, the first frame shows summer and
    // the second autumn.
    SetScore(2500);
    Frames(1);
    EXPECT_EQ(Shown(), "summer_background");
    Frames(1);
    EXPECT_EQ(Shown(), "autumn_background");
    EXPECT_EQ(State(season->rain), 'r');
    // Extra frames show that the catching up ends: the remaining 500 points do not earn a third
    // step.
    Frames(3);
    EXPECT_EQ(Shown(), "autumn_background") << "caught up";
    EXPECT_EQ(season->indexTracker, 2);
}

TEST_F(SeasonTest, EachStoredSetShowsItsOwnPictures) {
    struct SetCase {
        const char* stored;  // null: nothing stored
        std::vector<std::string> pictures;
    };
    const SetCase cases[] = {
        {nullptr, kSeasons},
        {"earth_background", kSeasons},
        {"space_background", {"space_1", "space_2", "space_3", "space_4"}},
        {"paradise_background", {"paradise_1", "paradise_2", "paradise_3", "paradise_4"}},
        {"ancient_background", {"ancient_1", "ancient_2", "ancient_3", "ancient_4"}},
        {"moon_background", kSeasons},  // names no set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
        // Preferences are closed between cases, and the new choice is stored before Start, because
        // the scene is built from it.
        PlayerPrefs::Close();
        if (c.stored) PlayerPrefs::SetString(GameConstants::BACKGROUNDS, c.stored);
        Start();
        // Fatal, since the loop below indexes four entries.
        ASSERT_EQ(season->backgrounds.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(season->backgrounds[i]) << "picture " << i << " is built";
            EXPECT_EQ(season->backgrounds[i]->name, c.pictures[i]);
        }
        // The first picture is random, so the expected name follows the index drawn: 2 in the
        // space set means "space_3".
        EXPECT_EQ(Shown(), c.pictures[static_cast<size_t>(season->originalRandomIndex)]);
        SceneManager::Unload();
    }
}

TEST_F(SeasonTest, PicturesWithoutSeasonNamesChangeWithoutWeather) {
    PlayerPrefs::SetString(GameConstants::BACKGROUNDS, GameConstants::SPACE_BACKGROUND);
    Start();
    const int first = season->originalRandomIndex;
    for (int k = 1; k <= 4; ++k) {
        SetScore(k * 1000);
        Frames(1);
        // Names count from 1 while indices count from 0. With first = 2, k = 1 gives 3 % 4 + 1 =
        // 4, and k = 2 wraps to 4 % 4 + 1 = 1.
        EXPECT_EQ(Shown(), "space_" + std::to_string((first + k) % 4 + 1));
        // Four steps pass through every position, including those where autumn and winter stand in
        // the earth set, so weather must depend on the picture's name and not on its index.
        EXPECT_FALSE(season->rain->isPlaying());
        EXPECT_FALSE(season->snow->isPlaying());
        EXPECT_EQ(season->rain->particleCount(), 0);
        EXPECT_EQ(season->snow->particleCount(), 0);
    }
}

}  // namespace
