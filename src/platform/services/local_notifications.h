// The device's local notification service: reminders the program schedules for itself, shown
// when their moment comes on the device clock and needing no network. The schedule is kept in
// the key-value store (one entry under kStoreKey), so it survives the process and can be
// listed by tools. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/device_clock.h"

namespace platform {

// One scheduled notification as the service keeps it.
struct LocalNotification {
  int32_t identifier = 0;     // 0..2147483646, chosen by the caller
  DeviceClock::TimePoint due;  // the moment it is shown
  std::string title;
  std::string message;
  std::string ticker;
  std::string smallIcon;  // icon name, e.g. kBellIcon
  std::string largeIcon;  // drawable name
  float colour[4] = {1, 1, 1, 1};  // small icon colour: red, green, blue, alpha, each 0..1
  bool sound = true;
  bool vibrate = true;
  bool light = true;
  bool operator==(const LocalNotification& o) const;
};

class LocalNotifications {
 public:
  // The store key that holds the schedule (a JSON array).
  static constexpr std::string_view kStoreKey = "LocalNotificationSchedule";
  // The service's own bell icon.
  static constexpr std::string_view kBellIcon = "notify_icon_small";

  // Removes every notification this program has scheduled and not yet shown.
  static void CancelAll();
  // Adds `notification` to the schedule (a second one with the same identifier replaces the
  // first, as the device service does). A negative identifier is refused with a log line.
  static void Schedule(const LocalNotification& notification);
  // Cancels every notification this program has scheduled and schedules `series` in their
  // place, as one store transaction: of several starts at once, one series stays whole and
  // none mixes with another. Entries with a negative identifier are refused with a log line;
  // of two with one identifier the later stays. False (logged, the old schedule kept) when the
  // store could not save it.
  static bool Replace(const std::vector<LocalNotification>& series);
  // The notifications not yet shown, earliest due first.
  static std::vector<LocalNotification> Pending();
  // Shows (logs, as the device would post them) every notification whose moment has come on
  // the device clock and removes it from the schedule; returns them, earliest first.
  static std::vector<LocalNotification> DeliverDue();

  // Seconds since 1970-01-01 UTC of a moment, as the schedule keeps it.
  static int64_t ToUnixSeconds(DeviceClock::TimePoint t);
};

}  // namespace platform
