// Named layers: the engine's own table, the game's "Fog", masks built from names, new names.
#include <gtest/gtest.h>

#include "engine/core/Layers.h"

using namespace engine;

namespace {

// Exercises the layer table in both directions, the bit masks built from layer names, and the
// rules for giving a layer a name. The table is static state behind LayerMask, so the fixture
// restores the defaults after each test; otherwise a name defined in one test would still be there
// in the next.
class LayersTest : public ::testing::Test {
protected:
    void TearDown() override { LayerMask::ResetToDefaults(); }
};

TEST_F(LayersTest, BuiltInNamesMapBothWays) {
    const std::pair<const char*, int> table[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2},
                                                 {"Water", 4},   {"UI", 5},            {"Fog", 8}};
    for (auto [name, index] : table) {
        EXPECT_EQ(LayerMask::NameToLayer(name), index) << name;
        EXPECT_EQ(LayerMask::LayerToName(index), name);
    }
    // Lookup is exact: a different case or a trailing space is already another name, and -1 means
    // no layer.
    for (const char* unknown : {"", "fog", "Water ", "Nope"}) EXPECT_EQ(LayerMask::NameToLayer(unknown), -1) << unknown;
    for (int unnamed : {3, 6, 7, 9, 31, -1, 32}) EXPECT_EQ(LayerMask::LayerToName(unnamed), "") << unnamed;
}

TEST_F(LayersTest, MaskOfTheSixLayersTheFogKeeps) {
    std::uint32_t mask = LayerMask::GetMask("Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Fog");
    // Bit n stands for layer n, so layers 0, 1, 2, 4, 5 and 8 give 1 + 2 + 4 + 16 + 32 + 256 =
    // 311.
    EXPECT_EQ(mask, 0b1'0011'0111u);
    // An unknown name adds no bit, and does not spoil the known ones.
    EXPECT_EQ(LayerMask::GetMask(std::string("Fog"), "Missing"), 1u << 8);
    EXPECT_EQ(LayerMask::GetMask({}), 0u);
}

TEST_F(LayersTest, TheGameNamesFreeLayersButNotTheEnginesOwn) {
    EXPECT_TRUE(LayerMask::Define(9, "Clouds"));
    EXPECT_EQ(LayerMask::NameToLayer("Clouds"), 9);
    EXPECT_EQ(LayerMask::GetMask("Clouds"), 1u << 9);
    EXPECT_TRUE(LayerMask::Define(9, "Mist"));  // renamed
    EXPECT_EQ(LayerMask::NameToLayer("Clouds"), -1);
    EXPECT_FALSE(LayerMask::Define(3, "Mine"));    // the engine's range
    EXPECT_FALSE(LayerMask::Define(32, "Outside"));
    EXPECT_FALSE(LayerMask::Define(10, ""));
    EXPECT_FALSE(LayerMask::Define(10, "Fog"));    // one name, one layer
    EXPECT_EQ(LayerMask::NameToLayer("Fog"), 8);
    EXPECT_EQ(LayerMask::LayerToName(10), "");
}

}  // namespace
