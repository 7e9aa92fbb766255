// Two small start-up components: the first-launch full-screen switch and the analytics starter.
#pragma once

#include <future>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace ads {

// On the very first launch, switches the display out of full screen and 1 second later back
// in, then stores "EnableFullScreen" = 1 so later launches leave the display alone.
class FullScreenController : public platform::Component {
 public:
  void ShowFullScreen();

 protected:
  void Awake() override;
};

// Starts the analytics service: checks its dependencies on a worker thread and, when the answer
// arrives on the main thread, switches collection on.
class FirebaseController : public platform::Component {
 public:
  static inline platform::Ref<FirebaseController> Instance;
  bool app = false;  // the service's default app is held
  bool IsFirebaseInitialized = false;
  std::string topic = "TestTopic";  // read by nothing

  // Blocks until the dependency check has posted its answer (it runs at the next frame start);
  // returns at once when no check runs.
  void WaitForDependencyCheck() {
    if (check_.valid()) check_.wait();
  }

  void LogFirebaseEvent(const std::string& log, const std::string& paramname,
                        const std::string& value);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void InitializeFirebase();
  std::future<void> check_;  // waits for the worker when the component goes
};

}  // namespace ads
