// A behaviour attached to a scene object. The engine calls the lifecycle hooks:
//   Awake       once, when the object first becomes active in the hierarchy
//   OnEnable    each time the component becomes enabled and its object active
//   Start       once, before the component's first FixedUpdate or Update
//   FixedUpdate each physics step (Time::deltaTime() is the step length there)
//   Update      each frame; LateUpdate after every component's Update
//   OnDisable   when it stops being enabled and active; OnDestroy when destroyed (if awoken)
// Each component gets Awake then OnEnable before the next component's Awake.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ControllerColliderHit;

// Identifies a member function for delayed calls (by class and method, not by instance).
struct MethodKey {
  std::type_index type = typeid(void);
  std::array<unsigned char, 16> bytes{};
  bool operator==(const MethodKey& o) const { return type == o.type && bytes == o.bytes; }

  template <class T>
  static MethodKey Of(void (T::*method)()) {
    static_assert(sizeof(method) <= 16, "member function pointer larger than expected");
    MethodKey key;
    key.type = typeid(method);
    std::memcpy(key.bytes.data(), &method, sizeof(method));
    return key;
  }
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  // Enabling calls OnEnable (when the object is active), disabling calls OnDisable.
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Delayed calls of one of this component's methods, on game time. They keep running while
  // the component is disabled or its object inactive, and die with the component.
  template <class T>
  void Invoke(void (T::*method)(), float seconds) {
    ScheduleInvoke(MethodKey::Of(method), Bind(method), seconds, -1.0f);
  }
  // First call after `seconds`, then every `repeatRate` seconds (> 0).
  template <class T>
  void InvokeRepeating(void (T::*method)(), float seconds, float repeatRate) {
    ScheduleInvoke(MethodKey::Of(method), Bind(method), seconds, repeatRate);
  }
  template <class T>
  void CancelInvoke(void (T::*method)()) {
    MethodKey key = MethodKey::Of(method);
    CancelInvokes(&key);
  }
  void CancelInvoke() { CancelInvokes(nullptr); }
  template <class T>
  bool IsInvoking(void (T::*method)()) const {
    MethodKey key = MethodKey::Of(method);
    return HasInvoke(&key);
  }
  bool IsInvoking() const { return HasInvoke(nullptr); }

  // Starts a routine owned by this component. Refused (with a log line) while the object is
  // inactive, as the engine does.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Calls the handler named `message` on every component of this object that declares one.
  void SendMessage(std::string_view message, const std::any& argument = {}) const;

  // Contact calls, made by the physics layer after each step. As with the per-frame hooks, the
  // base versions mark themselves as not taken: a component that has passed all three trigger
  // calls (or all three collision calls) to the base no longer counts as hearing them, and the
  // physics layer stops working out trigger pairs nobody else hears. An override may pass a
  // call it does not want on to the base version, which says so for good.
  virtual void OnCollisionEnter(const Collision&) { NotTaken(kCollisionEnter); }
  virtual void OnCollisionStay(const Collision&) { NotTaken(kCollisionStay); }
  virtual void OnCollisionExit(const Collision&) { NotTaken(kCollisionExit); }
  virtual void OnTriggerEnter(Collider&) { NotTaken(kTriggerEnter); }
  virtual void OnTriggerStay(Collider&) { NotTaken(kTriggerStay); }
  virtual void OnTriggerExit(Collider&) { NotTaken(kTriggerExit); }
  // Whether it may still take trigger calls, or collision calls.
  bool MayTakeTriggerCalls() const { return (notTaken_ & kTriggerCalls) != kTriggerCalls; }
  bool MayTakeCollisionCalls() const { return (notTaken_ & kCollisionCalls) != kCollisionCalls; }
  // Moved on each time any component is found not to take a contact call, so what is known
  // about who hears contacts can be kept while it holds still.
  static uint64_t ContactCallChangeCount() { return contactCallChanges_; }
  virtual void OnControllerColliderHit(const ControllerColliderHit&) {}
  // Called with true when the application goes to the background, false when it returns.
  virtual void OnApplicationPause(bool) {}
  // The interface pass, for components that draw immediate-mode controls: the engine calls it
  // once a frame, after LateUpdate, while the component is enabled and its object active. As
  // with the per-frame hooks, the base version marks it as not overridden and the engine stops
  // calling it, so a frame costs nothing when no component draws; an override should not call it.
  virtual void OnGui() { SkipPhase(kSkipGui); }

  // Runs this component's handler for `message`, if it declares one. Returns whether it did.
  bool ReceiveMessage(std::string_view message, const std::any& argument);

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base per-frame hooks mark themselves as not overridden so the engine stops calling
  // them; an override should not call these base versions.
  virtual void FixedUpdate() { SkipPhase(kSkipFixedUpdate); }
  virtual void Update() { SkipPhase(kSkipUpdate); }
  virtual void LateUpdate() { SkipPhase(kSkipLateUpdate); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Declares a handler reachable through SendMessage.
  void OnMessage(std::string name, std::function<void()> handler);
  void OnMessageWithArgument(std::string name, std::function<void(const std::any&)> handler);

 private:
  friend class GameObject;
  friend class Engine;
  friend struct EngineAccess;

  template <class T>
  std::function<void()> Bind(void (T::*method)()) {
    T* self = dynamic_cast<T*>(this);
    // A component can only schedule its own methods.
    if (!self) std::abort();
    return [self, method] { (self->*method)(); };
  }
  void ScheduleInvoke(const MethodKey& key, std::function<void()> fn, float delay, float rate);
  void CancelInvokes(const MethodKey* key);
  bool HasInvoke(const MethodKey* key) const;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool startQueued_ = false;
  bool destroyPending_ = false;
  bool heldBack_ = false;  // created inside a build scope that has not closed yet
  // Per-frame hooks found not overridden (bit 0 FixedUpdate, 1 Update, 2 LateUpdate, 3 OnGui).
  static constexpr uint8_t kSkipFixedUpdate = 1, kSkipUpdate = 2, kSkipLateUpdate = 4, kSkipGui = 8;
  uint8_t skipPhases_ = 0;
  // Contact calls found passed to the base versions.
  static constexpr uint8_t kCollisionEnter = 1, kCollisionStay = 2, kCollisionExit = 4,
                           kTriggerEnter = 8, kTriggerStay = 16, kTriggerExit = 32;
  static constexpr uint8_t kCollisionCalls = kCollisionEnter | kCollisionStay | kCollisionExit;
  static constexpr uint8_t kTriggerCalls = kTriggerEnter | kTriggerStay | kTriggerExit;
  uint8_t notTaken_ = 0;
  static inline uint64_t contactCallChanges_ = 0;
  void NotTaken(uint8_t call) {
    if (notTaken_ & call) return;
    notTaken_ |= call;
    ++contactCallChanges_;
  }
  // The per-frame hooks the engine calls now (same bits): those not found missing while the
  // component is alive, started and enabled, else none.
  uint8_t callPhases_ = 0;
  // Marks a hook missing (its base version ran), here and in the engine's list of the phase.
  void SkipPhase(uint8_t bit);
  // Works callPhases_ out again after one of its inputs changed, and tells the engine's
  // per-phase lists (engine.cpp), so a phase never has to look at a component it will not call.
  void RefreshCallPhases();
  uint64_t order_ = 0;  // creation order, for lifecycle ordering
  struct Message {
    std::string name;
    std::function<void(const std::any&)> handler;
  };
  std::vector<Message> messages_;
};

}  // namespace platform

// GameObject completes the component templates.
#include "platform/core/game_object.h"
