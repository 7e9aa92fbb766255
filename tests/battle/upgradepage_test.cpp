/*
 * Checks the saved cash, gun unlocks and other progress values through the PlayerPrefs keys that
 * hold them. Each test runs on its own in-memory store, so keys start out missing until
 * Initializedata or the test writes them. Results are read back through Upgradepage or straight
 * from the store.
 */
#include <gtest/gtest.h>

#include <memory>

#include "battle/upgradepage.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"

using battle::Upgradepage;
using platform::PlayerPrefs;

namespace {
class SavedProgress : public ::testing::Test {
 protected:
  // Without a new store, cash written by one test would be read by the next.
  void SetUp() override { PlayerPrefs::Use(std::make_shared<platform::MemoryStore>()); }
  void TearDown() override { PlayerPrefs::Use(nullptr); }
};
}  // namespace

TEST_F(SavedProgress, FirstStartWritesTheSixDefaults) {
  Upgradepage::Initializedata();
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield"),
            "10000000000000000000000000000000000000000000");
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield").size(), 44u);
  // The fallback of -1 tells a stored 0 from a missing key, which would read as -1 here.
  EXPECT_EQ(PlayerPrefs::GetInt("TotalcashNewBrightfield", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalmissionsunlockedNewBrightfield"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("SensitivityvalueNewBrightfield"), 5);
  EXPECT_EQ(PlayerPrefs::GetInt("GrenadesavailableBrightfield"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("LaunchersavailableBrightfield"), 1);
}

TEST_F(SavedProgress, ExistingKeysAreNeverTouchedAndOnlyMissingOnesAreWritten) {
  PlayerPrefs::SetInt("TotalcashNewBrightfield", 250);
  PlayerPrefs::SetInt("GrenadesavailableBrightfield", 0);
  Upgradepage::Initializedata();
  // The repeat shows that a second start leaves the 250 and the 0 alone too.
  Upgradepage::Initializedata();
  EXPECT_EQ(Upgradepage::CheckCash(), 250);
  EXPECT_EQ(PlayerPrefs::GetInt("GrenadesavailableBrightfield", -1), 0)
      << "a stored 0 is a value, not a missing key";
  EXPECT_TRUE(PlayerPrefs::HasKey("LaunchersavailableBrightfield"));
}

TEST_F(SavedProgress, CoinOperationsReadModifyWriteWithoutClamping) {
  EXPECT_EQ(Upgradepage::CheckCash(), 0) << "a missing coin key reads as 0";
  PlayerPrefs::SetInt("TotalcashNewBrightfield", 250);
  Upgradepage::Addcash(1000);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalcashNewBrightfield"), 1250);
  Upgradepage::Deductcash(300);
  EXPECT_EQ(Upgradepage::CheckCash(), 950);
  // The balance is 250 + 1000 - 300 = 950, so this goes to -50. Callers that need a balance of
  // zero or more must compare with CheckCash first.
  Upgradepage::Deductcash(1000);
  EXPECT_EQ(Upgradepage::CheckCash(), -50);
}

TEST_F(SavedProgress, UnlockSetsOneCharacterAndRefusesPositionsOutsideTheString) {
  Upgradepage::Initializedata();
  Upgradepage::Unlockbikenow(3);
  // A repeated unlock must leave '1' in place, so the write can't be a toggle.
  Upgradepage::Unlockbikenow(3);
  std::string guns = PlayerPrefs::GetString("GunsunlockedBrightfield");
  ASSERT_EQ(guns.size(), 44u);
  // Position 0 is '1' from the defaults and position 3 from the unlock; the other 42 stay '0'.
  for (size_t i = 0; i < guns.size(); ++i) EXPECT_EQ(guns[i], i == 0 || i == 3 ? '1' : '0') << i;
  EXPECT_TRUE(Upgradepage::IsGunUnlocked(3));
  EXPECT_FALSE(Upgradepage::IsGunUnlocked(4));
  platform::log::Capture capture;
  // With 44 characters the last valid position is 43, so 44 is the first one past the end and -1
  // the first before the start.
  Upgradepage::Unlockbikenow(44);
  Upgradepage::Unlockbikenow(-1);
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield"), guns);
  EXPECT_TRUE(capture.Contains("gun 44 is outside the stored gun string"));
}
