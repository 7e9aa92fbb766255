// The engagement popups as autoplay meets them over two launches: the welcome gift on the
// first, the daily gift on a launch a day later.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <sstream>
#include <vector>

#include "autoplay.h"
#include "battle/saved_progress.h"
#include "engagement/date_controller.h"
#include "engagement/engagement_data.h"
#include "engagement/popup.h"
#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_ad_network.h"
#include "platform/services/reachability.h"
#include "platform/services/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using battle::Upgradepage;

int Paid(const std::vector<skydive::LevelResult>& results) {
  int coins = 0;
  for (const auto& r : results) coins += r.reward - r.spent - r.coinsSpent;
  return coins;
}

TEST(EngagementFlow, TheFirstLaunchClaimsTheWelcomeGiftAndADayLaterTheDailyGift) {
  testing_support::TempFolder folder;
  auto now = platform::DeviceClock::TimePoint(std::chrono::seconds(1704067200));
  platform::DeviceClock::SetForTests([&now] { return now; });
  struct ClockBack {
    ~ClockBack() { platform::DeviceClock::Reset(); }
  } clockBack;
  skydive::AutoplayOptions options;
  options.firstLevel = options.lastLevel = 1;
  options.seed = 1;
  options.storeFile = folder.path() / "prefs.sqlite";
  std::vector<skydive::LevelResult> first, second;
  std::ostringstream out, err;
  engagement::ResetTally();
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &first), 0) << err.str();
  const int welcome = engagement::ShippedEngagementData().WelcomeGiftReward;
  EXPECT_EQ(engagement::Tally().coins, welcome);
  {
    auto store = platform::OpenSqliteStore(options.storeFile);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), welcome + Paid(first));
  }

  now += 25h;
  options.firstLevel = options.lastLevel = 2;
  engagement::ResetTally();
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &second), 0) << err.str();
  EXPECT_EQ(engagement::Tally().opened, 1);  // the daily gift only
  const int daily = 2 * 1000;  // the default networks fill, so the video claim doubles it
  EXPECT_EQ(engagement::Tally().coins, daily);
  auto store = platform::OpenSqliteStore(options.storeFile);
  EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), welcome + Paid(first) + daily + Paid(second));
  EXPECT_EQ(store->GetString(engagement::DateController::kDailyGiftKey),
            engagement::FormatStoredMoment(now));
}

}  // namespace

namespace {

// The device has a network for as long as it lives.
struct Online {
  Online() {
    platform::Reachability::Set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~Online() { platform::Reachability::Reset(); }
};

int Sum(const std::vector<skydive::LevelResult>& results, int skydive::LevelResult::*field) {
  int sum = 0;
  for (const auto& r : results) sum += r.*field;
  return sum;
}

}  // namespace

TEST(EngagementFlow, AutoplayAnswersThePopupsOfLevelsFiveToSevenAndTheCoinsAddUpWithOrWithoutVideo) {
  // The shipped configuration opens the rating prompt after level 5, the gift box after
  // level 6 and the watch-to-unlock offer after level 7. With videos the gift box leads to the
  // coins popup, whose video claim doubles one of the listed gifts, and the offer unlocks its
  // first gun; without any the player reads "Reward Ad not available at this time" and
  // declines both.
  platform::AdProfiles noFill;
  noFill.admob.fill_rate = noFill.lumen.fill_rate = noFill.ironsource.fill_rate = 0;
  struct Case {
    const char* name;
    platform::AdProfiles profiles;
    std::map<std::string, int> opened;
    std::vector<int> giftCoins;  // what level 6's popups may pay
    char gunThree;               // the offer's first gun in the gun string
  };
  for (const Case& c :
       {Case{"videos",
             {},
             {{"CoinsAddedPopUp", 1}, {"GiftBoxPopUp", 1}, {"RatePage", 1},
              {"WatchToUnlockPopUp", 1}},
             {200, 500, 1000},
             '1'},
        Case{"no videos",
             noFill,
             {{"GiftBoxPopUp", 1}, {"RatePage", 1}, {"WatchToUnlockPopUp", 1}},
             {0},
             '0'}}) {
    SCOPED_TRACE(c.name);
    const Online online;
    platform::SetActiveAdProfiles(c.profiles);
    struct ProfilesBack {
      ~ProfilesBack() { platform::SetActiveAdProfiles({}); }
    } profilesBack;
    testing_support::TempFolder folder;
    skydive::AutoplayOptions options;
    options.firstLevel = 5;
    options.lastLevel = 7;
    options.seed = 1;
    options.storeFile = folder.path() / "prefs.sqlite";
    constexpr int kCoinsBefore = 300;
    {
      // A returning player with levels 1-4 behind them.
      auto store = platform::OpenSqliteStore(options.storeFile);
      store->SetInt("SessionCount", 1);
      store->SetInt(Upgradepage::Totalmissionsunlocked, 5);
      store->SetInt(Upgradepage::Totalcash, kCoinsBefore);
    }
    std::vector<skydive::LevelResult> results;
    std::ostringstream out, err;
    ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
    ASSERT_EQ(results.size(), 3u) << out.str();

    EXPECT_EQ(engagement::Tally().openedByName, c.opened);
    EXPECT_EQ(Sum(results, &skydive::LevelResult::popups), engagement::Tally().opened);
    EXPECT_EQ(results[0].popupCoins, 0);
    EXPECT_THAT(results[1].popupCoins, testing::AnyOfArray(c.giftCoins));
    EXPECT_EQ(results[2].popupCoins, 0);

    auto store = platform::OpenSqliteStore(options.storeFile);
    EXPECT_EQ(store->GetString("IsRated"), "true");  // five stars and the store page
    EXPECT_EQ(store->GetString(Upgradepage::Gunsunlocked)[3], c.gunThree);
    // The store holds what the result lines add up to, and the summary says the same.
    EXPECT_EQ(Sum(results, &skydive::LevelResult::rewardPaid),
              Sum(results, &skydive::LevelResult::reward));  // all first completions
    const int end = kCoinsBefore + Sum(results, &skydive::LevelResult::rewardPaid) -
                    Sum(results, &skydive::LevelResult::spent) -
                    Sum(results, &skydive::LevelResult::coinsSpent) +
                    Sum(results, &skydive::LevelResult::popupCoins);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), end);
    EXPECT_THAT(err.str(), testing::HasSubstr(fmt::format("= {}; the store holds {}\n", end, end)));
  }
}
