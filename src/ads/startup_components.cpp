/*
 * Runs a one-time full-screen toggle and gets analytics ready for event logging.
 * FirebaseController publishes itself in Awake, and Start begins an asynchronous dependency check.
 * Only a good answer leads to InitializeFirebase, whose flag opens the gate in LogFirebaseEvent;
 * events sent before that are dropped, not queued.
 */
#include "ads/startup_components.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"

namespace ads {

namespace log = platform::log;

void FullScreenController::Awake() {
  if (platform::PlayerPrefs::GetInt("EnableFullScreen", 0) != 0) return;
  platform::Screen::fullScreen = false;
  Invoke(&FullScreenController::ShowFullScreen, 1);
}

void FullScreenController::ShowFullScreen() {
  platform::Screen::fullScreen = true;
  // Stored only after the switch back, so a launch that ends within the first second goes through
  // the toggle again next time.
  platform::PlayerPrefs::SetInt("EnableFullScreen", 1);
}

void FirebaseController::Awake() { Instance = platform::Ref<FirebaseController>(this); }

void FirebaseController::OnDestroy() {
  // Clears the slot only if it still names this object, so a newer instance stays published.
  if (Instance.get() == this) Instance = {};
}

void FirebaseController::Start() {
  log::Info("FirebaseController Start");
  // The answer may come after this component is destroyed; the Ref lets the callback notice and
  // stop.
  platform::Ref<FirebaseController> self(this);
  // The answer is handed to the main thread: the flags it sets are read there.
  check_ = platform::Analytics::CheckDependenciesAsync(
      platform::Engine::Current().mainThread(), [self](platform::AnalyticsDependencyStatus status) {
        if (!self) return;
        log::Info("Firebase dependency status={}", platform::DependencyStatusName(status));
        if (status != platform::AnalyticsDependencyStatus::kAvailable) {
          log::Info("firebase dependency not available");
          log::Error("Could not resolve all Firebase dependencies: {}",
                     platform::DependencyStatusName(status));
          return;
        }
        log::Info("firebase dependency available");
        self->app = true;
        self->InitializeFirebase();
      });
}

void FirebaseController::InitializeFirebase() {
  log::Info("------ InitializeFirebase");
  platform::Analytics::SetAnalyticsCollectionEnabled(true);
  platform::Analytics::SetCrashReportCollectionEnabled(true);
  // Set last, after both collection switches, because LogFirebaseEvent lets events through from
  // here on.
  IsFirebaseInitialized = true;
}

void FirebaseController::LogFirebaseEvent(const std::string& name, const std::string& paramname,
                                          const std::string& value) {
  log::Info("------ LogFirebaseEvent IsFirebaseInitialized={}",
            IsFirebaseInitialized ? "True" : "False");
  if (!IsFirebaseInitialized) return;
  std::string error;
  if (!platform::Analytics::LogEvent(name, paramname, value, &error)) {
    log::Info("----- FireBaseException___{}", error);
  }
}

}  // namespace ads
