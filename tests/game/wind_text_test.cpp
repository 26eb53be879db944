// The number texts of the wind: the general decimal text of floats (labels and log lines) and the
// two-decimal rounding of the speed label with ties to even.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/FloatText.h"
#include "game/environment/WindController.h"

using game::FloatText;
using game::WindController;

namespace {

TEST(FloatText, GeneralDecimalTextOfSinglePrecision) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float v; const char* text; } cases[] = {
        {4.37f, "4.37"},        {12.0f, "12"},           {0.0f, "0"},
        {-0.0f, "0"},           {-2.5f, "-2.5"},         {0.33f, "0.33"},
        {3.633528f, "3.633528"}, {-26.56505f, "-26.56505"}, {206.56505f, "206.565"},  // seven digits at most
        {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {1e7f, "1E+07"},
        {0.0001f, "0.0001"},    {1.5e-5f, "1.5E-05"},    {std::nanf(""), "NaN"},
        {inf, "Infinity"},      {-inf, "-Infinity"},
    };
    for (auto c : cases) EXPECT_EQ(FloatText(c.v), c.text) << c.text;
}

TEST(WindSpeedLabel, RoundsToHundredthsWithTiesToEven) {
    struct Case { float v, rounded; } cases[] = {
        {2.125f, 2.12f}, {2.375f, 2.38f}, {2.126f, 2.13f}, {4.3749f, 4.37f}, {4.376f, 4.38f},
        {12.0f, 12.0f},  {0.0f, 0.0f},    {0.004f, 0.0f},  {-2.125f, -2.12f}, {-2.375f, -2.38f},
        {-4.376f, -4.38f}, {19.999f, 20.0f},
    };
    for (auto c : cases) EXPECT_EQ(WindController::TruncateFloatValue(c.v), c.rounded) << c.v;
    // What the label shows.
    EXPECT_EQ(FloatText(WindController::TruncateFloatValue(2.125f)), "2.12");
    EXPECT_EQ(FloatText(WindController::TruncateFloatValue(2.375f)), "2.38");
    EXPECT_EQ(FloatText(WindController::TruncateFloatValue(4.3701f)), "4.37");
}

}  // namespace
