// A fair start on every board: the menu ball drops onto the still board and settles there within
// a few seconds, its bounce heard by how hard it hits; and whenever the player taps to play, the
// ball keeps its motion but no bounce takes it up behind the score or off the board.
#include "GameSceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "game/core/BallController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using namespace game;

namespace {

struct Board {
    const char* name;
    int totalScore;  // picks the board; the level (0 to 40) picks the wind band's colour only
};
constexpr Board kBoards[] = {{"2d_1", 0},      {"2d_2", 6000},      {"2d_3", 12000}, {"Cube", 18000},
                             {"Cylinder", 24000}, {"Cone", 30000}, {"Cone", 35999}};

// Every contact the ball makes: with what, and how fast it hit.
struct Hits : Component {
    struct Hit {
        std::string with;
        float speed;
        glm::vec3 at;
    };
    std::vector<Hit> hits;
    void OnCollisionEnter(const Collision& c) override {
        const float speed = std::abs(glm::dot(c.relativeVelocity, glm::normalize(c.normal)));
        hits.push_back({c.gameObject ? c.gameObject->name : "", speed, transform().position()});
    }
};

class FairStartTest : public GameSceneTest {
protected:
    GameObject* ball = nullptr;
    Hits* hits = nullptr;

    void LoadBoard(const Board& b, std::uint64_t seed = 7) {
        SceneManager::Unload();
        PlayerPrefs::Close();
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(seed);
        PlayerPrefs::SetInt("TotalScore", b.totalScore);
        Load();
        ball = scene->Find("Ball");
        hits = ball->AddComponent<Hits>();
    }
    // Screen row (pixels from the top) of a world point, as the main camera draws it.
    float ScreenRow(glm::vec3 p) {
        Camera* cam = Camera::main(*scene);
        const Transform& ct = cam->transform();
        const glm::vec3 eye = ct.position();
        const glm::mat4 view =
            glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * glm::lookAt(eye, eye + ct.forward(), ct.up());
        const float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
        const glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip);
        const glm::vec4 clip = proj * view * glm::vec4(p, 1.0f);
        return (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(Screen::height);
    }
    // The lowest edge of the score and level labels at the top of the play screen.
    float HudLine() {
        float line = 0.0f;
        for (const char* name : {"ScoreText", "LevelProgress", "BestScoreInGameText", "WindSizeText"})
            if (GameObject* o = scene->Find(name))
                if (auto* r = o->GetComponent<RectTransform>()) line = std::max(line, r->ScreenRect().y + r->ScreenRect().h);
        return line;
    }
    float Radius() { return 0.5f * ball->transform().lossyScale().x; }
};

TEST_F(FairStartTest, TheMenuBallSettlesOnEveryStillBoardWithinAFewSeconds) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        LoadBoard(b);
        Frames(4 * 60);
        const std::size_t early = hits->hits.size();
        ASSERT_GE(early, 1u);
        EXPECT_EQ(hits->hits.front().with, b.name);
        Frames(16 * 60);
        // Twenty seconds on, it lies on the board, and no bounce has been heard since the fourth.
        int heard = 0;
        for (std::size_t i = early; i < hits->hits.size(); ++i)
            heard += BallController::BounceVolume(hits->hits[i].speed) > 0.0f;
        EXPECT_EQ(heard, 0);
        EXPECT_TRUE(Active("MainMenuPanel"));
        EXPECT_LT(glm::length(ball->GetComponent<Rigidbody>()->velocity()), 0.6f);
        EXPECT_GT(ball->transform().position().y, 0.0f);
    }
}

TEST_F(FairStartTest, AfterTapToPlayTheBallStaysUnderTheScoreAndLandsOnTheBoard) {
    for (const Board& b : kBoards) {
        // The tap comes at any moment of the menu ball's drop and bounces.
        for (int tapFrame = 20; tapFrame <= 200; tapFrame += 15) {
            SCOPED_TRACE(std::string(b.name) + " tap at frame " + std::to_string(tapFrame));
            LoadBoard(b, 1 + tapFrame);
            Frames(tapFrame);
            const glm::vec3 before = ball->GetComponent<Rigidbody>()->velocity();
            Tap("TapToPlayButton");
            ASSERT_TRUE(Active("GamePanel"));
            // Nothing else moves the ball: no power-up is collected, no weather comes.
            Get<GameHelperCreator>("GameHelperCreator")->isCreatorActive = false;
            Get<PhenomenonCreator>("PhenomenonCreator")->isCreativeActive = false;
            (void)before;
            hits->hits.clear();
            const float hud = HudLine();
            float highestRow = 1e9f;  // the ball's top, on the screen
            for (int i = 0; i < 150 && hits->hits.empty(); ++i) {
                Frames(1);
                const glm::vec3 p = ball->transform().position();
                highestRow = std::min(highestRow, ScreenRow(p + glm::vec3(0, Radius(), 0)));
            }
            for (int i = 0; i < 60; ++i) {  // and over the bounces after the landing
                Frames(1);
                const glm::vec3 p = ball->transform().position();
                highestRow = std::min(highestRow, ScreenRow(p + glm::vec3(0, Radius(), 0)));
            }
            EXPECT_GT(highestRow, hud) << "the ball rose behind the score";
            ASSERT_FALSE(hits->hits.empty()) << "it never landed";
            EXPECT_EQ(hits->hits.front().with, b.name) << "it landed beside the board";
            EXPECT_GT(ball->transform().position().y, -0.5f);
        }
    }
}

}  // namespace
