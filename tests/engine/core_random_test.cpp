// Random draws: the same seed gives the same values on every build (our own arithmetic over the
// generator's words), ranges stay in bounds, and the game's stream is kept apart from what
// stands outside the simulation.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using engine::Rng;

TEST(Random, ASeedDrawsFixedValues) {
    // The values every build must draw for seed 42 (the browser's standard library would map
    // the words to other values through its own distributions).
    Rng r(42);
    EXPECT_EQ(r.NextDouble(), 0.75515553295453897);
    EXPECT_EQ(r.Value(), 0.63903141f);
    EXPECT_EQ(r.Range(2.0f, 5.0f), 4.25643539f);
    EXPECT_EQ(r.Range(0, 6), 0);
    EXPECT_EQ(r.Range(-10, 10), 8);
}

TEST(Random, RangesStayInBoundsAndReachBothEnds) {
    Rng r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
        const float f = r.Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.Range(5, 5), 5);  // an empty range gives its start
    EXPECT_EQ(r.Range(5, 2), 5);
    const int wide = r.Range(-2147483647 - 1, 2147483647);
    EXPECT_LT(wide, 2147483647);
}

TEST(Random, OutsideSeedsDoNotShiftTheGamesDraws) {
    auto firstDraws = [](bool outsideBetween) {
        Rng::BeginSession(99);
        Rng a;
        if (outsideBetween) {
            Rng hands(Rng::NextOutsideSeed());
            hands.NextDouble();  // a generator of its own seed: not part of the game's hash
        }
        Rng b;
        const double v = a.NextDouble() + 2 * b.NextDouble();
        return std::make_pair(v, Rng::DrawHash());
    };
    const auto plain = firstDraws(false);
    const auto withOutside = firstDraws(true);
    EXPECT_EQ(plain.first, withOutside.first);
    EXPECT_EQ(plain.second, withOutside.second);

    Rng::BeginSession(100);  // another session draws otherwise
    Rng c;
    c.NextDouble();
    EXPECT_NE(Rng::DrawHash(), plain.second);
    Rng::ClearProcessSeed();
}
