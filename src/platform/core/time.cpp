// The clocks the engine keeps: game time, physics steps, time scale and frame count.
#include "platform/core/time.h"

#include <cassert>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {

float Time::time() {
  auto& m = Engine::Current().impl();
  return static_cast<float>(m.inFixedStep ? m.fixedTime : m.time);
}
float Time::fixedDeltaTime() { return Engine::Current().impl().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  assert(seconds > 0.0f && "the physics step must be positive");
  auto& m = Engine::Current().impl();
  m.fixedDeltaTime = seconds;
  // Inside a step deltaTime_ holds the step length, so it must follow at once: going from 0.02 to
  // 0.01 in FixedUpdate makes deltaTime() read 0.01 straight away. Outside a step it holds the
  // frame's length and is left alone.
  if (m.inFixedStep) deltaTime_ = seconds;
}
float Time::timeScale() { return Engine::Current().impl().timeScale; }
void Time::SetTimeScale(float scale) {
  // NaN slips past the comparison with 0, so isfinite has to catch it along with infinity. 0 is
  // accepted and pauses the game.
  if (scale < 0.0f || !std::isfinite(scale)) {
    log::Error("Time.timeScale: {} is not a valid scale; keeping {}", scale,
               Engine::Current().impl().timeScale);
    return;
  }
  // deltaTime_ is not touched, so the value already set for this frame stands.
  Engine::Current().impl().timeScale = scale;
}
float Time::unscaledTime() { return static_cast<float>(Engine::Current().impl().unscaledTime); }
float Time::unscaledDeltaTime() { return Engine::Current().impl().unscaledDeltaTime; }
uint64_t Time::frameCount() { return Engine::Current().impl().frameCount; }
float Time::fixedTime() { return static_cast<float>(Engine::Current().impl().fixedTime); }
bool Time::inFixedTimeStep() { return Engine::Current().impl().inFixedStep; }

}  // namespace platform
