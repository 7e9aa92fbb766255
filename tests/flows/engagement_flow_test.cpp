// The engagement popups as autoplay meets them over two launches: the welcome gift on the
// first, the daily gift on a launch a day later.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "autoplay.h"
#include "battle/upgradepage.h"
#include "engagement/date_controller.h"
#include "engagement/engagement_data.h"
#include "engagement/popup.h"
#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"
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
