#include "engagement/notification_handler.h"

#include <algorithm>
#include <chrono>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/application.h"
#include "platform/services/device_clock.h"
#include "platform/services/local_notifications.h"

namespace engagement {

std::vector<int> NotificationHandler::DefaultDelays() {
  std::vector<int> delays;
  // Gives 72, 144 and so on up to 1008 hours, which is 42 days.
  for (int i = 1; i <= 14; ++i) delays.push_back(72 * i);
  return delays;
}

void NotificationHandler::Awake() {
  Instance = platform::Ref<NotificationHandler>(this);
  // Reminders that fell due while the game was away were shown by the device then.
  platform::LocalNotifications::DeliverDue();
  // The old series goes and the new one comes in one step, so starts at the same moment
  // leave one whole series, never a mix of several.
  std::vector<platform::LocalNotification> series;
  series_ = &series;
  const size_t count = std::min(Allnotificaiontexts.size(), AllTimervalueinhrs.size());
  for (size_t i = 0; i < count; ++i) {
    Notificationindexvalue = static_cast<int>(i);
    Timervalueinhrs = AllTimervalueinhrs[i];
    content = Allnotificaiontexts[i];
    SetNotifications(content);
  }
  series_ = nullptr;
  platform::LocalNotifications::Replace(series);
}

void NotificationHandler::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void NotificationHandler::SetNotifications(const std::string& /*unused*/) {
  platform::LocalNotification n;
  // From a source of its own, so scheduling reminders never shifts the game's random choices.
  static platform::RandomSource ids(
      static_cast<uint64_t>(platform::DeviceClock::Now().time_since_epoch().count()));
  n.identifier = ids.Range(0, 2147483647);
  n.due = platform::DeviceClock::Now() + std::chrono::hours(Timervalueinhrs);
  n.title = platform::Application::ProductName();
  n.message = " " + content;
  n.ticker = "Ticker";
  n.smallIcon = std::string(platform::LocalNotifications::kBellIcon);
  n.largeIcon = "app_icon";
  n.colour[0] = 0.0f;
  n.colour[1] = 0.5f;
  n.colour[2] = 0.0f;
  n.colour[3] = 1.0f;
  n.sound = n.vibrate = n.light = true;
  if (series_) {
    series_->push_back(std::move(n));
  } else {
    platform::LocalNotifications::Schedule(n);
  }
}

}  // namespace engagement
