/*
 * Keeps a component's enabled state, delayed calls, routines and message handlers. Enabling and
 * disabling run the paired hooks and recompute which per-frame hooks the engine may call, and the
 * result is passed on to the engine's phase lists. Delayed calls and routines are stored in the
 * running engine as entries carrying this component's address and life handle, so the frame loop
 * can drop them once the component is dead.
 */
#include "platform/core/component.h"

#include "platform/core/engine_impl.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace platform {

Component::~Component() = default;

const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy();
}

void Component::RefreshCallPhases() {
  // Skipped bits are inverted and cut to the four hooks: with skipPhases_ 5 (FixedUpdate and
  // LateUpdate missing) the result is 10, Update and OnGui.
  callPhases_ = IsAlive() && started_ && enableCalled_ ? static_cast<uint8_t>(~skipPhases_ & 0xFu) : 0;
  if (Engine::HasCurrent()) Engine::Current().impl().SyncPhaseStates(this);
}

void Component::SkipPhase(uint8_t bit) {
  skipPhases_ |= bit;
  RefreshCallPhases();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled) {
    // If the object is inactive, not yet awoken or held back, only the flag changes here and
    // OnEnable does not run. enableCalled_ keeps the hooks paired, so OnDisable runs only after an
    // OnEnable.
    if (gameObject_->activeInHierarchy() && awoken_ && !heldBack_ && !enableCalled_ &&
        IsAlive()) {
      // Set before the hook runs, so an OnEnable that disables its own component still gets its
      // OnDisable.
      enableCalled_ = true;
      RefreshCallPhases();
      OnEnable();
      Engine::Current().impl().QueueStart(this);
    }
  } else if (enableCalled_) {
    enableCalled_ = false;
    RefreshCallPhases();
    OnDisable();
  }
}

void Component::ScheduleInvoke(const MethodKey& key, std::function<void()> fn, float delay,
                               float rate) {
  auto& impl = Engine::Current().impl();
  // A rate of exactly -1 marks a single call. Zero must not get through, as the due time would
  // then never move past the current frame.
  if (rate == 0.0f || (rate < 0.0f && rate != -1.0f)) {
    log::Error("InvokeRepeating on '{}': repeat rate {} must be above 0; calling once",
               gameObject_->name(), rate);
    rate = -1.0f;
  }
  auto entry = std::make_unique<Engine::Impl::InvokeEntry>();
  entry->owner = this;
  entry->life = LifeHandle();
  entry->key = key;
  entry->fn = std::move(fn);
  entry->due = impl.time + std::max(0.0f, delay);
  entry->rate = rate;
  entry->seq = ++impl.invokeSeq;
  impl.invokes.push_back(std::move(entry));
}

void Component::CancelInvokes(const MethodKey* key) {
  for (auto& e : Engine::Current().impl().invokes) {
    // Entries are only marked, because a delayed call may cancel while the frame loop is still
    // working through them. The life check matters because a new component can occupy a dead one's
    // address.
    if (e->owner == this && e->life->alive && (!key || e->key == *key)) e->cancelled = true;
  }
}

bool Component::HasInvoke(const MethodKey* key) const {
  for (auto& e : Engine::Current().impl().invokes) {
    if (e->owner == this && e->life->alive && !e->cancelled && (!key || e->key == *key)) {
      return true;
    }
  }
  return false;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  auto& impl = Engine::Current().impl();
  if (!gameObject_->activeInHierarchy() || !IsAlive()) {
    log::Error("Routine on '{}' could not be started: its object is inactive",
               gameObject_->name());
    return {};
  }
  auto entry = std::make_unique<Engine::Impl::RoutineEntry>();
  entry->owner = this;
  entry->life = LifeHandle();
  entry->handle = routine.Release();
  entry->id = ++impl.routineSeq;
  RoutineHandle handle{entry->id};
  // The reference is to the heap entry, so it holds even if the routine starts others and the
  // vector grows.
  Engine::Impl::RoutineEntry& ref = *entry;
  impl.routines.push_back(std::move(entry));
  impl.ResumeRoutine(ref);  // runs up to its first wait, as the engine does
  return handle;
}

void Component::StopRoutine(RoutineHandle handle) {
  if (!handle) return;
  auto& impl = Engine::Current().impl();
  for (auto& e : impl.routines) {
    if (e->id == handle.id && e->owner == this) impl.StopRoutine(*e);
  }
}

void Component::StopAllRoutines() { Engine::Current().impl().StopRoutinesOf(this); }

void Component::SendMessage(std::string_view message, const std::any& argument) const {
  gameObject_->SendMessage(message, argument);
}

void Component::OnMessage(std::string name, std::function<void()> handler) {
  messages_.push_back({std::move(name), [h = std::move(handler)](const std::any&) { h(); }});
}
void Component::OnMessageWithArgument(std::string name,
                                      std::function<void(const std::any&)> handler) {
  messages_.push_back({std::move(name), std::move(handler)});
}

bool Component::ReceiveMessage(std::string_view message, const std::any& argument) {
  // The first handler declared under a name wins; a later duplicate is never reached.
  for (auto& m : messages_) {
    if (m.name == message) {
      auto handler = m.handler;  // the handler may declare more messages
      handler(argument);
      return true;
    }
  }
  return false;
}

}  // namespace platform
