// The device's wall clock, the only wall-clock source game code reads (daily gifts, offline
// earnings, reminders). Tests replace it to move time by days in one step.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

class DeviceClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Calendar fields of a moment in the device's local time zone.
  struct LocalTime {
    int year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60 (60 on a leap second)
    int weekday = 4;  // 0 = Sunday .. 6 = Saturday
    int yearDay = 0;  // 0..365, days since 1 January
  };

  // The current moment: the system clock, or the function set with SetForTests.
  static TimePoint Now();
  // `t` split into local calendar fields (the TZ setting of the process decides the zone).
  static LocalTime ToLocal(TimePoint t);
  static LocalTime LocalNow() { return ToLocal(Now()); }

  // Shifts Now() by `offset` from the system clock (the program's --clock-offset), so a run
  // can play as if days had passed. Replaced by SetForTests; Reset() clears it.
  static void SetOffset(std::chrono::system_clock::duration offset);

  // Makes Now() return `now()` until Reset(). Main thread only.
  static void SetForTests(std::function<TimePoint()> now);
  static void Reset();
};

}  // namespace platform
