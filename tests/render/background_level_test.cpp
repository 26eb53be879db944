// The "Game" scene as the player sees it at levels 0, 7 and 20: the level gradient laid over the
// background picture, and the progress bar's fill in the complement of the gradient's top-left
// colour; the board drawn over both.
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameConstants.h"
#include "game/environment/BackgroundController.h"
#include "game/scenes/Scenes.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::Frame;

class BackgroundLevelRender : public testing::RenderTest {
protected:
    Scene* scene = nullptr;

    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        PlayerPrefs::Close();
        Resources::SetRoot(TILT_ASSET_DIR);
        Input::Reset();
        Time::Reset();
        Engine::ResetClock();
        Rng::SetProcessSeed(11);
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
    template <typename T>
    T* Get(const std::string& name) {
        for (auto& o : scene->objects())
            if (o->name == name)
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    // The scene at a level, half-way through it, with the in-game panel showing.
    Frame DrawAtLevel(int level) {
        PlayerPrefs::Close();
        PlayerPrefs::SetInt(game::GameConstants::TOTAL_SCORE, level * 1000 + 500);
        // Pictures without weather, so nothing falls over the corner looked at.
        PlayerPrefs::SetString(game::GameConstants::BACKGROUNDS, game::GameConstants::PARADISE_BACKGROUND);
        scene = &SceneManager::LoadNow("Game");
        for (int i = 0; i < 90; ++i) {  // past the opening curtain
            Input::BeginFrame();
            Engine::RunFrame(1.0f / 60);
        }
        for (auto& o : scene->objects())
            if (o->name == "GamePanel") o->SetActive(true);
        Begin({0, 0, 0, 1});
        SceneRenderer::Render(*scene, R(), kWidth, kHeight, [&] { UiRenderer::Render(*scene, R(), true); });
        UiRenderer::Render(*scene, R(), false);
        return End();
    }
    Frame Redraw() {
        Begin({0, 0, 0, 1});
        SceneRenderer::Render(*scene, R(), kWidth, kHeight, [&] { UiRenderer::Render(*scene, R(), true); });
        UiRenderer::Render(*scene, R(), false);
        return End();
    }
    // Where a world point lands on screen, through the main camera as the scene renderer sets it.
    glm::ivec2 OnScreen(glm::vec3 world) {
        Camera* cam = Camera::main(*scene);
        const glm::vec3 eye = cam->transform().position();
        const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) *
                               glm::lookAt(eye, eye + cam->transform().forward(), cam->transform().up());
        const glm::mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), float(kWidth) / float(kHeight),
                                                cam->nearClip, cam->farClip);
        const glm::vec4 clip = proj * view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth), static_cast<int>((0.5f - ndc.y * 0.5f) * kHeight)};
    }
    // The picture's colour around a screen pixel (it is drawn smaller than its texels).
    static glm::vec4 PictureAt(const Texture& t, int x, int y) {
        const int tx = (2 * x + 1) * t.width / (2 * kWidth), ty = (2 * y + 1) * t.height / (2 * kHeight);
        glm::vec4 sum(0.0f);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += t.Texel(tx + dx, ty + dy);
        return sum / 25.0f;
    }
    static glm::ivec2 ScreenCentreOf(RectTransform* rt, float u) {
        Rect r = rt->ScreenRect();
        return {static_cast<int>(r.x + r.w * u), static_cast<int>(r.y + r.h * 0.5f)};
    }
};

TEST_F(BackgroundLevelRender, GradientOverThePictureAndTheBarInTheComplementaryColour) {
    for (int level : {0, 7, 20}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Frame f = DrawAtLevel(level);
        auto* bc = Get<game::BackgroundController>("BackgroundController");
        auto* gradient = Get<Image>("LevelGradient");
        auto* picture = Get<Image>("Background");
        ASSERT_TRUE(bc && gradient && picture && picture->sprite);
        const glm::vec4 topLeft = bc->texture->Texel(0, 0);
        if (level < 20) {
            EXPECT_TRUE(ColorNear(topLeft, game::GameConstants::BACKGROUND_COLORS[static_cast<size_t>(level)][2]));
        }
        // In the top-left corner the gradient is its top-left colour, laid over the picture.
        const float a = gradient->color.a;
        const int x = 4, y = 4;
        const glm::vec4 pic = PictureAt(*picture->sprite, x, y);
        const glm::vec4 want = pic * (1.0f - a) + topLeft * a;
        EXPECT_TRUE(ColorNear(f.At(x, y), want, 8.0f / 255.0f));
        EXPECT_FALSE(ColorNear(f.At(x, y), pic, 8.0f / 255.0f)) << "the level colour shows";
        // The bar is half full; its fill is opaque.
        auto* bar = Get<RectTransform>("LevelProgressBar");
        ASSERT_TRUE(bar);
        const glm::ivec2 p = ScreenCentreOf(bar, 0.25f);
        EXPECT_TRUE(ColorNear(f.At(p.x, p.y), game::BackgroundController::GetOppositeColor(topLeft), 4.0f / 255.0f));
        const glm::ivec2 q = ScreenCentreOf(bar, 0.8f);
        EXPECT_TRUE(f.Differs(q.x, q.y, game::BackgroundController::GetOppositeColor(topLeft), 0.05f))
            << "past the fill the bar's half-clear background shows";
        SceneManager::Unload();
    }
}

// The picture and the gradient share one pass and the board is drawn over them; the board is
// on the scene's render list while it is active, off it while it is not.
TEST_F(BackgroundLevelRender, ThePictureTheGradientAndTheBoardAllShow) {
    Frame with = DrawAtLevel(3);
    auto* gradient = Get<Image>("LevelGradient");
    auto* picture = Get<Image>("Background");
    GameObject* board = scene->FindWithTag("Platform");
    ASSERT_TRUE(gradient && picture && picture->sprite && board);
    const glm::ivec2 b = OnScreen(board->transform().position());
    ASSERT_TRUE(b.x > 0 && b.x < kWidth && b.y > 0 && b.y < kHeight) << b.x << "," << b.y;

    board->SetActive(false);
    Frame without = Redraw();
    EXPECT_TRUE(with.Differs(b.x, b.y, without.At(b.x, b.y), 0.05f)) << "the board covers the background";
    const glm::vec4 pic = PictureAt(*picture->sprite, 4, 4);
    EXPECT_TRUE(ColorNear(without.At(4, 4), with.At(4, 4), 1.0f / 255.0f));
    EXPECT_FALSE(ColorNear(without.At(4, 4), pic, 8.0f / 255.0f)) << "the gradient tints the picture";
    EXPECT_FALSE(ColorNear(without.At(4, 4), gradient->color, 8.0f / 255.0f)) << "the picture shows through";

    board->SetActive(true);
    Frame again = Redraw();
    EXPECT_TRUE(ColorNear(again.At(b.x, b.y), with.At(b.x, b.y), 2.0f / 255.0f)) << "the board is back";
}

}  // namespace
}  // namespace engine
