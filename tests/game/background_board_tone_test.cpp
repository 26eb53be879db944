// How the board's tone is worked out: how light the background beside the board is (the
// picture cover-fitted to the screen, the level gradient over it, the board's own place left
// out), and a tone that makes the board stand out from any background for every level colour
// and every kind of look.
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/GameConstants.h"
#include "game/environment/BoardToneController.h"

using namespace game;
using Tone = BoardToneController::Tone;

namespace {

// A picture in small from rows of grey levels (0 black, 1 white), row 0 at the top.
engine::Texture::Thumbnail Picture(const std::vector<std::vector<float>>& rows) {
    engine::Texture::Thumbnail t;
    t.height = static_cast<int>(rows.size());
    t.width = static_cast<int>(rows[0].size());
    for (const auto& row : rows)
        for (float v : row) {
            const auto b = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            t.rgba.insert(t.rgba.end(), {b, b, b, 255});
        }
    return t;
}

float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

TEST(BoardTone, TheBackgroundBesideTheBoardIsWhatTheScreenShowsOfIt) {
    // White at the sides, black in the middle; white above, black below.
    const auto columns = Picture({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
    const auto rows = Picture({{1, 1}, {1, 1}, {0, 0}, {0, 0}});
    const std::array<glm::vec3, 4> white{glm::vec3(1), glm::vec3(1), glm::vec3(1), glm::vec3(1)};
    const glm::vec4 none{1, 1, 1, 0};
    using Area = BoardToneController::Area;
    const Area nowhere{0, 0, 0, 1}, middle{0.2f, 0.8f, 0, 1};
    struct Case {
        const char* what;
        const engine::Texture::Thumbnail& picture;
        float pictureAspect, screenAspect;
        Area board;
        glm::vec4 gradient;
        float luminance;
    } cases[] = {
        {"the whole picture", columns, 1.0f, 1.0f, nowhere, none, 0.5f},
        {"a narrower screen shows its middle only", columns, 1.0f, 0.5f, nowhere, none, 0.0f},
        {"the board's own place is left out", columns, 1.0f, 1.0f, middle, none, 1.0f},
        {"the rows of the board only", rows, 0.5f, 0.5f, Area{0, 0, 0.0f, 0.45f}, none, 1.0f},
        {"a wider screen cuts the top and bottom off", rows, 0.5f, 1.0f, Area{0, 0, 0.2f, 0.3f}, none, 1.0f},
        {"the gradient's share over it", rows, 0.5f, 0.5f, Area{0, 0, 0.55f, 1.0f}, {1, 1, 1, 0.5f},
         BoardToneController::Luminance(glm::vec3(0.5f))},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BoardToneController::BackdropLuminance(c.picture, c.pictureAspect, white, c.gradient,
                                                           c.screenAspect, c.board),
                    c.luminance, 0.01f)
            << c.what;
    EXPECT_LT(BoardToneController::BackdropLuminance({}, 1.0f, white, none, 1.0f, nowhere), 0.0f) << "no picture";
}

TEST(BoardTone, EveryLevelColourAndLookStandsOutFromAnyBackground) {
    struct LookCase {
        const char* what;
        std::vector<glm::vec3> texels;
    } looks[] = {
        {"plain white", {glm::vec3(1)}},
        {"plain grey", {glm::vec3(0.5f)}},
        {"black and white", {glm::vec3(0.05f), glm::vec3(0.95f), glm::vec3(0.95f), glm::vec3(0.05f)}},
        {"colourful", {glm::vec3(1, 0.2f, 0.2f), glm::vec3(0.2f, 0.8f, 0.3f), glm::vec3(0.9f, 0.9f, 0.2f)}},
    };
    const glm::vec3 day = glm::vec3(0.32f, 0.34f, 0.4f) + glm::vec3(1.0f, 0.97f, 0.92f) * 0.84f;
    const glm::vec3 night = glm::vec3(0.32f, 0.34f, 0.4f) + glm::vec3(1.0f, 0.97f, 0.92f) * 0.42f;
    for (const auto& l : looks)
        for (const glm::vec4& colour : GameConstants::PLATFORM_COLORS)
            for (const glm::vec3& lighting : {day, night})
                for (float behind = 0.0f; behind <= 1.0f; behind += 0.05f) {
                    BoardToneController::Look look{l.texels, colour, lighting};
                    const Tone t = BoardToneController::ToneFor(look, behind);
                    const float board = BoardToneController::BoardLuminance(look, t);
                    SCOPED_TRACE(testing::Message() << l.what << ", colour " << colour.r << "," << colour.g << ","
                                                    << colour.b << ", behind " << behind);
                    // As the game works it out; drawn, a board comes out a little under (the
                    // render test checks what is drawn against 3:1).
                    EXPECT_GE(Contrast(board, behind), 3.6f)
                        << "gain " << t.gain << " lift " << t.lift << " tint " << t.tint << " glow " << t.glow;
                    EXPECT_TRUE(t.gain > 0.0f && t.gain <= 1.0f && t.lift >= 0.0f && t.lift < 1.0f);
                    EXPECT_TRUE(t.gain == 1.0f || t.lift == 0.0f) << "deepened and lifted at once";
                }
}

}  // namespace
