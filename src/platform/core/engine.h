// The engine: owns every scene object, runs the frame and keeps the clock. One engine runs at a
// time (tests make one per test); the static facades (Time, SceneManager, Random, ...) and free
// functions (CreateGameObject, Destroy, Instantiate) act on it.
//
// Frame(realDelta):
//   (1) main-thread queue  (2) scene loads + scene-loaded event  (3) pending Starts
//   (4) fixed steps: FixedUpdate, then each system's PhysicsStep (physics, contact calls)
//   (5) Update, then systems' AfterUpdate (navigation)  (6) due delayed calls and routines
//   (7) LateUpdate  (8) systems' AfterLateUpdate (tweens)  (9) deferred destruction
//   (10) systems' BeforeGui, the interface pass (OnGui), then systems' EndFrame (drawing)
#pragma once

#include <memory>
#include <typeindex>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/core/random.h"

namespace platform {

class GameObject;

// A piece of the platform that runs at fixed points of the frame (physics, navigation,
// input, tweens, interface). Systems are owned by the engine and run in the order added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Before anything else in the frame, with the unscaled frame length (input sources).
  virtual void FrameStart(float /*unscaledDelta*/) {}
  // After each FixedUpdate pass, with the step length (seconds).
  virtual void PhysicsStep(float /*dt*/) {}
  virtual void AfterUpdate(float /*dt*/) {}
  virtual void AfterLateUpdate(float /*dt*/) {}
  // Just before the components' interface pass (what the pass records is started afresh here).
  virtual void BeforeGui() {}
  virtual void EndFrame() {}
  // Before the objects of the active scene are destroyed by a scene load.
  virtual void SceneUnloading() {}
};

struct EngineSettings {
  float fixedDeltaTime = 0.02f;          // seconds per physics step
  float maximumDeltaTime = 1.0f / 3.0f;  // longest frame the clock accepts, seconds
  int maxFixedStepsPerFrame = 16;
  uint64_t seed = 0;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // Runs one frame that lasted `realDelta` seconds of wall time.
  void Frame(float realDelta);
  // Test and driver helpers: n frames, or frames until `seconds` of unscaled time passed.
  void RunFrames(int count, float realDelta);
  void RunFor(float seconds, float realDelta);

  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    AddSystemImpl(typeid(T), std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    return static_cast<T*>(GetSystemImpl(typeid(T)));
  }

  // Shared so worker threads can keep posting safely.
  const std::shared_ptr<MainThreadQueue>& mainThread() const;
  RandomSource& random();

  // Every live object, roots and children, in creation order.
  std::vector<GameObject*> AllObjects() const;
  size_t ObjectCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void AddSystemImpl(std::type_index type, std::unique_ptr<EngineSystem> system);
  EngineSystem* GetSystemImpl(std::type_index type) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
