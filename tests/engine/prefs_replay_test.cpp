// What a replay needs of the store: the values a stretch of play read first, and a sandbox in
// which a played-back game reads and writes without touching the player's values or file.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "engine/prefs/PlayerPrefs.h"

using engine::PlayerPrefs;
using engine::StoredValue;

namespace {

class PrefsReplay : public testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Close(); }
    void TearDown() override { PlayerPrefs::Close(); }
};

}  // namespace

TEST_F(PrefsReplay, TheReadLogNotesFirstReadsAsTheyStood) {
    PlayerPrefs::SetInt("BestScore", 40);
    PlayerPrefs::SetString("ballMaterial", "Ball_Materials/blue_material");
    PlayerPrefs::SetFloat("Wrong", 1.5f);
    PlayerPrefs::BeginReadLog();
    EXPECT_EQ(PlayerPrefs::GetInt("BestScore", 0), 40);
    PlayerPrefs::SetInt("BestScore", 50);               // its later reads see the play's own value
    EXPECT_EQ(PlayerPrefs::GetInt("BestScore", 0), 50);
    PlayerPrefs::SetInt("Score", 7);                    // written before any read: not needed
    EXPECT_EQ(PlayerPrefs::GetInt("Score", 0), 7);
    EXPECT_FALSE(PlayerPrefs::HasKey("TotalScore"));    // absent: noted as absent
    EXPECT_EQ(PlayerPrefs::GetInt("Wrong", 3), 3);      // another type: the value as stored
    EXPECT_EQ(PlayerPrefs::GetString("ballMaterial"), "Ball_Materials/blue_material");
    const std::vector<StoredValue> log = PlayerPrefs::EndReadLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].key, "BestScore");
    EXPECT_EQ(log[0].type, StoredValue::Type::Int);
    EXPECT_EQ(log[0].intValue, 40);
    EXPECT_EQ(log[1].key, "TotalScore");
    EXPECT_EQ(log[1].type, StoredValue::Type::Absent);
    EXPECT_EQ(log[2].type, StoredValue::Type::Float);
    EXPECT_EQ(log[2].floatValue, 1.5f);
    EXPECT_EQ(log[3].stringValue, "Ball_Materials/blue_material");
    PlayerPrefs::GetInt("Other");  // after the log ends nothing more is noted
    EXPECT_TRUE(PlayerPrefs::EndReadLog().empty());
}

TEST_F(PrefsReplay, TheSandboxLeavesThePlayersValuesAndFileAlone) {
    TempFolder dir = FreshTempFolder("tiltball-prefs-replay-");
    const std::string file = (dir / "tiltball.db").string();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    PlayerPrefs::SetInt("BestScore", 40);
    PlayerPrefs::SetInt("TotalScore", 900);
    ASSERT_TRUE(PlayerPrefs::Flush());
    const std::vector<std::string> before = PlayerPrefs::DumpLines();

    PlayerPrefs::BeginSandbox({{"BestScore", StoredValue::Type::Int, 10, 0, ""}});
    EXPECT_TRUE(PlayerPrefs::InSandbox());
    EXPECT_EQ(PlayerPrefs::GetInt("BestScore", 0), 10);
    EXPECT_FALSE(PlayerPrefs::HasKey("TotalScore"));  // only what the replay brought
    PlayerPrefs::SetInt("BestScore", 5000);
    PlayerPrefs::SetInt("TotalScore", 123456);
    PlayerPrefs::Save();
    PlayerPrefs::Commit();
    EXPECT_TRUE(PlayerPrefs::Flush());
    PlayerPrefs::EndSandbox();

    EXPECT_FALSE(PlayerPrefs::InSandbox());
    EXPECT_EQ(PlayerPrefs::DumpLines(), before);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));  // and the file holds the player's values
    EXPECT_EQ(PlayerPrefs::DumpLines(), before);
}
