// `skydive autoplay`: plays real levels headless, driving the game only through the on-screen
// controls a person would use, and reports one line (or one JSON object) per level.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace skydive {

struct AutoplayOptions {
  int firstLevel = 1;
  int lastLevel = 1;
  uint64_t seed = 1;
  bool json = false;
  float levelTimeLimit = 900.0f;  // simulated seconds a level may take before autoplay gives up
  int retries = 2;                // replays of a failed level
  std::filesystem::path storeFile;  // empty: an in-memory store
  // Called once the engine exists, before the first scene loads (the desktop window adds its
  // drawing to the engine's frame here).
  std::function<void(platform::Engine&)> attach;
};

struct LevelResult {
  int level = 0;
  std::string outcome;  // "complete" or "fail"
  int kills = 0;
  int target = 0;
  int headshots = 0;
  int deaths = 0;
  int reward = 0;  // shown on the result page; paid only by the first completion
  int coins = 0;   // the stored balance once the result page shows
  int spent = 0;   // coins the pilot paid in the shop during this attempt
  int gun = 0;         // index of the gun the level was played with
  int coinsSpent = 0;  // coins paid for guns on the upgrade page before this attempt
  int waves = 0;
  bool finalKillCamera = false;
  double simSeconds = 0;
  // Interstitials shown so far in the run, per ad network name.
  std::map<std::string, int> interstitials;
  // Rewarded videos completed (earned) since the last result line: the revive offer's during
  // the attempt, and those of the popups on the way in and after its result page.
  int rewarded = 0;
  int revives = 0;   // deaths this attempt came back from by the revive offer
  // Engagement popups opened since the last result line (the gift popups over the menu on the
  // way in, the level-end popups after this result page) and the coins they paid.
  int popups = 0;
  int popupCoins = 0;
  // The part of `reward` the store took: the reward of a first completion of the highest
  // unlocked level, 0 on a replay or a fail.
  int rewardPaid = 0;
};

// Formats one result as the text line or the JSON object of the report.
std::string FormatResult(const LevelResult& result, bool json);

// Runs the levels; results go to `out` as they finish, progress and errors to `err`.
// The first level is chosen in the menu's level list, every later one by the result page's
// buttons (NEXT, RETRY, or home and the list after a level still lost), so only levels the
// stored progress has unlocked are played. Returns 0 when every level reached a result page,
// 1 otherwise (the reason on `err`: a level the list shows locked, a button that started
// another level than it names, a level that did not load or that showed no result page
// within `levelTimeLimit`, with every bot still alive).
int RunAutoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err,
                std::vector<LevelResult>* results = nullptr);

// Parses "A-B" or "A" into a level range within 1..levelCount; false with a message otherwise.
bool ParseLevelRange(const std::string& text, int levelCount, int& first, int& last,
                     std::string& error);

}  // namespace skydive
