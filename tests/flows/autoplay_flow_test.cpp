#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "autoplay.h"
#include "battle/level_data.h"
#include "battle/upgradepage.h"
#include "platform/services/kv_store.h"

using skydive::AutoplayOptions;
using skydive::LevelResult;

namespace {

std::filesystem::path FreshStore(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("skydive_flow_" + std::string(name) + "_" +
                                                       std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir / "prefs.sqlite";
}

}  // namespace

TEST(AutoplayFlow, LevelsOneAndTwoReachTheirResultPagesAndLeaveTheProgressInTheStore) {
  AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 2;
  options.seed = 1;
  options.storeFile = FreshStore("one_two");
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_GE(results.size(), 2u) << out.str();
  int completed = 0, paid = 0;
  for (const LevelResult& r : results) {
    EXPECT_TRUE(r.outcome == "complete" || r.outcome == "fail");
    if (r.outcome == "complete") {
      ++completed;
      EXPECT_EQ(r.kills, r.target);
      paid += r.reward;
    }
  }
  // The store was written by the game's own rules: each first completion pays and unlocks.
  auto store = platform::OpenSqliteStore(options.storeFile);
  EXPECT_EQ(store->GetInt(battle::Upgradepage::Totalcash), paid);
  EXPECT_EQ(store->GetInt(battle::Upgradepage::Totalmissionsunlocked), 1 + completed);
  EXPECT_EQ(results.back().coins, paid);
}

TEST(AutoplayFlow, TheSameSeedGivesTheSameReport) {
  AutoplayOptions options;
  options.firstLevel = options.lastLevel = 1;
  options.seed = 7;
  options.retries = 0;
  std::ostringstream a, b, err;
  skydive::RunAutoplay(options, a, err);
  skydive::RunAutoplay(options, b, err);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_FALSE(a.str().empty());
}

TEST(AutoplayFlow, ALevelWithMoreThanFifteenEnemiesBringsASecondWave) {
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  int level = 1;
  while (level <= tables.LevelCount() && tables.LevelEnemycountvalues[level - 1] < 16) ++level;
  ASSERT_LE(level, tables.LevelCount());
  AutoplayOptions options;
  options.firstLevel = options.lastLevel = level;
  options.retries = 0;
  std::ostringstream out, err;
  std::vector<LevelResult> results;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GE(results[0].waves, 2) << out.str();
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
