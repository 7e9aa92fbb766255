// The per-level tables a designer tunes in data/levels.json: one object per level with
//   "level" (1, 2, ... in order), "target" (kills to win, 1..enemies), "enemies" (bots the
//   helicopter brings, >= 1), "bot_health" (> 0), "reward" (coins, >= 0) and
//   "marker" ([x, y, z], the helicopter's start point in scene units).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace battle {

struct LevelTables {
  std::vector<int> LevelTargetValues;      // index L - 1
  std::vector<int> LevelEnemycountvalues;  // index L - 1
  std::vector<int> LevelHealthvalues;      // index L - 1
  std::vector<int> LevelRewardvalues;      // index L; entry 0 is never used by a level
  std::vector<platform::Vector3> Markers;  // index L - 1
  int LevelCount() const { return static_cast<int>(LevelTargetValues.size()); }
};

// Parses and checks a level table. On a broken table returns nothing and sets `error` to a
// line naming the source, the level and the field ("levels.json: level 4: "target" ...").
std::optional<LevelTables> ParseLevelTables(std::string_view json, std::string_view sourceName,
                                            std::string* error);
// Reads a level table file; the error names the file.
std::optional<LevelTables> LoadLevelTablesFile(const std::string& path, std::string* error);
// The tables shipped inside the program (data/levels.json at build time).
const LevelTables& ShippedLevelTables();

}  // namespace battle
