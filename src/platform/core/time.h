// Game clock of the running engine. Seconds throughout.
#pragma once

#include <cstdint>

namespace platform {

class Time {
 public:
  // Game time since start; stands still while timeScale is 0. Inside FixedUpdate it is the
  // time of the step.
  static float time();
  // Seconds of this frame (scaled, 0 while paused); the step length inside FixedUpdate.
  static float deltaTime() { return deltaTime_; }
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  // Multiplier of game time; 0 pauses every physics step, delayed call and game-time wait.
  static float timeScale();
  static void SetTimeScale(float scale);
  static float unscaledTime();
  static float unscaledDeltaTime();
  static uint64_t frameCount();
  // Game time of the current or last physics step.
  static float fixedTime();
  // True while the engine runs FixedUpdate and the physics step.
  static bool inFixedTimeStep();

 private:
  friend class Engine;
  // deltaTime()'s answer, kept by the running engine as its frame and fixed steps begin and
  // end (0 without one): nearly every update reads it, so it is a single load.
  static inline float deltaTime_ = 0.0f;
};

}  // namespace platform
