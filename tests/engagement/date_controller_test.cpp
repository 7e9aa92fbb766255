/*
 * Checks how DateController stores the moments of the daily gift and the offline earnings and
 * measures the time since each. The fixture replaces the device clock with its own `now` and the
 * preferences with a recording memory store. A test calls Start() to create a controller and run a
 * frame, moves `now`, then asks for a span and compares ticks, stored text and log lines. Stored
 * moments outlive a controller within a test, so a second Start() acts as a later launch.
 */
#include "engagement/date_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engagement/stored_moment.h"
#include "support/stored_world.h"

namespace engagement {
namespace {

using namespace std::chrono_literals;
using platform::PlayerPrefs;
namespace log = platform::log;

// Writes go to a memory store; the keys written are recorded in order.
class RecordingStore final : public platform::KeyValueStore {
 public:
  // Filled by the three setters only. DeleteKey, DeleteAll and Transact go straight to the inner
  // store, so a key changed through them does not appear here.
  std::vector<std::string> written;
  int GetInt(std::string_view k, int d) override { return inner.GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner.GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override {
    return inner.GetString(k, d);
  }
  void SetInt(std::string_view k, int v) override {
    Note(k);
    inner.SetInt(k, v);
  }
  void SetFloat(std::string_view k, float v) override {
    Note(k);
    inner.SetFloat(k, v);
  }
  void SetString(std::string_view k, std::string_view v) override {
    Note(k);
    inner.SetString(k, v);
  }
  bool HasKey(std::string_view k) override { return inner.HasKey(k); }
  void DeleteKey(std::string_view k) override { inner.DeleteKey(k); }
  void DeleteAll() override { inner.DeleteAll(); }
  std::optional<platform::PrefValue> Get(std::string_view k) override { return inner.Get(k); }
  std::vector<std::pair<std::string, platform::PrefValue>> List() override { return inner.List(); }
  bool Transact(const std::function<void(platform::PrefsTransaction&)>& body) override {
    return inner.Transact(body);
  }

 private:
  void Note(std::string_view k) { written.emplace_back(k); }
  platform::MemoryStore inner;
};

class DateControllerTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    store = std::make_shared<RecordingStore>();
    PlayerPrefs::Use(store);
    now = platform::DeviceClock::TimePoint(std::chrono::seconds(1704067200));
    // The function reads the member at each call, so changing `now` in a test moves the device
    // clock at once. It holds `this`, which is why TearDown resets the clock before the fixture
    // goes away.
    platform::DeviceClock::SetForTests([this] { return now; });
  }
  void TearDown() override {
    platform::DeviceClock::Reset();
    PlayerPrefs::Use(nullptr);
  }
  // A start of the program: a new controller.
  DateController* Start() {
    auto* controller = Make("DateController")->AddComponent<DateController>();
    Step();
    return controller;
  }
  std::shared_ptr<RecordingStore> store;
  platform::DeviceClock::TimePoint now;
};

TEST_F(DateControllerTest, TheFirstStartStoresNowUnderTheOfflineKeyAndThenTheDailyKey) {
  log::Capture capture;
  Start();
  EXPECT_EQ(store->written, (std::vector<std::string>{DateController::kOfflineEarningsKey,
                                                      DateController::kDailyGiftKey}));
  // Both keys hold the same text because the test clock stands still during the start.
  EXPECT_EQ(PlayerPrefs::GetString(DateController::kOfflineEarningsKey), "-8584975396854775808");
  EXPECT_EQ(PlayerPrefs::GetString(DateController::kDailyGiftKey), "-8584975396854775808");
  EXPECT_TRUE(capture.Contains("------------------- Saving timings for the first time"));
}

TEST_F(DateControllerTest, ALaterStartOnlyLogsThatTheTimingsAreSaved) {
  Start();
  store->written.clear();
  now += 30h;
  log::Capture capture;
  DateController* second = Start();
  EXPECT_TRUE(store->written.empty());
  EXPECT_TRUE(capture.Contains(log::Level::kError, "---------------- Timings already saved"));
  // The second controller measures 30 hours from the moment the first one stored, which shows that
  // its own start left that moment alone.
  EXPECT_EQ(second->GetTimeSpanDifference_DailyGift(), 30 * kTicksPerHour);
}

// The daily moment is set again after 3.5 hours, the offline one is not. One hour later the daily
// span is 1 hour and the offline span 4.5 hours, written as 45 / 10 to stay in whole ticks: 16200
// seconds or 270 minutes in the log.
TEST_F(DateControllerTest, EachSpanRunsFromItsOwnStoredMomentAndIsLogged) {
  DateController* controller = Start();
  now += 3h + 30min;
  controller->SetDailyGiftLastTime();
  now += 1h;
  log::Capture capture;
  EXPECT_EQ(controller->GetTimeSpanDifference_DailyGift(), kTicksPerHour);
  EXPECT_EQ(controller->GetTimeSpanDifference_OfflineEarnings(), 45 * kTicksPerHour / 10);
  EXPECT_EQ(controller->currentDate_DailyGift, now);
  EXPECT_EQ(controller->currentDate_OfflineEarnings, now);
  EXPECT_TRUE(capture.Contains("::CurrentDate_Dailygift="));
  EXPECT_TRUE(capture.Contains(":::CurrentDate offile="));
  EXPECT_TRUE(capture.Contains(
      "Difference: 04:30:00:::TotalSeconds=16200:::TotalMinutes=270::Hours=4.5"));
}

// Both cases measure 0, but a missing key stays missing after the call, whereas damaged text is
// reported as an error with its key and content.
TEST_F(DateControllerTest, AMissingOrDamagedMomentMeasuresNoTimeAwayAndNamesTheKey) {
  DateController* controller = Start();
  PlayerPrefs::DeleteKey(DateController::kDailyGiftKey);
  PlayerPrefs::SetString(DateController::kOfflineEarningsKey, "12 o'clock");
  now += 50h;
  log::Capture capture;
  EXPECT_EQ(controller->GetTimeSpanDifference_DailyGift(), 0);
  EXPECT_EQ(controller->GetTimeSpanDifference_OfflineEarnings(), 0);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "'OfflineEarningsLastTime' holds '12 o'clock'"));
  EXPECT_FALSE(PlayerPrefs::HasKey(DateController::kDailyGiftKey));
}

TEST_F(DateControllerTest, AMomentThatCannotBeReadIsReplacedByNowSoTheRewardCountsAgainFromThere) {
  // A hand edit of each kind: text that is no number, a number of the unused kind, a moment
  // beyond the device clock, a value of another type.
  const std::vector<platform::PrefValue> damaged = [] {
    std::vector<platform::PrefValue> values(4);
    values[0].type = values[1].type = values[2].type = platform::PrefType::kString;
    values[0].s = "12 o'clock";
    values[1].s = "-1";
    values[2].s = "9223372036854775807";
    values[3].i = 5;
    return values;
  }();
  DateController* controller = Start();
  for (const auto& value : damaged) {
    SCOPED_TRACE(value.type == platform::PrefType::kString ? value.s : std::to_string(value.i));
    for (const char* key : {DateController::kDailyGiftKey, DateController::kOfflineEarningsKey}) {
      SCOPED_TRACE(key);
      // Set on the transaction takes a whole PrefValue, so one line can plant text as well as the
      // value of another type.
      PlayerPrefs::Transact([&](platform::PrefsTransaction& tx) { tx.Set(key, value); });
      // The clock moves before the first measurement, so a result of 0 can't come from a clock
      // that stood still. After the repair another 25 hours must measure as exactly 25, not 50.
      now += 25h;
      const auto measure = [&] {
        // Compared as string_view, so by characters and not by the address of the key.
        return std::string_view(key) == DateController::kDailyGiftKey
                   ? controller->GetTimeSpanDifference_DailyGift()
                   : controller->GetTimeSpanDifference_OfflineEarnings();
      };
      log::Capture capture;
      EXPECT_EQ(measure(), 0);
      EXPECT_TRUE(capture.Contains(log::Level::kError, "replaced by now"));
      EXPECT_EQ(PlayerPrefs::GetString(key), FormatStoredMoment(now));
      now += 25h;
      EXPECT_EQ(measure(), 25 * kTicksPerHour);
    }
  }
}

// The span is not cut off at 0: callers get -2 hours here, unlike the 0 for a moment that can't be
// read.
TEST_F(DateControllerTest, AClockThatMovedBackMeasuresANegativeSpan) {
  DateController* controller = Start();
  now -= 2h;
  EXPECT_EQ(controller->GetTimeSpanDifference_OfflineEarnings(), -2 * kTicksPerHour);
}

}  // namespace
}  // namespace engagement
