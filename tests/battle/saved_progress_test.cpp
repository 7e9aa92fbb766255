/*
 * Checks the saved coins, unlocked guns, item stocks and level progress that Upgradepage keeps in
 * the PlayerPrefs store. Most tests run on an in-memory store and compare the stored keys, the
 * return values and the log after each operation. A recording store wrapped around a real one
 * shows which writes share a transaction. The last tests fork processes on one SQLite file, to see
 * that an interrupted purchase leaves no half-finished state and that simultaneous payments lose
 * nothing. The store in use, the selected gun and the coin ledger are process-wide, so tests
 * install a store before any operation and measure the ledger by differences.
 */
#include "battle/saved_progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/temp_folder.h"

using battle::Upgradepage;
using platform::PlayerPrefs;

namespace {
// Gives each test an empty memory store, so every key is missing until the test or the code under
// test writes it.
class SavedProgress : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::Use(std::make_shared<platform::MemoryStore>()); }
  void TearDown() override { PlayerPrefs::Use(nullptr); }
};
}  // namespace

TEST_F(SavedProgress, FirstStartWritesTheSixDefaults) {
  Upgradepage::Initializedata();
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield"),
            "10000000000000000000000000000000000000000000");
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield").size(), 44u);
  // The default of -1 tells a stored 0 from a missing key, which would also read as 0 with the
  // usual default.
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
  // The second call finds all keys present and must change nothing, as on a later start of the
  // game.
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
  // Taking 1000 from 950 leaves -50: a plain deduction does not check whether the coins suffice.
  // That check belongs to the purchase calls.
  Upgradepage::Deductcash(1000);
  EXPECT_EQ(Upgradepage::CheckCash(), -50);
}

TEST_F(SavedProgress, ALevelTakesTheSelectedGunOnlyWhenItIsUnlockedElseTheBestUnlockedOne) {
  struct Case {
    std::string name;
    const char* guns;  // the stored gun string; null for a store without one
    int selected;
    int played;
    // Whether falling back to another gun is reported in the log.
    bool logged;
  };
  // A table of 30 guns in which gun 15 is never a main gun.
  const std::vector<Case> cases = {
      {"the selected gun is owned", "1011", 2, 2, false},
      {"a locked gun was browsed to", "1011000", 5, 3, true},
      {"only the first gun is owned", "1", 7, 0, true},
      {"a fresh store without a gun string", nullptr, 1, 0, true},
      {"a fresh store plays the first gun", nullptr, 0, 0, false},
      {"never the gun that is no main gun", "1100000000000001", 15, 1, true},
      {"owned beyond the table", "10100000000000000000000000000000001", 3, 2, true},
      {"an index outside the table", "11", 44, 1, true},
      {"a negative index", "11", -1, 1, true},
      {"nothing owned", "0000", 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store per case, so the null entries really run without a gun string and not with that
    // of the case before.
    PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    if (c.guns) PlayerPrefs::SetString(Upgradepage::Gunsunlocked, c.guns);
    Upgradepage::Gunindexvalue = c.selected;
    platform::log::Capture log;
    EXPECT_EQ(Upgradepage::GunForLevel(30, 15), c.played);
    EXPECT_EQ(log.Contains("Level start: "), c.logged);
    // The wording is checked just where another owned gun was found; a fallback to gun 0 is tested
    // by its "Level start: " line alone.
    if (c.logged && c.played > 0) {
      EXPECT_TRUE(log.Contains("gun " + std::to_string(c.selected) + " is not an unlocked main gun"));
    }
  }
  // The selection is a static field that the store's replacement does not reset, so it is put back
  // for the tests that follow.
  Upgradepage::Gunindexvalue = 0;
}

TEST_F(SavedProgress, UnlockSetsOneCharacterAndRefusesPositionsOutsideTheString) {
  Upgradepage::Initializedata();
  Upgradepage::Unlockbikenow(3);
  // Unlocking the same gun twice must leave the string as after the first time.
  Upgradepage::Unlockbikenow(3);
  std::string guns = PlayerPrefs::GetString("GunsunlockedBrightfield");
  ASSERT_EQ(guns.size(), 44u);
  for (size_t i = 0; i < guns.size(); ++i) EXPECT_EQ(guns[i], i == 0 || i == 3 ? '1' : '0') << i;
  EXPECT_TRUE(Upgradepage::IsGunUnlocked(3));
  EXPECT_FALSE(Upgradepage::IsGunUnlocked(4));
  platform::log::Capture capture;
  // Index 44 is one past the last gun, 43.
  Upgradepage::Unlockbikenow(44);
  Upgradepage::Unlockbikenow(-1);
  EXPECT_EQ(PlayerPrefs::GetString("GunsunlockedBrightfield"), guns);
  EXPECT_TRUE(capture.Contains("gun 44 is outside the gun table"));
}

TEST_F(SavedProgress, AShortGunStringReadsAsLockedBeyondItsEndAndIsPaddedButNeverShrunkWhenWritten) {
  struct Case {
    size_t length;  // of the stored string, all '1' so padding shows as '0'
    int index;
    bool unlocked;  // what IsGunUnlocked(index) reads before the unlock
    bool inTable;   // Unlockbikenow(index) writes; otherwise it refuses with a log line
  };
  // The table has 44 guns whatever the string's length. Index 43 with 10 stored characters is
  // locked but can be unlocked, while index 47 with 50 stored characters is refused although that
  // character is '1'.
  const Case cases[] = {
      {0, 0, false, true},   {0, 43, false, true},   {10, 9, true, true},   {10, 10, false, true},
      {10, 43, false, true}, {10, 44, false, false}, {10, -1, false, false}, {44, 43, true, true},
      {44, 44, false, false}, {50, 20, true, true},  {50, 47, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", gun " << c.index);
    const std::string stored(c.length, '1');
    PlayerPrefs::SetString(Upgradepage::Gunsunlocked, stored);
    platform::log::Capture capture;
    // Read before the unlock, which would turn the answer to true.
    EXPECT_EQ(Upgradepage::IsGunUnlocked(c.index), c.unlocked);
    Upgradepage::Unlockbikenow(c.index);
    const std::string guns = PlayerPrefs::GetString(Upgradepage::Gunsunlocked);
    if (!c.inTable) {
      // A refused index leaves the string as it was, without even padding a short one.
      EXPECT_EQ(guns, stored);
      EXPECT_TRUE(capture.Contains(platform::log::Level::kError, "outside the gun table"));
      continue;
    }
    std::string expected = stored;
    // Ten stored characters with gun 43 unlocked become ten '1', 33 '0' and a final '1'. A string
    // of 50 keeps its length, so data beyond the table is not cut off.
    if (expected.size() < 44) expected.resize(44, '0');
    expected[static_cast<size_t>(c.index)] = '1';
    EXPECT_EQ(guns, expected);
    EXPECT_TRUE(Upgradepage::IsGunUnlocked(c.index));
    // Padding is logged as a warning because the stored data was shorter than expected; a string
    // of exactly 44 passes silently.
    EXPECT_EQ(capture.Contains(platform::log::Level::kWarning, "fewer than the 44 guns"),
              c.length < 44);
  }
}

TEST_F(SavedProgress, AGunIsBoughtWhenTheCoinsCoverItsPriceAndAnUnlockedGunCostsNothing) {
  struct Case {
    int coins;
    int index;
    int price;
    bool bought;
    int coinsAfter;
    std::string gunsAfter;  // empty: the default string, untouched
  };
  // Guns 0 and 3 unlocked, 44 characters in all.
  const std::string boughtThree = "1001" + std::string(40, '0');
  // A purchase returns true when the player owns the gun afterwards, which includes one already
  // owned. In the cases that return false both the coins and the string stay unchanged.
  const Case cases[] = {
      {500, 3, 500, true, 0, boughtThree},  // coins equal to the price
      {499, 3, 500, false, 499, ""},        // one below
      {500, 0, 500, true, 500, ""},         // gun 0 is unlocked from the start
      {0, 3, 0, true, 0, boughtThree},      // a free gun
      {500, 44, 1, false, 500, ""},         // outside the gun table
      {500, 3, -100, false, 500, ""},       // a price below 0 would pay the player
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coins << " coins, gun " << c.index << " for "
                                    << c.price);
    // Each case starts from the default gun string; the coins are set after the defaults so that
    // they are not those of the case before.
    PlayerPrefs::DeleteAll();
    Upgradepage::Initializedata();
    PlayerPrefs::SetInt(Upgradepage::Totalcash, c.coins);
    EXPECT_EQ(Upgradepage::Buygun(c.index, c.price), c.bought);
    EXPECT_EQ(Upgradepage::CheckCash(), c.coinsAfter);
    EXPECT_EQ(PlayerPrefs::GetString(Upgradepage::Gunsunlocked),
              c.gunsAfter.empty() ? Upgradepage::kDefaultGuns : c.gunsAfter);
  }
  // Bought once, a gun is never paid for again.
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 1000);
  ASSERT_TRUE(Upgradepage::Buygun(7, 600));
  // Owned by now, the gun costs nothing although the 400 coins left would not cover 600.
  EXPECT_TRUE(Upgradepage::Buygun(7, 600));
  EXPECT_EQ(Upgradepage::CheckCash(), 400);
  // A short stored string is padded, not indexed past its end.
  PlayerPrefs::SetString(Upgradepage::Gunsunlocked, "1");
  ASSERT_TRUE(Upgradepage::Buygun(20, 400));
  // One '1', 19 '0', the new '1' at index 20 and 23 '0' make 44 characters.
  EXPECT_EQ(PlayerPrefs::GetString(Upgradepage::Gunsunlocked),
            "1" + std::string(19, '0') + "1" + std::string(23, '0'));
  EXPECT_EQ(Upgradepage::CheckCash(), 0);
}

TEST_F(SavedProgress, CoinTotalsBeyondTheStorableRangeStayAtItsEndsWithAWarning) {
  struct Case {
    int start;
    bool add;
    int amount;
    int expected;
    bool warned;
  };
  // A total is cut off, with a warning, just when the exact sum leaves the int range. INT_MAX -
  // 150 plus 150 lands on INT_MAX and is silent, and so is -1 - INT_MAX, which equals INT_MIN.
  // Subtracting INT_MIN from 0 gives INT_MAX + 1, one too many, so it is held and logged.
  const Case cases[] = {
      {INT_MAX - 100, true, 150, INT_MAX, true},  {INT_MAX, true, INT_MAX, INT_MAX, true},
      {INT_MAX - 150, true, 150, INT_MAX, false}, {INT_MIN + 5, false, 10, INT_MIN, true},
      {0, false, INT_MIN, INT_MAX, true},         {-1, false, INT_MAX, INT_MIN, false},
      {10, true, INT_MIN, INT_MIN + 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.add ? " + " : " - ") << c.amount);
    PlayerPrefs::SetInt(Upgradepage::Totalcash, c.start);
    platform::log::Capture capture;
    if (c.add) {
      Upgradepage::Addcash(c.amount);
    } else {
      Upgradepage::Deductcash(c.amount);
    }
    EXPECT_EQ(Upgradepage::CheckCash(), c.expected);
    EXPECT_EQ(capture.Contains(platform::log::Level::kWarning, "beyond the storable total"),
              c.warned);
  }
}

TEST_F(SavedProgress, OnlyTheFirstCompletionOfTheHighestUnlockedLevelPaysAndUnlocksTheNext) {
  PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 2);
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 300);
  // One completion in a sequence: the steps share a store, so each builds on the unlocked count
  // and coins left by the one before.
  struct Step {
    int level;
    int reward;
    bool pays;
    int unlocked;
    int coins;
  };
  // A level pays when its number equals the unlocked count. Winning level 2 at count 2 raises the
  // count to 3, so the same win again no longer matches.
  const Step steps[] = {
      {2, 150, true, 3, 450},   // first completion of the highest unlocked level
      {2, 150, false, 3, 450},  // played again
      {1, 100, false, 3, 450},  // an older level
      {3, 200, true, 4, 650},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "level " << s.level);
    EXPECT_EQ(Upgradepage::PayFirstCompletion(s.level, s.reward), s.pays);
    EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), s.unlocked);
    EXPECT_EQ(Upgradepage::CheckCash(), s.coins);
  }
  // A reward that would carry the coins past the storable total pays up to it.
  PlayerPrefs::SetInt(Upgradepage::Totalcash, INT_MAX - 10);
  EXPECT_TRUE(Upgradepage::PayFirstCompletion(4, 250));
  EXPECT_EQ(Upgradepage::CheckCash(), INT_MAX);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 5);
}

TEST_F(SavedProgress, AStoredUnlockedCountBelowOneCountsAsOneAndIsLogged) {
  // Counted from -7, every win of level 1 would be a first completion, paid again.
  for (int stored : {-7, 0}) {
    SCOPED_TRACE(stored);
    PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, stored);
    PlayerPrefs::SetInt(Upgradepage::Totalcash, 0);
    platform::log::Capture capture;
    // The stored value is replaced by 1 in the reading, and the log tells what was really there.
    EXPECT_EQ(Upgradepage::Unlockedlevelcount(), 1);
    EXPECT_TRUE(capture.Contains(platform::log::Level::kWarning,
                                 "TotalmissionsunlockedNewBrightfield is " + std::to_string(stored)))
        << "the warning names the key and the stored value";
    EXPECT_TRUE(Upgradepage::PayFirstCompletion(1, 100));
    EXPECT_FALSE(Upgradepage::PayFirstCompletion(1, 100));
    EXPECT_EQ(Upgradepage::CheckCash(), 100);
    // The payment writes 1 + 1 = 2 over the bad value. Counting on from -7 would have stored -6
    // and left level 1 open to being paid again.
    EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 2);
  }
}

TEST_F(SavedProgress, TheLedgerCountsWhatEachSavedChangeReallyMovedTheCoinsBy) {
  // A copy, because the ledger keeps running totals for the whole process; a reference would
  // change along with it and all differences would be 0.
  const Upgradepage::CoinLedger before = Upgradepage::Ledger();
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 1000);
  Upgradepage::Addcash(500);
  Upgradepage::Deductcash(200);
  // The store holds no unlocked count here; level 1 still pays, because a missing count is taken
  // as 1.
  EXPECT_TRUE(Upgradepage::PayFirstCompletion(1, 100));
  EXPECT_FALSE(Upgradepage::PayFirstCompletion(1, 100));  // a replay moves nothing
  EXPECT_TRUE(Upgradepage::Buygun(3, 400));
  EXPECT_TRUE(Upgradepage::Buygun(3, 400));  // owned: free
  EXPECT_TRUE(Upgradepage::Buyitems(Upgradepage::Grenadesavailable, 2, 300));
  // Refused for lack of coins, so it must not appear in the shop's total.
  EXPECT_FALSE(Upgradepage::Buyitems(Upgradepage::Grenadesavailable, 2, 5000));
  // A reward held at the top of the range counts what was stored.
  PlayerPrefs::SetInt(Upgradepage::Totalcash, INT_MAX - 10);
  // Of the 1000 coins 10 fit below INT_MAX, and the ledger must count those 10.
  Upgradepage::Addcash(1000);
  const Upgradepage::CoinLedger& after = Upgradepage::Ledger();
  EXPECT_EQ(after.levelRewards - before.levelRewards, 100);
  EXPECT_EQ(after.guns - before.guns, 400);
  EXPECT_EQ(after.shop - before.shop, 300);
  // Plain additions and deductions share one signed total: 500 in, 200 out and the 10 that fitted
  // make 310. Purchases are counted as positive amounts spent.
  EXPECT_EQ(after.other - before.other, 500 - 200 + 10);
}

namespace {
// Forwards to an inner store (memory unless given) and records which writes happen inside
// which transaction. `beforeSet`, when set, sees each write first and may change its value
// or end the process there.
class RecordingStore final : public platform::KeyValueStore {
 public:
  // Writes and transaction borders in the order they happened. Reads and deletions are passed on
  // without an entry.
  std::vector<std::string> events;
  // Gets the value by reference and before it is stored, so a change made here is what reaches the
  // inner store.
  std::function<void(std::string_view key, platform::PrefValue& value)> beforeSet;

  RecordingStore() : RecordingStore(std::make_unique<platform::MemoryStore>()) {}
  explicit RecordingStore(std::unique_ptr<platform::KeyValueStore> inner)
      : inner_(std::move(inner)) {}

  int GetInt(std::string_view key, int defaultValue) override {
    return inner_->GetInt(key, defaultValue);
  }
  float GetFloat(std::string_view key, float defaultValue) override {
    return inner_->GetFloat(key, defaultValue);
  }
  std::string GetString(std::string_view key, std::string_view defaultValue) override {
    return inner_->GetString(key, defaultValue);
  }
  void SetInt(std::string_view key, int value) override {
    SetOutside(key, {platform::PrefType::kInt, value, 0, ""});
  }
  void SetFloat(std::string_view key, float value) override {
    SetOutside(key, {platform::PrefType::kFloat, 0, value, ""});
  }
  void SetString(std::string_view key, std::string_view value) override {
    SetOutside(key, {platform::PrefType::kString, 0, 0, std::string(value)});
  }
  bool HasKey(std::string_view key) override { return inner_->HasKey(key); }
  void DeleteKey(std::string_view key) override { inner_->DeleteKey(key); }
  void DeleteAll() override { inner_->DeleteAll(); }
  std::optional<platform::PrefValue> Get(std::string_view key) override {
    return inner_->Get(key);
  }
  std::vector<std::pair<std::string, platform::PrefValue>> List() override {
    return inner_->List();
  }
  // Places "begin" and "commit" around the inner store's transaction and hands the body a recorder
  // in place of the real one. "commit" is entered once the inner call has returned; whether it
  // saved is told by the return value.
  bool Transact(const std::function<void(platform::PrefsTransaction&)>& body) override {
    events.push_back("begin");
    const bool saved = inner_->Transact([&](platform::PrefsTransaction& tx) {
      // Lives just as long as the body runs, so the references it holds to the transaction and the
      // store stay valid.
      Recorder recorder(tx, *this);
      body(recorder);
    });
    events.push_back("commit");
    return saved;
  }

 private:
  // Passes reads straight through and notes each write before making it.
  class Recorder final : public platform::PrefsTransaction {
   public:
    Recorder(platform::PrefsTransaction& tx, RecordingStore& store) : tx_(tx), store_(store) {}
    std::optional<platform::PrefValue> Get(std::string_view key) override { return tx_.Get(key); }
    void Set(std::string_view key, const platform::PrefValue& value) override {
      store_.events.push_back("in transaction: set " + std::string(key));
      // The caller's value is const, so `beforeSet` works on a copy.
      platform::PrefValue written = value;
      if (store_.beforeSet) store_.beforeSet(key, written);
      tx_.Set(key, written);
    }

   private:
    platform::PrefsTransaction& tx_;
    RecordingStore& store_;
  };

  // A write outside a transaction, passed on as a transaction of its own so `beforeSet` can
  // change its type.
  void SetOutside(std::string_view key, platform::PrefValue value) {
    events.push_back("set " + std::string(key));
    if (beforeSet) beforeSet(key, value);
    // Goes to the inner store directly, so a single write shows up as one "set" entry without
    // "begin" and "commit" around it.
    inner_->Transact([&](platform::PrefsTransaction& tx) { tx.Set(key, value); });
  }

  std::unique_ptr<platform::KeyValueStore> inner_;
};
}  // namespace

TEST_F(SavedProgress, ThePaymentAndTheUnlockAreWrittenInOneTransaction) {
  auto store = std::make_shared<RecordingStore>();
  PlayerPrefs::Use(store);
  PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 1);
  // Drops the entry of the setup write above, so the list holds just what the payment does.
  store->events.clear();
  ASSERT_TRUE(Upgradepage::PayFirstCompletion(1, 150));
  // The order of the two writes is left open here; the checks on the first and last entry make
  // sure both lie within the transaction.
  EXPECT_THAT(store->events, testing::UnorderedElementsAre(
                                 "begin", "in transaction: set TotalmissionsunlockedNewBrightfield",
                                 "in transaction: set TotalcashNewBrightfield", "commit"));
  EXPECT_EQ(store->events.front(), "begin");
  EXPECT_EQ(store->events.back(), "commit");
}

TEST_F(SavedProgress, APurchaseTakesTheCoinsAndAddsTheItemsInOneTransactionOrNotAtAll) {
  auto store = std::make_shared<RecordingStore>();
  PlayerPrefs::Use(store);
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 500);
  PlayerPrefs::SetInt(Upgradepage::Grenadesavailable, 2);
  store->events.clear();
  ASSERT_TRUE(Upgradepage::Buyitems(Upgradepage::Grenadesavailable, 5, 300));
  // For items the order is fixed too: first the coins, then the stock.
  EXPECT_THAT(store->events, testing::ElementsAre(
                                 "begin", "in transaction: set TotalcashNewBrightfield",
                                 "in transaction: set GrenadesavailableBrightfield", "commit"));
  EXPECT_EQ(Upgradepage::CheckCash(), 200);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), 7);

  EXPECT_FALSE(Upgradepage::Buyitems(Upgradepage::Grenadesavailable, 5, 300))
      << "200 coins do not cover 300";
  EXPECT_EQ(Upgradepage::CheckCash(), 200);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), 7);

  // With INT_MAX - 1 in stock a pack of 5 adds just one, and the full price of 100 is still taken.
  PlayerPrefs::SetInt(Upgradepage::Launchersavailable, INT_MAX - 1);
  ASSERT_TRUE(Upgradepage::Buyitems(Upgradepage::Launchersavailable, 5, 100));
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), INT_MAX)
      << "a stock near the maximum stays at it";
  EXPECT_EQ(Upgradepage::CheckCash(), 100);
}

TEST_F(SavedProgress, AGunPurchaseWritesTheUnlockAndThenTheCoinsInOneTransaction) {
  auto store = std::make_shared<RecordingStore>();
  PlayerPrefs::Use(store);
  Upgradepage::Initializedata();
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 500);
  store->events.clear();
  ASSERT_TRUE(Upgradepage::Buygun(3, 500));
  // The unlock comes before the payment. The interruption test below relies on this: stopped at
  // the coin write, the unlock has already been made inside the open transaction.
  EXPECT_THAT(store->events, testing::ElementsAre(
                                 "begin", "in transaction: set GunsunlockedBrightfield",
                                 "in transaction: set TotalcashNewBrightfield", "commit"));
}

// Uses a real SQLite file and a forked child, because a memory store would vanish with the process
// that is killed.
TEST(SavedProgressOnOneFile, AGunPurchaseCutOffAtItsCoinWriteLeavesNeitherTheUnlockNorThePayment) {
  // How the child's purchase is disturbed: not at all, by killing the process, or by a value the
  // store fails to write.
  enum class Cut { kNone, kProcessKilled, kWriteFailed };
  struct Case {
    Cut cut;
    bool bought;  // both keys changed; otherwise neither
  };
  const Case cases[] = {{Cut::kNone, true}, {Cut::kProcessKilled, false}, {Cut::kWriteFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cut " << static_cast<int>(c.cut));
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.path() / "prefs.sqlite";
    {
      auto store = platform::OpenSqliteStore(file);
      store->SetString(Upgradepage::Gunsunlocked, Upgradepage::kDefaultGuns);
      store->SetInt(Upgradepage::Totalcash, 800);
    }
    const pid_t pid = fork();
    if (pid == 0) {
      auto store = std::make_shared<RecordingStore>(platform::OpenSqliteStore(file));
      store->beforeSet = [&](std::string_view key, platform::PrefValue& value) {
        // Lets the unlock through, so the cut comes after the first of the two writes.
        if (key != Upgradepage::Totalcash) return;
        // SIGKILL cannot be caught, so no destructor or rollback code runs in the child; only what
        // SQLite keeps on disk decides the outcome.
        if (c.cut == Cut::kProcessKilled) raise(SIGKILL);
        // Swaps the coin total for a float NaN, which makes the write itself fail while the
        // process lives on.
        if (c.cut == Cut::kWriteFailed) value = {platform::PrefType::kFloat, 0, NAN, ""};
      };
      PlayerPrefs::Use(store);
      const bool bought = Upgradepage::Buygun(5, 300);
      // _exit leaves without running the exit handlers and static destructors copied from the test
      // process. The exit code carries the result: 1 for bought, 0 for not.
      _exit(bought ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.cut == Cut::kProcessKilled) {
      // Confirms that the child really died at the coin write and did not reach its normal end.
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.bought ? 1 : 0);
    }
    // A new connection sees what the file holds after the child is gone, including any recovery
    // SQLite does on opening.
    auto store = platform::OpenSqliteStore(file);
    std::string guns = Upgradepage::kDefaultGuns;
    if (c.bought) guns[5] = '1';
    EXPECT_EQ(store->GetString(Upgradepage::Gunsunlocked), guns);
    // 800 - 300 = 500 after a full purchase, together with the unlock; otherwise both keys keep
    // their starting values.
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), c.bought ? 500 : 800);
  }
}

TEST(SavedProgressOnOneFile, FourProcessesCompletingTheSameLevelAtOnceArePaidOnceAndLoseNoCoins) {
  constexpr int kProcesses = 4;
  constexpr int kVideos = 10;  // rewarded videos per process, 1000 coins each
  // How the processes interleave differs from run to run, so the race is repeated, each time in a
  // new folder.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.path() / "prefs.sqlite";
    {
      auto store = platform::OpenSqliteStore(file);
      store->SetInt(Upgradepage::Totalmissionsunlocked, 2);
      store->SetInt(Upgradepage::Totalcash, 300);
    }
    // The pipe serves as a starting gate: nothing is ever written to it, and the children wait in
    // read until its writing end is closed everywhere.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = fork();
      if (pid == 0) {
        // A child must close its own copy of the writing end, or the pipe would stay open and the
        // read below would not return.
        close(gate[1]);
        char c;
        [[maybe_unused]] const ssize_t n = read(gate[0], &c, 1);  // all start together
        // Opened after the fork and after the gate, so each process has its own connection to the
        // file.
        PlayerPrefs::Use(platform::OpenSqliteStore(file));
        // All four try to complete level 2 while the count is 2. The one whose transaction comes
        // first raises it to 3, and the others then find a level already completed.
        const bool paid = Upgradepage::PayFirstCompletion(2, 150);
        // A read and a write that were not one step would let processes overwrite each other's
        // totals here, and coins would go missing.
        for (int v = 0; v < kVideos; ++v) {
          Upgradepage::Addcash(1000);
          Upgradepage::Deductcash(300);
        }
        _exit(paid ? 1 : 0);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    // Closing the last writing end gives every waiting child end-of-file at once, which starts
    // them together.
    close(gate[1]);
    int payments = 0;
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      // The exit code is 1 for a child that was paid and 0 otherwise, so the sum is the number of
      // payments.
      payments += WEXITSTATUS(status);
    }
    EXPECT_EQ(payments, 1);
    auto store = platform::OpenSqliteStore(file);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalmissionsunlocked), 3);
    // Each video round leaves 1000 - 300 = 700 coins, so 4 processes with 10 rounds add 28000.
    // With the starting 300 and the single reward of 150 the total is 28450.
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), 300 + 150 + kProcesses * kVideos * 700);
    // Stops after the first failing round, so the same failure is not reported up to ten times.
    if (HasFailure()) {
      break;
    }
  }
}
