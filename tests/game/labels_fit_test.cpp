// Every number the game can reach fits the label it is shown in: at the size the interface draws
// it (shrunk when need be), the whole number is no wider than its label.
#include "GameSceneFixture.h"

#include <climits>

#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "game/core/ScoringSystem.h"

using namespace engine;
using namespace game;

namespace {

class LabelsFitTest : public GameSceneTest {
protected:
    // The label's whole text, drawn at the size the interface picks, within its width.
    ::testing::AssertionResult Fits(const std::string& name) {
        Text* t = Get<Text>(name);
        if (!t) return ::testing::AssertionFailure() << "no label " << name;
        auto font = Font::Default(t->bold);
        if (!font) return ::testing::AssertionSuccess();  // no font installed: nothing is drawn
        const float width = t->gameObject()->GetComponent<RectTransform>()->CanvasRect().w;
        const float px = UiRenderer::FitPixelSize(t->text, *font, t->fontSize, width);
        const float drawn = font->Measure(t->text, px).x;
        if (drawn <= width) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << " \"" << t->text << "\" is " << drawn << " wide in " << width;
    }
};

TEST_F(LabelsFitTest, TheLargestScoresAndLevelsFitTheirLabels) {
    struct Case {
        int total, best;
    } cases[] = {{1000500, 99999}, {1000500, 888888}, {1000500, 1234567}, {INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.best));
        PlayerPrefs::SetInt("TotalScore", c.total);
        PlayerPrefs::SetInt("BestScore", c.best);
        Load();
        Frames(2);
        EXPECT_EQ(Get<Text>("BestScoreText")->text, std::to_string(c.best));
        EXPECT_TRUE(Fits("BestScoreText"));
        Tap("TapToPlayButton");
        Get<ScoringSystem>("ScoringSystem")->score = c.best;
        Frames(2);
        for (const char* label : {"CurrentLevelText", "NextLevelText", "BestScoreInGameText", "ScoreText"})
            EXPECT_TRUE(Fits(label));
        EXPECT_NE(Get<Text>("CurrentLevelText")->text, "");
        SceneManager::Unload();
    }
}

}  // namespace
