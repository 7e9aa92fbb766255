// What a routine waits for: each awaited value records its wake-up condition on the promise.
#include "platform/core/routine.h"

#include <algorithm>
#include <exception>

#include "platform/core/engine.h"
#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {

// Ends the whole program, not just the routine; the log line does not include the exception's
// text.
void Routine::promise_type::unhandled_exception() {
  log::Error("a routine threw an exception; stopping the program");
  std::terminate();
}
// Negative waits count as zero: at time 10, 0.2 seconds gives `until` 10.2 and -1 gives 10. The
// routine suspends even then, because the result is always suspend_always.
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  auto& m = Engine::Current().impl();
  wait = Wait::kGameTime;
  until = m.time + std::max(0.0f, w.seconds);
  frame = m.frameCount;
  return {};
}
// Same scheme as WaitForSeconds, but measured against the unscaled clock.
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  auto& m = Engine::Current().impl();
  wait = Wait::kRealTime;
  until = m.unscaledTime + std::max(0.0f, w.seconds);
  frame = m.frameCount;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::kFrame;
  frame = Engine::Current().impl().frameCount;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = Wait::kPredicate;
  // Moved into the promise, so the test no longer depends on the awaited object.
  predicate = std::move(w.predicate);
  frame = Engine::Current().impl().frameCount;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  wait = Wait::kPredicate;
  // Inverted so that both predicate waits share one kind, where true means the wait is over.
  predicate = [p = std::move(w.predicate)] { return !p(); };
  frame = Engine::Current().impl().frameCount;
  return {};
}

}  // namespace platform
