// What a script's "state" command reports of the real "Game" scene: every key once, sorted, and
// values that follow the menu, play, a collected power-up, weather, a pause and a fall.
#include "GameSceneFixture.h"

#include <map>

#include "engine/audio/AudioDevice.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/ScriptPlayer.h"
#include "game/core/PlatformController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

// Loads the scene, drives it with taps and pinned frames, and parses what ScriptPlayer::StateLines
// returns after each stage. State() turns the lines into a map for lookups by name and refills
// keys, which holds the names as they came. Each stage builds on the one before, so the order of
// steps in the long test matters.
class StateReportTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        audio = AudioDevice::OpenLoopback(44100);  // sources play (and end) only as it is rendered
    }
    void TearDown() override {
        // The scene goes first, while the audio device its sources play on is still open.
        SceneManager::Unload();
        AudioDevice::Close();
        GameSceneTest::TearDown();
    }
    std::map<std::string, std::string> State() {
        std::map<std::string, std::string> values;
        // The map would hide a repeated key and sort the rest, so order and duplicates can be
        // checked only through this list, which describes the latest call alone.
        keys.clear();
        for (const std::string& line : ScriptPlayer::StateLines(scene)) {
            const auto eq = line.find('=');
            EXPECT_EQ(line.rfind("[state] ", 0), 0u) << line;
            EXPECT_NE(eq, std::string::npos) << line;
            // The prefix is 8 characters long: in "[state] score=0" the '=' is at 13, so 13 - 8 =
            // 5 characters give "score".
            keys.push_back(line.substr(8, eq - 8));
            values[keys.back()] = line.substr(eq + 1);
        }
        return values;
    }
    // Puts the ball back at height 2.5 with no speed before every frame, so it cannot fall however
    // long the hold. A press lasts for the first frame only.
    void Hold(int frames, bool press = false) {
        GameObject* ball = scene->Find("Ball");
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            ball->transform().SetPosition({0.0f, 2.5f, 0.0f});
            ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
            Input::SetPointer(press && i == 0, {270.0f, 620.0f});
            Engine::RunFrame(1.0f / 60);
        }
    }
    bool audio = false;
    std::vector<std::string> keys;
};

TEST_F(StateReportTest, FollowsTheGameThroughMenuPlayPauseAndFall) {
    PlayerPrefs::SetInt("TotalScore", 18500);  // level 18: the cube
    Load();
    // The menu ball drops onto the board: its bounce is heard.
    std::map<std::string, std::string> s;
    // The map starts empty, so at least one frame runs. Polling stops at the frame that reports
    // the bounce, because a later reading could miss the short sound; 120 frames is the limit.
    for (int i = 0; i < 120 && s["sounds"].find("bounce") == std::string::npos; ++i) {
        Frames(1);
        s = State();
    }
    const std::vector<std::string> sorted = {"ball_position", "ball_velocity", "board",      "board_rotation",
                                             "level",         "phenomenon",    "powerups",   "scene",
                                             "score",         "sounds",        "time_scale"};
    // Comparing whole lists fails on a missing, extra, repeated or misplaced key.
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(s["scene"], "Game");
    EXPECT_EQ(s["board"], "Cube");
    EXPECT_EQ(s["level"], "18");
    EXPECT_EQ(s["score"], "0");
    EXPECT_EQ(s["board_rotation"], "0.000,0.000,0.000");
    EXPECT_EQ(s["powerups"], "none");
    EXPECT_EQ(s["phenomenon"], "none");
    EXPECT_EQ(s["time_scale"], "1");
    if (audio) {
        EXPECT_NE(s["sounds"].find("bounce"), std::string::npos) << s["sounds"];
    }
    float x, y, z;
    // Must stop the test on failure, since x, y and z are otherwise left unset.
    ASSERT_EQ(std::sscanf(s["ball_position"].c_str(), "%f,%f,%f", &x, &y, &z), 3) << s["ball_position"];
    EXPECT_NEAR(x, 0.0f, 0.05f);
    EXPECT_LT(y, 2.0f);

    Tap("TapToPlayButton");
    // With both spawners off, no random arrival can alter the two values checked below.
    Get<GameHelperCreator>("GameHelperCreator")->isCreatorActive = false;
    Get<PhenomenonCreator>("PhenomenonCreator")->isCreativeActive = false;
    // At one point a frame, these 60 frames earn the 60 points expected below.
    Hold(60);
    scene->Find("Cube")->transform().SetRotation(Transform::Euler({-10.0f, 0.0f, 5.0f}));
    // A collected power-up and a running phenomenon, made as their spawners make them.
    for (const Template& t : Get<GameHelperCreator>("GameHelperCreator")->gameHelperTemplates) {
        // A template's name is known only once it is built, so each is tried in a throwaway scene
        // and just the match enters the real one.
        Scene scratch("scratch");
        if (GameObject* o = t(scratch); o && o->name == "DoubleScorerHelper") scene->Instantiate(t);
    }
    scene->Instantiate(Get<PhenomenonCreator>("PhenomenonCreator")->phenomenonTemplates.front());
    Hold(1);
    // This press collects the power-up; the next frame lifts the pointer again.
    Hold(1, true);
    Hold(1);
    s = State();
    // Angles are reported with their sign: -10, not 350.
    EXPECT_EQ(s["board_rotation"], "-10.000,0.000,5.000");
    EXPECT_EQ(s["powerups"], "DoubleScorerHelper");
    EXPECT_EQ(s["phenomenon"], "RainPhenomenon");
    EXPECT_GE(std::stoi(s["score"]), 60);
    ASSERT_EQ(std::sscanf(s["ball_position"].c_str(), "%f,%f,%f", &x, &y, &z), 3) << s["ball_position"];
    EXPECT_NEAR(y, 2.5f, 0.05f);

    Tap("PauseButton");
    EXPECT_EQ(State()["time_scale"], "0");
    // The second tap resumes play, so the fall happens in running time.
    Tap("PauseButton");

    // The ball falls: the board is hidden on the continue panel but is still the one played on.
    scene->Find("Ball")->transform().SetPosition({0.0f, -13.0f, 0.0f});
    // Plain frames here, as Hold would lift the ball back up.
    Frames(2);
    ASSERT_TRUE(Active("ContinueGamePanel"));
    s = State();
    EXPECT_EQ(s["board"], "Cube");
    EXPECT_EQ(s["ball_velocity"], "0.000,0.000,0.000");
}

TEST_F(StateReportTest, WithoutAGameSceneTheGamesValuesReadNone) {
    // Nothing was loaded, so StateLines gets a null scene and must still report all eleven keys.
    scene = nullptr;
    auto s = State();
    EXPECT_EQ(s["scene"], "none");
    for (const char* key : {"score", "level", "ball_position", "board", "board_rotation", "sounds"})
        EXPECT_EQ(s[key], "none") << key;
    EXPECT_EQ(keys.size(), 11u);
}

}  // namespace
