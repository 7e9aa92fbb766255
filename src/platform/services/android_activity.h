// The running activity of the Android player, reached as the engine's player activity reaches
// it (`currentActivity`). On this platform moving the task to the back and finishing the
// activity both lead out of the program: finish asks the application to quit after the
// current frame. The key-value store is durable after every write, so nothing is left to
// flush. Main thread only.
#pragma once

namespace platform {

class AndroidActivity {
 public:
  // The live activity; always present while the program runs.
  static AndroidActivity& currentActivity();

  // Sends the program's window to the back; true when it moved (a headless run has no window
  // and reports true, having nothing to show).
  bool moveTaskToBack(bool nonRoot);
  // Ends the activity: the program quits once the current frame is over.
  void finish();
  // Times each was asked for since the program started (or Reset).
  int movedToBack() const { return movedToBack_; }
  int finished() const { return finished_; }
  void Reset() { movedToBack_ = finished_ = 0; }

 private:
  int movedToBack_ = 0;
  int finished_ = 0;
};

}  // namespace platform
