// The come-back reminders: each time the component is created (once per start of the game) it
// replaces the reminders this program scheduled before by a fresh series, in one step of the
// device's local notification service, one per text, each at its delay after now.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
struct LocalNotification;
}

namespace engagement {

class NotificationHandler : public platform::Component {
 public:
  static inline platform::Ref<NotificationHandler> Instance;
  // The default delays: every 72 hours, fourteen times.
  static std::vector<int> DefaultDelays();

  std::vector<std::string> Allnotificaiontexts;        // reminder texts, in schedule order
  std::vector<int> AllTimervalueinhrs = DefaultDelays();  // hours after now, per reminder
  int Timervalueinhrs = 10;     // hours: the delay of the reminder being scheduled
  std::string content;          // the text of the reminder being scheduled
  std::string title;            // not used for the notification's title
  int Notificationindexvalue = 0;

  // Schedules one reminder from Timervalueinhrs and content (the argument is not used).
  void SetNotifications(const std::string& unused);
  // What tapping a reminder opens: nothing in this build.
  void OpenRewardPage() {}

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // While Awake builds the fresh series: where SetNotifications puts each reminder.
  std::vector<platform::LocalNotification>* series_ = nullptr;
};

}  // namespace engagement
