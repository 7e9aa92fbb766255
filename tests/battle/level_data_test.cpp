/*
 * Checks the level tables from both ends: the shipped table must have a sensible difficulty curve,
 * and the parser must refuse broken JSON with a message that names the level and the field. A
 * valid table is parsed last, to show how its rows land in the tables.
 */
#include <gtest/gtest.h>

#include "battle/level_data.h"

using battle::ParseLevelTables;

TEST(LevelData, ShippedTableRampsFromAnEasyFirstLevelToLevelsThatNeedThreeWaves) {
  const battle::LevelTables& t = battle::ShippedLevelTables();
  ASSERT_EQ(t.LevelCount(), 30);
  ASSERT_EQ(t.LevelRewardvalues.size(), 31u) << "rewards are indexed by L, with an unused entry 0";
  EXPECT_LE(t.LevelEnemycountvalues[0], 5);
  EXPECT_GT(t.LevelEnemycountvalues[29], 30) << "the last levels need a third wave";
  // Starts at 1 because the enemy count is compared with the entry before it. A target above the
  // enemy count could not be reached.
  for (int i = 1; i < 30; ++i) {
    EXPECT_GE(t.LevelEnemycountvalues[i], t.LevelEnemycountvalues[i - 1]);
    EXPECT_LE(t.LevelTargetValues[i], t.LevelEnemycountvalues[i]);
  }
  EXPECT_GT(t.LevelRewardvalues[1], 0);
}

TEST(LevelData, BrokenTablesAreRejectedWithTheLevelAndField) {
  // A valid first row. The broken row follows it in most cases, so the error has to name level 2,
  // the row's place in the array, even where the row itself says 3.
  const std::string good =
      R"({"level": 1, "target": 2, "enemies": 3, "bot_health": 50, "reward": 10, "marker": [0, 400, 0]})";
  struct Case {
    std::string json;
    std::string message;
  };
  const Case cases[] = {
      {"[" + good + "," + R"({"level": 2, "target": "5", "enemies": 3, "bot_health": 50, "reward": 10, "marker": [0, 1, 2]}])",
       "levels.json: level 2: \"target\" must be a whole number"},
      {"[" + good + "," + R"({"level": 2, "target": 5, "enemies": 3, "bot_health": 50, "reward": 10, "marker": [0, 1, 2]}])",
       "level 2: \"target\" 5 is more than the 3 \"enemies\""},
      {"[" + good + "," + R"({"level": 3, "target": 1, "enemies": 3, "bot_health": 50, "reward": 10, "marker": [0, 1, 2]}])",
       "level 2: \"level\" is 3"},
      {"[" + good + "," + R"({"level": 2, "target": 1, "enemies": 3, "bot_health": 0, "reward": 10, "marker": [0, 1, 2]}])",
       "level 2: \"bot_health\" is 0, outside"},
      {"[" + good + "," + R"({"level": 2, "target": 1, "enemies": 3, "bot_health": 5, "reward": 10, "marker": [0, 1]}])",
       "level 2: \"marker\" must be [x, y, z]"},
      {"[" + good + "," + R"({"level": 2, "target": 1, "enemies": 3, "bot_heath": 5, "reward": 10, "marker": [0, 1, 2]}])",
       "level 2: unknown field \"bot_heath\""},
      {"[" + good + "," + R"({"level": 2, "target": 1, "enemies": 3, "reward": 10, "marker": [0, 1, 2]}])",
       "level 2: \"bot_health\" is missing"},
      {"{}", "the top level must be an array"},
      {"[", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseLevelTables(c.json, "levels.json", &error)) << c.json;
    // The expected text may stand anywhere in the error, so most cases leave out the file name
    // that the first one checks.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
  std::string error;
  auto ok = ParseLevelTables("[" + good + "]", "levels.json", &error);
  ASSERT_TRUE(ok) << error;
  // The parser puts a 0 in front, so level 1's reward of 10 sits at index 1, while its marker sits
  // at index 0.
  EXPECT_EQ(ok->LevelRewardvalues, (std::vector<int>{0, 10}));
  EXPECT_EQ(ok->Markers[0], platform::Vector3(0, 400, 0));
}
