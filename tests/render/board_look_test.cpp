// The board as the player sees it in the "Game" scene: shaded (many colours across it, not a flat
// box), a soft shadow under the resting ball, and standing out from the background at levels 0
// and 18 by a contrast of at least 3:1.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiRenderer.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/environment/SeasonController.h"
#include "game/scenes/Scenes.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::Frame;

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(glm::vec4 c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

// Is pixel i the same in both frames?
bool Same(const Frame& a, const Frame& b, int i) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a.px[size_t(i) * 4 + k]) - int(b.px[size_t(i) * 4 + k])) > 2) return false;
    return true;
}

class BoardLookRender : public testing::RenderTest {
protected:
    Scene* scene = nullptr;
    GameObject* board = nullptr;

    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        PlayerPrefs::Close();
        Resources::SetRoot(TILT_ASSET_DIR);
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(5);
        Application::isDrawing = true;
        Screen::width = kWidth;
        Screen::height = kHeight;
        game::RegisterScenes();
    }
    void TearDown() override {
        SceneManager::Unload();
        PlayerPrefs::Close();
        Rng::ClearProcessSeed();
        Application::isDrawing = false;
        Screen::width = 540;
        Screen::height = 960;
    }
    // The scene at a level, on the player's default background set, the ball resting on the board.
    void Open(int level) { Open(level, game::GameConstants::EARTH_BACKGROUND, -1); }
    // The same on background set `set`, showing its picture `picture` (-1: the one drawn at random).
    void Open(int level, const std::string& set, int picture) {
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(game::GameConstants::TOTAL_SCORE, level * 1000);
        PlayerPrefs::SetString(game::GameConstants::BACKGROUNDS, set);
        scene = &SceneManager::LoadNow("Game");
        if (picture >= 0) {
            auto* season = scene->FindObjectOfType<game::SeasonController>();
            ASSERT_TRUE(season && picture < int(season->backgrounds.size()));
            season->backgrounds = {season->backgrounds[size_t(picture)]};  // the first draw can only take it
        }
        GameObject* ball = scene->Find("Ball");
        for (int i = 0; i < 90; ++i) {  // past the opening curtain, the ball held on the board
            Input::BeginFrame();
            ball->transform().SetPosition({0.3f, 1.0f, 0.0f});
            ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
            Engine::RunFrame(1.0f / 60);
        }
        auto* ctl = scene->FindObjectOfType<game::MenuGameController>();
        ASSERT_TRUE(ctl && ctl->platform);
        board = ctl->platform.get();
        // The menu hides nothing of the board; its panel is taken away so only the scene is seen.
        scene->Find("MainMenuPanel")->SetActive(false);
    }
    Frame Draw() {
        Begin({0, 0, 0, 1});
        SceneRenderer::Render(*scene, R(), kWidth, kHeight, [&] { UiRenderer::Render(*scene, R(), true); });
        UiRenderer::Render(*scene, R(), false);
        return End();
    }
};

TEST_F(BoardLookRender, TheBoardIsShadedAndTheRestingBallCastsAShadow) {
    Open(0);
    const Frame with = Draw();
    board->SetActive(false);
    GameObject* shadow = scene->Find("BallShadow");  // inactive boards cast no shadow anyway
    const Frame without = Draw();
    board->SetActive(true);
    ASSERT_NE(shadow, nullptr);

    // Pixels of the board: those that change when it goes.
    std::set<int> colours;
    int boardPixels = 0;
    for (int i = 0; i < with.w * with.h; ++i) {
        if (Same(with, without, i)) continue;
        ++boardPixels;
        const std::uint8_t* p = &with.px[size_t(i) * 4];
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
    EXPECT_GT(boardPixels, 800);
    EXPECT_GT(colours.size(), 12u) << "a flat box shows a handful of colours";

    // The shadow: with it switched off, a patch under the ball gets lighter.
    Engine::RunFrame(0.0f);
    const Frame shaded = Draw();
    shadow->SetActive(false);
    const Frame unshaded = Draw();
    shadow->SetActive(true);
    int darker = 0, lighter = 0;
    for (int i = 0; i < shaded.w * shaded.h; ++i) {
        const float a = Luminance(shaded.At(i % shaded.w, i / shaded.w));
        const float b = Luminance(unshaded.At(i % shaded.w, i / shaded.w));
        if (a < b - 0.002f) ++darker;
        if (a > b + 0.002f) ++lighter;
    }
    EXPECT_GT(darker, 15);
    EXPECT_EQ(lighter, 0);
}

// The board against the background in the rows it covers: the mean luminance of its own pixels
// (those that change when it goes) against that of the picture around it.
double BoardContrast(const Frame& with, const Frame& without, double& board, double& back) {
    int top = with.h, bottom = -1;
    double boardSum = 0;
    int boardCount = 0;
    for (int i = 0; i < with.w * with.h; ++i) {
        if (Same(with, without, i)) continue;
        top = std::min(top, i / with.w);
        bottom = std::max(bottom, i / with.w);
        boardSum += Luminance(with.At(i % with.w, i / with.w));
        ++boardCount;
    }
    double backSum = 0;
    int backCount = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < with.w; ++x)
            if (Same(with, without, y * with.w + x)) {
                backSum += Luminance(without.At(x, y));
                ++backCount;
            }
    if (boardCount < 400 || backCount < 100) return 0.0;
    board = boardSum / boardCount;
    back = backSum / backCount;
    return (std::max(board, back) + 0.05) / (std::min(board, back) + 0.05);
}

TEST_F(BoardLookRender, TheBoardStandsOutFromEveryBackgroundPictureAtLevelsZeroAndEighteen) {
    const std::string sets[] = {game::GameConstants::EARTH_BACKGROUND, game::GameConstants::SPACE_BACKGROUND,
                                game::GameConstants::PARADISE_BACKGROUND, game::GameConstants::ANCIENT_BACKGROUND};
    for (const std::string& set : sets)
        for (int picture = 0; picture < 4; ++picture)
            for (int level : {0, 18}) {
                SCOPED_TRACE(set + " picture " + std::to_string(picture) + " level " + std::to_string(level));
                Open(level, set, picture);
                if (HasFatalFailure()) return;
                const Frame with = Draw();
                board->SetActive(false);
                const Frame without = Draw();
                board->SetActive(true);
                double b = 0, g = 0;
                const double contrast = BoardContrast(with, without, b, g);
                EXPECT_GE(contrast, 3.0) << "board " << b << ", background " << g;
                SceneManager::Unload();
            }
}

// Night falls as the night power-up brings it (its picture, the light dimmed) over the lightest
// day picture: the board, deep against the day, comes out light against the night.
TEST_F(BoardLookRender, TheBoardStandsOutWhenNightFalls) {
    Open(0, game::GameConstants::PARADISE_BACKGROUND, 3);
    if (HasFatalFailure()) return;
    scene->Find("Background")->GetComponent<Image>()->sprite = Resources::LoadSprite("night_background");
    scene->Find("Directional Light")->GetComponent<Light>()->intensity = 0.5f;
    for (int i = 0; i < 45; ++i) Engine::RunFrame(1.0f / 60);  // past the picture's fade and the board's
    const Frame with = Draw();
    board->SetActive(false);
    const Frame without = Draw();
    board->SetActive(true);
    double b = 0, g = 0;
    EXPECT_GE(BoardContrast(with, without, b, g), 3.0) << "board " << b << ", background " << g;
    EXPECT_GT(b, g);
}

}  // namespace
}  // namespace engine
