/*
 * Counts and logs requests to move back or finish on one shared activity object; finishing also
 * raises the application's quit flag, which the main loop must poll.
 */
#include "platform/services/android_activity.h"

#include "platform/core/log.h"
#include "platform/services/application.h"

namespace platform {

AndroidActivity& AndroidActivity::currentActivity() {
  static AndroidActivity activity;
  return activity;
}

bool AndroidActivity::moveTaskToBack(bool nonRoot) {
  ++movedToBack_;
  log::Info("activity: task moved to the back (nonRoot={})", nonRoot);
  return true;
}

void AndroidActivity::finish() {
  ++finished_;
  log::Info("activity: finished; the program quits after this frame");
  Application::Quit();
}

}  // namespace platform
