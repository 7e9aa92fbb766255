/*
 * Supplies the current time from one replaceable function, or the system clock when none is set,
 * and splits moments into local fields. SetOffset, SetForTests and Reset write the same slot, so
 * the last call wins.
 */
#include "platform/services/device_clock.h"

#include <ctime>

namespace platform {
namespace {

std::function<DeviceClock::TimePoint()>& Override() {
  static std::function<DeviceClock::TimePoint()> now;
  return now;
}

}  // namespace

DeviceClock::TimePoint DeviceClock::Now() {
  return Override() ? Override()() : std::chrono::system_clock::now();
}

DeviceClock::LocalTime DeviceClock::ToLocal(TimePoint t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  return LocalTime{.year = tm.tm_year + 1900,
                   .month = tm.tm_mon + 1,
                   .day = tm.tm_mday,
                   .hour = tm.tm_hour,
                   .minute = tm.tm_min,
                   .second = tm.tm_sec,
                   .weekday = tm.tm_wday,
                   .yearDay = tm.tm_yday};
}

void DeviceClock::SetOffset(std::chrono::system_clock::duration offset) {
  // The offset is added at each read, so shifted time keeps running.
  Override() = [offset] { return std::chrono::system_clock::now() + offset; };
}

void DeviceClock::SetForTests(std::function<TimePoint()> now) { Override() = std::move(now); }
void DeviceClock::Reset() { Override() = nullptr; }

}  // namespace platform
