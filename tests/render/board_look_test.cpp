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
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiRenderer.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/scenes/Scenes.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::Frame;

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(glm::vec4 c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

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
        Screen::width = kWidth;
        Screen::height = kHeight;
        game::RegisterScenes();
    }
    void TearDown() override {
        SceneManager::Unload();
        PlayerPrefs::Close();
        Rng::ClearProcessSeed();
        Screen::width = 540;
        Screen::height = 960;
    }
    // The scene at a level, on the player's default background set, the ball resting on the board.
    void Open(int level) {
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(game::GameConstants::TOTAL_SCORE, level * 1000);
        scene = &SceneManager::LoadNow("Game");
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
    static bool Same(const Frame& a, const Frame& b, int i) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.px[size_t(i) * 4 + k]) - int(b.px[size_t(i) * 4 + k])) > 2) return false;
        return true;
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

TEST_F(BoardLookRender, TheBoardStandsOutFromTheBackgroundAtLevelsZeroAndEighteen) {
    for (int level : {0, 18}) {
        SCOPED_TRACE(level);
        Open(level);
        const Frame with = Draw();
        board->SetActive(false);
        const Frame without = Draw();
        board->SetActive(true);
        // The board's own pixels against the background's in the same rows.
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
        ASSERT_GT(boardCount, 400);
        double backSum = 0;
        int backCount = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < with.w; ++x)
                if (Same(with, without, y * with.w + x)) {
                    backSum += Luminance(without.At(x, y));
                    ++backCount;
                }
        ASSERT_GT(backCount, 100);
        const double b = boardSum / boardCount, g = backSum / backCount;
        const double contrast = (std::max(b, g) + 0.05) / (std::min(b, g) + 0.05);
        EXPECT_GE(contrast, 3.0) << "board " << b << ", background " << g;
    }
}

}  // namespace
}  // namespace engine
