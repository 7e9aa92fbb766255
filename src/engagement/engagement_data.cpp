/*
 * Turns the engagement settings text into an EngagementData, or refuses it whole with one message
 * that names the source and the first fault found. The fields are checked in a fixed order: the
 * two coin amounts, the two number lists, then the texts. ShippedEngagementData runs the same
 * checks on the built-in text once and hands out that single copy.
 */
#include "engagement/engagement_data.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "battle/saved_progress.h"
#include "platform/core/shipped_data.h"

namespace data {
extern const char kEngagementJson[];
}

namespace engagement {

using nlohmann::json;

std::optional<EngagementData> ParseEngagementData(std::string_view text,
                                                  std::string_view sourceName,
                                                  std::string* error) {
  std::string message;
  auto fail = [&](const std::string& why) -> std::optional<EngagementData> {
    if (error) *error = fmt::format("{}: {}", sourceName, why);
    return std::nullopt;
  };
  // With exceptions switched off the parser returns a discarded value on bad syntax, which must be
  // tested before anything else is asked of `doc`.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("the top level must be an object of fields");
  EngagementData d;
  auto coins = [&](const char* field, int& out) {
    // The range is tested in 64 bits before the value is narrowed to int: 4294967297 is refused
    // here instead of turning into 1. A number written as 5.0 is not an integer to the parser and
    // is refused too.
    if (!doc.contains(field) || !doc[field].is_number_integer() || doc[field].get<int64_t>() < 0 ||
        doc[field].get<int64_t>() > 1'000'000'000) {
      message = fmt::format("field '{}' must be a whole number of coins from 0 to 1000000000",
                            field);
      return false;
    }
    out = doc[field].get<int>();
    return true;
  };
  auto ints = [&](const char* field, std::vector<int>& out, int low, int high) {
    if (!doc.contains(field) || !doc[field].is_array()) {
      message = fmt::format("field '{}' must be a list of whole numbers", field);
      return false;
    }
    // An empty list passes. Entries count from 0 in the message, so a bad second entry is reported
    // as entry 1.
    for (size_t i = 0; i < doc[field].size(); ++i) {
      const json& v = doc[field][i];
      if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high) {
        message = fmt::format("entry {} of '{}' must be a whole number from {} to {}", i, field,
                              low, high);
        return false;
      }
      out.push_back(v.get<int>());
    }
    return true;
  };
  if (!coins("WelcomeGiftReward", d.WelcomeGiftReward) ||
      !coins("RewardToWatchAnotherVideo", d.RewardToWatchAnotherVideo) ||
      !ints("UnlockUpgradeIndexs", d.UnlockUpgradeIndexs, 0, battle::Upgradepage::kGunCount - 1) ||
      // At most about ten years ahead.
      !ints("AllTimervalueinhrs", d.AllTimervalueinhrs, 1, 87600)) {
    return fail(message);
  }
  const char* texts = "Allnotificaiontexts";
  if (!doc.contains(texts) || !doc[texts].is_array()) {
    return fail(fmt::format("field '{}' must be a list of texts", texts));
  }
  for (size_t i = 0; i < doc[texts].size(); ++i) {
    if (!doc[texts][i].is_string()) {
      return fail(fmt::format("entry {} of '{}' must be a text", i, texts));
    }
    d.Allnotificaiontexts.push_back(doc[texts][i].get<std::string>());
  }
  return d;
}

const EngagementData& ShippedEngagementData() {
  static const EngagementData data = platform::ParseShippedOrStop<EngagementData>(
      ParseEngagementData, data::kEngagementJson, "engagement.json (shipped)");
  return data;
}

}  // namespace engagement
