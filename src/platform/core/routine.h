// Short waiting routines as C++20 coroutines, owned by a component:
//
//   Routine Gun::CamSwitching() {
//     co_await WaitForSeconds{0.2f};     // game time: stands still while timeScale is 0
//     ...
//   }
//   StartRoutine(CamSwitching());
//
// A routine runs synchronously up to its first wait when started; the engine resumes it after
// the frame's Update once its wait is over. All of a component's routines stop when the
// component is destroyed or its object becomes inactive (not when the component is merely
// disabled). Write routines as member functions or free functions taking parameters by
// value: a lambda's captures do not live in the coroutine frame.
//
// GCC 12 destroys the temporaries of a co_await expression twice when the routine is stopped
// while it waits there. A WaitUntil/WaitWhile whose predicate captures anything with a
// destructor (a shared_ptr, a string) must therefore be a named local:
//   WaitUntil done{[op] { return op->isDone; }};
//   co_await done;
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

struct WaitForSeconds {
  float seconds;  // game seconds (scaled); 0 waits until the next frame
};
struct WaitForSecondsRealtime {
  float seconds;  // unscaled seconds
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> predicate;  // tested once per frame after Update
};
struct WaitWhile {
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    enum class Wait { kNone, kGameTime, kRealTime, kFrame, kPredicate };
    Wait wait = Wait::kNone;
    double until = 0;       // time to reach for the time waits
    uint64_t frame = 0;     // frame the routine suspended in, for kFrame
    std::function<bool()> predicate;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(WaitWhile w);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  // Hands the coroutine over to its new owner (the engine).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Names a running routine; stays valid (and harmless) after the routine has ended.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace platform
