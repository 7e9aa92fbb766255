/*
 * Turns level JSON into the parallel vectors of LevelTables, refusing the whole table at the first
 * broken entry. ParseLevelTables does the checking, with ReadInt handling the whole-number fields.
 * LoadLevelTablesFile feeds it a file's text, and ShippedLevelTables feeds it the text built into
 * the program and keeps the result. Errors gain detail on the way out: ReadInt names the field,
 * and the parser adds the level and the source.
 */
#include "battle/level_data.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/shipped_data.h"

namespace data {
extern const char kLevelsJson[];
}

namespace battle {
namespace {

using nlohmann::json;

// Reads an integer field within [min, max]; on failure fills `error` and returns false.
bool ReadInt(const json& object, const char* field, int min, int max, int& out,
             std::string& error) {
  auto it = object.find(field);
  if (it == object.end()) {
    error = fmt::format("\"{}\" is missing", field);
    return false;
  }
  // A value written as 5.0 or "5" is refused too: the first is a floating-point number to the
  // parser, the second a string.
  if (!it->is_number_integer()) {
    error = fmt::format("\"{}\" must be a whole number, not {}", field, it->dump());
    return false;
  }
  // Read as long long so that an oversized number such as 5000000000 reaches the range check whole
  // instead of being cut down to an int first.
  long long v = it->get<long long>();
  if (v < min || v > max) {
    error = fmt::format("\"{}\" is {}, outside {}..{}", field, v, min, max);
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

}  // namespace

std::optional<LevelTables> ParseLevelTables(std::string_view text, std::string_view sourceName,
                                            std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<LevelTables> {
    if (error) *error = fmt::format("{}: {}", sourceName, message);
    return std::nullopt;
  };
  // With exceptions off, a syntax error comes back as a discarded value, which the next line turns
  // into an error.
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_array()) return fail("the top level must be an array of level objects");
  if (doc.empty()) return fail("the array holds no levels");
  static const std::set<std::string> kKnown = {"level",  "target", "enemies",
                                               "bot_health", "reward", "marker"};
  LevelTables tables;
  // This filler shifts rewards by one against the other vectors: level 3 has its reward at index 3
  // but its target at index 2.
  tables.LevelRewardvalues.push_back(0);  // entry 0: no level uses it
  for (size_t i = 0; i < doc.size(); ++i) {
    const json& entry = doc[i];
    // Messages use the position in the array, since the entry's own number is not yet checked: the
    // entry at i = 3 is reported as level 4.
    const int expected = static_cast<int>(i) + 1;
    std::string where = fmt::format("level {}", expected);
    if (!entry.is_object()) return fail(fmt::format("{}: entry {} is not an object", where, i));
    for (auto& [key, value] : entry.items()) {
      if (!kKnown.count(key)) return fail(fmt::format("{}: unknown field \"{}\"", where, key));
    }
    std::string why;
    int level = 0, target = 0, enemies = 0, health = 0, reward = 0;
    if (!ReadInt(entry, "level", 1, 1000, level, why)) return fail(where + ": " + why);
    if (level != expected) {
      return fail(fmt::format("{}: \"level\" is {}; levels must be numbered 1, 2, ... in order",
                              where, level));
    }
    if (!ReadInt(entry, "enemies", 1, 10000, enemies, why) ||
        !ReadInt(entry, "target", 1, 10000, target, why) ||
        !ReadInt(entry, "bot_health", 1, 1000000, health, why) ||
        !ReadInt(entry, "reward", 0, 100000000, reward, why)) {
      return fail(where + ": " + why);
    }
    if (target > enemies) {
      return fail(fmt::format("{}: \"target\" {} is more than the {} \"enemies\"; the level "
                              "could never be won",
                              where, target, enemies));
    }
    auto marker = entry.find("marker");
    if (marker == entry.end()) return fail(where + ": \"marker\" is missing");
    if (!marker->is_array() || marker->size() != 3) {
      return fail(fmt::format("{}: \"marker\" must be [x, y, z], not {}", where, marker->dump()));
    }
    platform::Vector3 point;
    for (int k = 0; k < 3; ++k) {
      const json& c = (*marker)[static_cast<size_t>(k)];
      if (!c.is_number() || !std::isfinite(c.get<double>())) {
        return fail(fmt::format("{}: \"marker\" coordinate {} is not a number: {}", where, k,
                                c.dump()));
      }
      point[k] = c.get<float>();
    }
    tables.LevelTargetValues.push_back(target);
    tables.LevelEnemycountvalues.push_back(enemies);
    tables.LevelHealthvalues.push_back(health);
    tables.LevelRewardvalues.push_back(reward);
    tables.Markers.push_back(point);
  }
  return tables;
}

std::optional<LevelTables> LoadLevelTablesFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{}: cannot be read", path);
    return std::nullopt;
  }
  std::stringstream buffer;
  // An empty file leaves an empty string here, which the parser rejects as not valid JSON.
  buffer << in.rdbuf();
  return ParseLevelTables(buffer.str(), path, error);
}

const LevelTables& ShippedLevelTables() {
  // A function-local static is built on the first call, so the text is parsed once and later calls
  // return the same object.
  static const LevelTables tables = platform::ParseShippedOrStop<LevelTables>(
      ParseLevelTables, data::kLevelsJson, "levels.json (shipped)");
  return tables;
}

}  // namespace battle
