/*
 * Checks the replaceable device clock: a function set by a test, an offset on the system clock,
 * and the return to real time on Reset. The clock and the time zone are shared by the whole
 * process, so each test puts back what it changed.
 */
#include "platform/services/device_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform {
namespace {

using namespace std::chrono;

TEST(DeviceClock, TestsSetTheTimeAndLocalFieldsAreCalendarValuesInTheLocalZone) {
  const std::optional<std::string> oldTz =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  // A POSIX zone string needs no zone database: nine hours ahead of UTC.
  setenv("TZ", "JST-9", 1);
  // Makes the C library read the changed TZ before any local time is worked out.
  tzset();

  const DeviceClock::TimePoint leapDay = sys_days{year{2024} / February / 29} + 13h + 5min + 9s;
  DeviceClock::SetForTests([&] { return leapDay; });
  EXPECT_EQ(DeviceClock::Now(), leapDay);
  const DeviceClock::LocalTime local = DeviceClock::LocalNow();
  EXPECT_EQ(local.year, 2024);
  EXPECT_EQ(local.month, 2);
  EXPECT_EQ(local.day, 29);
  // 13:05:09 UTC plus nine hours is 22:05:09 on the same day.
  EXPECT_EQ(local.hour, 22);
  EXPECT_EQ(local.minute, 5);
  EXPECT_EQ(local.second, 9);
  EXPECT_EQ(local.weekday, 4);  // Thursday
  // Counted from zero: 31 days of January plus 28 of February come before the 29th.
  EXPECT_EQ(local.yearDay, 59);

  // The installed function refers to a local variable, so it must be dropped before the test
  // returns.
  DeviceClock::Reset();
  // The two clocks are read one after the other, so they can't be compared for equality.
  EXPECT_LT(abs(DeviceClock::Now() - system_clock::now()), minutes(1));

  if (oldTz) {
    setenv("TZ", oldTz->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(DeviceClock, AnOffsetShiftsTheSystemClockUntilReset) {
  using std::chrono::abs;
  DeviceClock::SetOffset(std::chrono::hours(25));
  const auto shift = DeviceClock::Now() - std::chrono::system_clock::now();
  EXPECT_LT(abs(shift - std::chrono::hours(25)), std::chrono::minutes(1));
  DeviceClock::Reset();
  EXPECT_LT(abs(DeviceClock::Now() - std::chrono::system_clock::now()), std::chrono::minutes(1));
}

}  // namespace
}  // namespace platform
