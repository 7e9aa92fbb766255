#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "autoplay.h"
#include "battle/level_data.h"
#include "battle/saved_progress.h"
#include "engagement/engagement_data.h"
#include "platform/core/core.h"
#include "platform/services/kv_store.h"
#include "platform/services/temp_folder.h"
#include "program.h"
#include "weapons/gun_catalogue.h"

using battle::Upgradepage;
using skydive::AutoplayOptions;
using skydive::LevelResult;
using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

// A data folder with a store holding `keys` (nothing written for an empty list: the first
// launch, which pays the welcome gift). A store with keys is a player's who has launched the
// game before.
fs::path StoreWith(const fs::path& folder, std::initializer_list<std::pair<std::string, int>> keys) {
  fs::create_directories(folder);
  fs::path file = folder / "prefs.sqlite";
  if (keys.size() > 0) {
    auto store = platform::OpenSqliteStore(file);
    store->SetInt("SessionCount", 1);
    for (const auto& [key, value] : keys) store->SetInt(key, value);
  }
  return file;
}

// The coins the welcome gift of a first launch pays.
int WelcomeGift() { return engagement::ShippedEngagementData().WelcomeGiftReward; }

// What the guns unlocked in `store` beyond the first cost in the upgrade page.
int GunPrices(platform::KeyValueStore& store) {
  const std::string guns = store.GetString(Upgradepage::Gunsunlocked);
  const auto& catalogue = weapons::ShippedGunCatalogue();
  int price = 0;
  for (size_t i = 1; i < guns.size() && i < catalogue.size(); ++i) {
    if (guns[i] == '1') price += catalogue[i].price;
  }
  return price;
}

// The coins the game pays for `results`, played in order from `unlocked` levels unlocked:
// only the first completion of the highest unlocked level pays.
int FirstTimeRewards(const std::vector<LevelResult>& results, int unlocked) {
  int paid = 0;
  for (const LevelResult& r : results) {
    if (r.outcome != "complete" || r.level < unlocked) continue;
    paid += r.reward;
    unlocked = r.level + 1;
  }
  return paid;
}

int Spent(const std::vector<LevelResult>& results) {
  int spent = 0;
  for (const LevelResult& r : results) spent += r.spent;
  return spent;
}

}  // namespace

TEST(AutoplayFlow, SeedOneWinsLevelsOneToThreeAtTheFirstAttemptAndTheStoreHoldsTheirRewards) {
  testing_support::TempFolder folder;
  AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 3;
  options.seed = 1;
  options.storeFile = StoreWith(folder.path(), {});
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  // What this build gives for seed 1: one attempt per level, each one won and paid.
  struct Expected {
    int level;
    int reward;
  };
  const std::vector<Expected> expected{{1, 100}, {2, 150}, {3, 200}};
  ASSERT_EQ(results.size(), expected.size()) << out.str();
  for (size_t i = 0; i < expected.size(); ++i) {
    const LevelResult& r = results[i];
    EXPECT_EQ(r.level, expected[i].level) << out.str();
    EXPECT_EQ(r.outcome, "complete") << out.str();
    EXPECT_EQ(r.kills, r.target) << out.str();
    EXPECT_GT(r.target, 0) << out.str();
    EXPECT_EQ(r.reward, expected[i].reward) << out.str();
  }
  // The store was written by the game's own rules: the first launch's welcome gift, and each
  // first completion pays and unlocks.
  int gunsBought = 0;
  for (const LevelResult& r : results) gunsBought += r.coinsSpent;
  const int coins = WelcomeGift() + FirstTimeRewards(results, 1) - Spent(results) - gunsBought;
  EXPECT_EQ(coins, WelcomeGift() + 100 + 150 + 200 - Spent(results) - gunsBought);
  auto store = platform::OpenSqliteStore(options.storeFile);
  EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), coins);
  EXPECT_EQ(store->GetInt(Upgradepage::Totalmissionsunlocked), 4);
  EXPECT_EQ(results.back().coins, coins);
}

TEST(AutoplayFlow, TheStoreHoldsTheFirstTimeRewardsPlusTheStartingCoinsLessWhatTheShopTook) {
  // Coins to spend and nothing to throw: a player buys before the fight.
  testing_support::TempFolder folder;
  const int startCoins = 3000;
  AutoplayOptions options;
  options.firstLevel = 3;
  options.lastLevel = 4;
  options.seed = 3;
  options.storeFile = StoreWith(folder.path(), {{Upgradepage::Totalcash, startCoins},
                                                {Upgradepage::Totalmissionsunlocked, 3},
                                                {Upgradepage::Grenadesavailable, 0},
                                                {Upgradepage::Launchersavailable, 0}});
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_EQ(results.size(), 2u) << out.str();
  for (const LevelResult& r : results) EXPECT_EQ(r.outcome, "complete") << out.str();
  EXPECT_GT(Spent(results), 0) << out.str();
  // The upgrade page sold the best gun that left coins for the level shop, before level 3.
  EXPECT_GT(results.front().coinsSpent, 0) << out.str();
  EXPECT_GT(results.front().gun, 0) << out.str();
  int gunsBought = 0;
  for (const LevelResult& r : results) gunsBought += r.coinsSpent;
  const int coins = startCoins + FirstTimeRewards(results, 3) - Spent(results) - gunsBought;
  auto store = platform::OpenSqliteStore(options.storeFile);
  EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), coins) << out.str();
  EXPECT_EQ(results.back().coins, coins) << out.str();
  const std::string guns = store->GetString(Upgradepage::Gunsunlocked);
  ASSERT_GT(guns.size(), static_cast<size_t>(results.front().gun));
  EXPECT_EQ(guns[static_cast<size_t>(results.front().gun)], '1') << guns;
}

namespace {
// Another program on the same store: once, at frame `frame`, adds `coins` to the stored coins
// and unlocks levels up to 3.
class SecondWriter final : public platform::EngineSystem {
 public:
  SecondWriter(fs::path file, int frame, int coins)
      : file_(std::move(file)), frame_(frame), coins_(coins) {}
  void FrameStart(float) override {
    if (++frames_ != frame_) return;
    auto store = platform::OpenSqliteStore(file_);
    store->SetInt(Upgradepage::Totalcash, store->GetInt(Upgradepage::Totalcash) + coins_);
    store->SetInt(Upgradepage::Totalmissionsunlocked, 3);
  }

 private:
  fs::path file_;
  int frame_;
  int coins_;
  int frames_ = 0;
};
}  // namespace

TEST(AutoplayFlow, TheCoinSumCountsOnlyThisRunsChangesAndNamesWhatSomethingElseChanged) {
  testing_support::TempFolder folder;
  AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 2;
  options.seed = 1;
  options.storeFile = StoreWith(folder.path(), {});
  // Early in level 1 another writer adds coins and unlocks level 3: this run's wins are then
  // replays that pay nothing, whatever the level list showed before.
  options.attach = [&](platform::Engine& engine) {
    engine.AddSystem<SecondWriter>(options.storeFile, 2000, 12345);
  };
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  const std::regex sum(
      R"(autoplay: coins 0 at the start \+ (\d+) level rewards - (\d+) shop - (\d+) guns \+ )"
      R"((\d+) popups and videos = (-?\d+); the store holds (\d+): something else changed it )"
      R"(by \+12345)");
  std::smatch m;
  const std::string text = err.str();
  ASSERT_TRUE(std::regex_search(text, m, sum)) << text;
  EXPECT_EQ(std::stoi(m[1]) - std::stoi(m[2]) - std::stoi(m[3]) + std::stoi(m[4]),
            std::stoi(m[5]));
  EXPECT_EQ(std::stoi(m[6]), std::stoi(m[5]) + 12345);
  auto store = platform::OpenSqliteStore(options.storeFile);
  EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), std::stoi(m[6]));
  // The rewards counted are the ones the store paid.
  int paid = 0;
  for (const LevelResult& r : results) paid += r.rewardPaid;
  EXPECT_EQ(paid, 0) << out.str();
  EXPECT_EQ(std::stoi(m[1]), 0) << text;
}

TEST(AutoplayFlow, AFailedLevelPaysNothingRetryReplaysItAndHomeLeadsBackToTheLevelList) {
  // Seed 3 loses level 3 at the first attempt and wins it at the second.
  struct Case {
    int retries;
    int lastLevel;
    int code;
    std::vector<std::string> outcomes;  // of level 3, attempt by attempt
    int coins;
    int unlocked;
    const char* message;  // on stderr
  };
  for (const Case& c : {Case{2, 3, 0, {"fail", "complete"}, 200, 4, "level 3 (1 of 1), retry 1"},
                        // Out of retries, home to the menu: level 4 is still locked there.
                        Case{0, 4, 1, {"fail"}, 0, 3, "level 4 is locked (unlocked: 3)"}}) {
    testing_support::TempFolder folder;
    AutoplayOptions options;
    options.firstLevel = 3;
    options.lastLevel = c.lastLevel;
    options.seed = 3;
    options.retries = c.retries;
    options.storeFile = StoreWith(folder.path(), {{Upgradepage::Totalmissionsunlocked, 3}});
    std::ostringstream out, err;
    std::vector<LevelResult> results;
    EXPECT_EQ(skydive::RunAutoplay(options, out, err, &results), c.code) << err.str();
    ASSERT_EQ(results.size(), c.outcomes.size()) << out.str() << err.str();
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].level, 3) << out.str();
      EXPECT_EQ(results[i].outcome, c.outcomes[i]) << out.str();
    }
    EXPECT_EQ(results[0].reward, 0) << out.str();
    EXPECT_EQ(results[0].coins, 0) << out.str();
    EXPECT_THAT(err.str(), HasSubstr(c.message));
    auto store = platform::OpenSqliteStore(options.storeFile);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), c.coins - Spent(results)) << out.str();
    EXPECT_EQ(store->GetInt(Upgradepage::Totalmissionsunlocked), c.unlocked);
  }
}

TEST(AutoplayFlow, EveryRunStartsInTheStartUpSceneAndCountsOneMoreLaunch) {
  testing_support::TempFolder folder;
  AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 1;
  options.seed = 1;
  options.storeFile = StoreWith(folder.path(), {});
  for (int run = 1; run <= 2; ++run) {
    std::ostringstream out, err;
    ASSERT_EQ(skydive::RunAutoplay(options, out, err), 0) << err.str();
    EXPECT_NE(err.str().find("actions Launch_Ad 1"), std::string::npos) << err.str();
    EXPECT_EQ(platform::OpenSqliteStore(options.storeFile)->GetInt("SessionCount"), run);
  }
}

TEST(AutoplayFlow, TheSameSeedGivesTheSameReport) {
  AutoplayOptions options;
  options.firstLevel = options.lastLevel = 1;
  options.seed = 7;
  options.retries = 0;
  std::ostringstream a, b, err;
  ASSERT_EQ(skydive::RunAutoplay(options, a, err), 0) << err.str();
  ASSERT_EQ(skydive::RunAutoplay(options, b, err), 0) << err.str();
  EXPECT_EQ(a.str(), b.str());
  // One line: level 1 won, as this build plays it with seed 7.
  EXPECT_THAT(a.str(), testing::MatchesRegex("level  1  complete  kills 2/2  [^\n]*\n"));
}

TEST(AutoplayFlow, ALevelWithMoreThanFifteenEnemiesBringsASecondWave) {
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  // The helicopters come back at the 10th death: the first level of 16 or more enemies whose
  // kill target alone makes ten deaths needs the second wave whatever the squads do.
  int level = 1;
  while (level <= tables.LevelCount() &&
         (tables.LevelEnemycountvalues[level - 1] < 16 || tables.LevelTargetValues[level - 1] < 11)) {
    ++level;
  }
  ASSERT_LE(level, tables.LevelCount());
  testing_support::TempFolder folder;
  AutoplayOptions options;
  options.firstLevel = options.lastLevel = level;
  options.retries = 0;
  options.seed = 1;
  options.storeFile = StoreWith(folder.path(), {{Upgradepage::Totalmissionsunlocked, level}});
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GE(results[0].waves, 2) << out.str();
}

TEST(AutoplayFlow, ALockedLevelEndsTheRunAndNamesThePrefsSetThatOpensIt) {
  struct Case {
    int unlocked;  // 0: a fresh store
    int level;
    const char* message;
  };
  for (const Case& c : {Case{0, 30, "level 30 is locked (unlocked: 1)"},
                        Case{3, 5, "level 5 is locked (unlocked: 3)"}}) {
    testing_support::TempFolder folder;
    AutoplayOptions options;
    options.firstLevel = options.lastLevel = c.level;
    options.storeFile =
        c.unlocked > 0 ? StoreWith(folder.path(), {{Upgradepage::Totalmissionsunlocked, c.unlocked}})
                       : StoreWith(folder.path(), {});
    std::ostringstream out, err;
    std::vector<LevelResult> results;
    EXPECT_EQ(skydive::RunAutoplay(options, out, err, &results), 1) << c.level;
    EXPECT_TRUE(results.empty()) << out.str();
    EXPECT_THAT(err.str(), HasSubstr(c.message));
    EXPECT_THAT(err.str(), HasSubstr("`skydive --data-dir " + folder.path().string() +
                                     " prefs set TotalmissionsunlockedNewBrightfield " +
                                     std::to_string(c.level) + "` opens it"));
    // Nothing was played, so nothing moved but a first launch's welcome gift
    auto store = platform::OpenSqliteStore(options.storeFile);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalmissionsunlocked), std::max(1, c.unlocked));
    // (which the upgrade page may have spent on a gun before the level list was reached).
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash) + GunPrices(*store),
              c.unlocked > 0 ? 0 : WelcomeGift());
  }
}

TEST(AutoplayFlow, ALevelWithoutAResultPageInTimeListsEveryLiveBotWithItsStateAndPlace) {
  // 30 simulated seconds of level 2 end with bots in the air or just landed.
  testing_support::TempFolder folder;
  AutoplayOptions options;
  options.firstLevel = options.lastLevel = 2;
  options.levelTimeLimit = 30.0f;
  options.storeFile = StoreWith(folder.path(), {{Upgradepage::Totalmissionsunlocked, 2}});
  std::ostringstream out, err;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err), 1);
  const std::string text = err.str();
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(text, counts, std::regex(R"((\d+) alive by the count)"))) << text;
  std::smatch listed;
  ASSERT_TRUE(std::regex_search(text, listed,
                                std::regex(R"((\d+) bots alive, (\d+) still in the helicopter)")))
      << text;
  const std::regex line(
      R"(autoplay:   bot '\w+' (in the air|in the air under its parachute|on a roof .*|)"
      R"(resting on .*|on the ground|on the ground, off the nav mesh) at \(-?[\d.]+, -?[\d.]+, -?[\d.]+\)\n)");
  const auto lines = std::distance(std::sregex_iterator(text.begin(), text.end(), line),
                                   std::sregex_iterator());
  EXPECT_GT(lines, 0) << text;
  EXPECT_EQ(lines, std::stoi(listed[1])) << text;
  // Every bot the count holds alive is either listed or still to be dropped.
  EXPECT_EQ(std::stoi(listed[1]) + std::stoi(listed[2]), std::stoi(counts[1])) << text;
}

TEST(AutoplayFlow, TwoAutoplaysOnOneDataFolderBothPlayEveryLevelToItsResultPage) {
  testing_support::TempFolder folder;
  const fs::path data = folder.path() / "data";
  std::vector<flows_support::Process> runs;
  for (const char* seed : {"2", "102"}) {
    runs.push_back(flows_support::Spawn(folder.path(), seed,
                         {"--data-dir", data.string(), "--log", "off", "autoplay", "--levels",
                          "1-3", "--seed", seed}));
  }
  for (const flows_support::Process& run : runs) {
    ASSERT_NE(run.pid, 0);
    const int code = flows_support::Wait(run);
    const std::string out = testing_support::ReadFile(run.out);
    const std::string err = testing_support::ReadFile(run.err);
    EXPECT_EQ(code, 0) << err;
    EXPECT_THAT(err, Not(HasSubstr("did not load")));
    for (const char* level : {"level  1  ", "level  2  ", "level  3  "}) {
      EXPECT_THAT(out, HasSubstr(level)) << out;
    }
  }
  auto store = platform::OpenSqliteStore(data / "prefs.sqlite");
  EXPECT_EQ(store->GetInt(Upgradepage::Totalmissionsunlocked), 4);
}

TEST(AutoplayFlow, RejectsLevelRangesOutsideTheGame) {
  int first = 0, last = 0;
  std::string error;
  EXPECT_TRUE(skydive::ParseLevelRange("1-5", 30, first, last, error));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 5);
  EXPECT_TRUE(skydive::ParseLevelRange("7", 30, first, last, error));
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 7);
  for (const char* bad : {"0-3", "5-2", "1-31", "a-b", "", "-3", "1-"}) {
    EXPECT_FALSE(skydive::ParseLevelRange(bad, 30, first, last, error)) << bad;
    EXPECT_NE(error.find("--levels"), std::string::npos);
  }
}
