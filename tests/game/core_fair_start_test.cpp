// A fair start on every board: the menu ball drops onto the still board and keeps bouncing on it
// behind the menu, never off it; and whenever the player taps to play, no bounce takes the ball
// up behind the score or off the board, and it soon lies on the board.
#include "GameSceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneComponents.h"
#include "engine/physics/Collider.h"
#include "game/core/BallController.h"
#include "game/core/PlatformController.h"
#include "game/environment/WindController.h"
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

TEST_F(FairStartTest, TheMenuBallKeepsBouncingOnEveryStillBoardAndNeverOffIt) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        LoadBoard(b);
        float lowest = 1e9f, highest = -1e9f, widest = 0.0f;
        std::size_t early = 0;
        for (int i = 0; i < 14 * 60; ++i) {
            if (i == 10 * 60) early = hits->hits.size();
            Frames(1);
            const glm::vec3 p = ball->transform().position();
            widest = std::max(widest, std::hypot(p.x, p.z));
            if (i >= 10 * 60) {  // from ten seconds on
                lowest = std::min(lowest, p.y);
                highest = std::max(highest, p.y);
            }
        }
        ASSERT_FALSE(hits->hits.empty());
        // It only ever touches the board, straight below where it was dropped, and stays in the menu.
        for (const auto& h : hits->hits) EXPECT_EQ(h.with, b.name);
        EXPECT_LT(widest, 0.05f);
        EXPECT_TRUE(Active("MainMenuPanel"));
        // Ten seconds on it still leaves the board's surface by more than its own size, and its
        // landings are still heard.
        EXPECT_GT(highest - lowest, 1.0f);
        int heard = 0;
        for (std::size_t i = early; i < hits->hits.size(); ++i)
            heard += BallController::BounceVolume(hits->hits[i].speed) > 0.0f;
        EXPECT_GE(heard, 2);
        EXPECT_GT(lowest, 0.0f);
    }
}

TEST_F(FairStartTest, TappingToPlayWhileTheMenuBallBouncesHighLandsItOnTheBoardWhereItStays) {
    for (const Board& b : kBoards) {
        for (int tapFrame : {10 * 60, 10 * 60 + 17, 10 * 60 + 41}) {
            SCOPED_TRACE(std::string(b.name) + " tap at frame " + std::to_string(tapFrame));
            LoadBoard(b);
            Frames(tapFrame);
            Tap("TapToPlayButton");
            ASSERT_TRUE(Active("GamePanel"));
            EXPECT_LE(ball->GetComponent<Rigidbody>()->velocity().y, 0.0f);  // no bounce carried up
            if (auto* shape = Get<StillBoardShape>(b.name)) {  // a curved board: play's arc again
                EXPECT_TRUE(Get<MeshCollider>(b.name)->vertices == shape->play.vertices);
            }
            // Nothing else moves the ball: no wind, no power-up, no weather, no steering.
            Get<GameHelperCreator>("GameHelperCreator")->isCreatorActive = false;
            Get<PhenomenonCreator>("PhenomenonCreator")->isCreativeActive = false;
            ball->GetComponent<WindController>()->isWindActive = false;
            ball->GetComponent<ConstantForce>()->force = glm::vec3(0.0f);
            hits->hits.clear();
            Frames(3 * 60);  // it lands and its bounce dies away
            ASSERT_FALSE(hits->hits.empty());
            EXPECT_EQ(hits->hits.front().with, b.name);
            hits->hits.clear();
            float highest = -1e9f;
            for (int i = 0; i < 2 * 60; ++i) {
                Frames(1);
                highest = std::max(highest, ball->transform().position().y);
            }
            int heard = 0;
            for (const auto& h : hits->hits) heard += BallController::BounceVolume(h.speed) > 0.0f;
            EXPECT_EQ(heard, 0) << "still bouncing";
            EXPECT_LT(std::fabs(ball->GetComponent<Rigidbody>()->velocity().y), 0.3f);
            EXPECT_LT(highest - ball->transform().position().y, 0.05f);
            EXPECT_GT(ball->transform().position().y, 0.0f);
            EXPECT_TRUE(Active("GamePanel"));
        }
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
