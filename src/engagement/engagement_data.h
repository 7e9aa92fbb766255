// The engagement settings a designer tunes (data/engagement.json, built into the program): the
// welcome gift, the coins added on top of every claim, the guns the watch-to-unlock offer
// walks through, and the reminder texts with their delays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engagement {

struct EngagementData {
  int WelcomeGiftReward = 0;          // coins, 0 or more
  int RewardToWatchAnotherVideo = 0;  // coins, 0 or more
  std::vector<int> UnlockUpgradeIndexs;           // gun indices of the showroom
  std::vector<std::string> Allnotificaiontexts;   // reminder texts, in schedule order
  std::vector<int> AllTimervalueinhrs;            // hours after the start, each above 0
};

// Parses the settings; on failure returns nullopt and sets `*error` to a message naming
// `sourceName` and the field.
std::optional<EngagementData> ParseEngagementData(std::string_view text,
                                                  std::string_view sourceName,
                                                  std::string* error);
// The shipped settings (a broken one is a build fault: logged, and the program stops).
const EngagementData& ShippedEngagementData();

}  // namespace engagement
