// Engine internals shared by the core's .cpp files. Not for use outside src/platform/core.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/core/scene_manager.h"

namespace platform {

inline constexpr double kTimeEpsilon = 1e-5;  // seconds; absorbs float steps summed in double
inline constexpr int kPersistentScene = -1;

struct Engine::Impl {
  EngineSettings settings;

  // Clock.
  double time = 0, unscaledTime = 0, fixedTime = 0, accumulator = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, fixedDeltaTime = 0.02f;
  uint64_t frameCount = 0;
  bool inFixedStep = false;

  // Objects and components, in creation order.
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Component*> components;
  // The components each per-frame phase may call, in creation order, each with whether to
  // call it now. The state sits beside the pointer and is kept current by the component
  // (RefreshCallPhases), so the pass skips switched-off, unstarted and inactive components
  // without touching them. One that dies or shows it lacks the hook is marked gone, never
  // touched again, and dropped when enough of the list is gone (TidyPhaseLists).
  enum Phase { kFixedUpdatePhase, kUpdatePhase, kLateUpdatePhase, kGuiPhase, kPhaseCount };
  enum PhaseState : uint8_t { kNotNow, kCallNow, kGone };
  struct PhaseList {
    std::vector<Component*> entries;
    std::vector<uint8_t> states;    // PhaseState, one per entry
    std::vector<uint64_t> orders;   // each entry's creation order, ascending: finds its place
    size_t gone = 0;
  };
  PhaseList phaseLists[kPhaseCount];
  void SyncPhaseStates(Component* c);
  void TidyPhaseLists();
  void TidyPhaseList(int phase);
  uint64_t nextOrder = 0;
  bool needsCompaction = false;
  // The listed objects by name, each list in creation order, so Find walks only the objects
  // that bear the name, in the order of `objects`. The dead stay listed until compaction.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> byName;
  uint64_t lastObjectSerial = 0;
  void IndexName(GameObject* go);
  void UnindexName(GameObject* go, std::string_view name);

  // Lifecycle.
  int buildDepth = 0;
  std::vector<Ref<Component>> heldBack;
  std::vector<Ref<Component>> pendingStart;

  // Deferred destruction.
  std::vector<Ref<GameObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  struct DelayedDestroy {
    double due;
    Ref<GameObject> object;
    Ref<Component> component;
  };
  std::vector<DelayedDestroy> delayedDestroys;

  // Delayed calls.
  struct InvokeEntry {
    Component* owner;
    std::shared_ptr<LifeBlock> life;
    MethodKey key;
    std::function<void()> fn;
    double due;
    float rate;  // < 0: once
    uint64_t seq;
    bool cancelled = false;
  };
  std::vector<std::unique_ptr<InvokeEntry>> invokes;
  uint64_t invokeSeq = 0;

  // Routines.
  struct RoutineEntry {
    Component* owner;
    std::shared_ptr<LifeBlock> life;
    Routine::Handle handle;
    uint64_t id;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
  };
  std::vector<std::unique_ptr<RoutineEntry>> routines;
  uint64_t routineSeq = 0;

  // Systems.
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> systems;

  // Scenes.
  struct BuildEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<BuildEntry> buildList;
  Scene active;
  int lastSceneHandle = 0;
  struct PendingLoad {
    int index;
    std::shared_ptr<AsyncOperation> op;  // null for a plain load
    int framesDone = 0;
  };
  std::deque<PendingLoad> loads;
  int asyncLoadFrames = 3;
  Event<const Scene&> sceneLoaded;

  // Prefabs.
  std::map<std::string, PrefabBuilder, std::less<>> prefabs;

  std::shared_ptr<MainThreadQueue> mainThread = std::make_shared<MainThreadQueue>();
  RandomSource random;

  // Lifecycle helpers (engine.cpp).
  void Register(Component* c);
  void ActivateComponent(Component* c);
  void QueueStart(Component* c);
  void RunPendingStarts();
  void EndBuildScope();
  void PropagateActive(GameObject* root, bool active);
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void KillComponent(Component* c);
  void Compact();
  template <Phase phase>
  void RunPhase();
  void StopRoutinesOf(const Component* c);
  void StopRoutine(RoutineEntry& entry);
  void ResumeRoutine(RoutineEntry& entry);
  void LoadNow(int index);
  int FindScene(std::string_view name) const;
};

// Access to component and object internals for the engine's .cpp files.
struct EngineAccess {
  static bool& awoken(Component* c) { return c->awoken_; }
  static bool started(const Component* c) { return c->started_; }
  static void SetStarted(Component* c, bool on) {
    c->started_ = on;
    c->RefreshCallPhases();
  }
  static bool enableCalled(const Component* c) { return c->enableCalled_; }
  static void SetEnableCalled(Component* c, bool on) {
    c->enableCalled_ = on;
    c->RefreshCallPhases();
  }
  static bool& startQueued(Component* c) { return c->startQueued_; }
  static bool& destroyPending(Component* c) { return c->destroyPending_; }
  static bool& heldBack(Component* c) { return c->heldBack_; }
  static void Awake(Component* c) { c->Awake(); }
  static void OnEnable(Component* c) { c->OnEnable(); }
  static void Start(Component* c) { c->Start(); }
  static void FixedUpdate(Component* c) { c->FixedUpdate(); }
  static void Update(Component* c) { c->Update(); }
  static void LateUpdate(Component* c) { c->LateUpdate(); }
  static void OnGui(Component* c) { c->OnGui(); }
  // Whether the component showed it does not override the hook of `phase`.
  static bool Skips(const Component* c, int phase) { return (c->skipPhases_ >> phase) & 1u; }
  // Whether the engine calls the hook of `phase` on the component now.
  static bool Calls(const Component* c, int phase) { return (c->callPhases_ >> phase) & 1u; }
  static void OnDisable(Component* c) { c->OnDisable(); }
  static void OnDestroy(Component* c) { c->OnDestroy(); }
  static void MarkDead(Object* o) { o->MarkDead(); }
  static void MarkDead(Component* c) {
    c->MarkDead();
    c->RefreshCallPhases();
  }
  static uint64_t order(const Component* c) { return c->order_; }
  static bool& objectDestroyPending(GameObject* g) { return g->destroyPending_; }
  static bool& hasDeadComponents(GameObject* g) { return g->hasDeadComponents_; }
  static uint64_t& componentsVersion(GameObject* g) { return g->componentsVersion_; }
  static uint64_t& componentChanges() { return GameObject::componentChanges_; }
  static bool& activeInHierarchy(GameObject* g) { return g->activeInHierarchy_; }
  static int& sceneHandle(GameObject* g) { return g->sceneHandle_; }
  static std::vector<std::unique_ptr<Component>>& components(GameObject* g) {
    return g->components_;
  }
  static void DetachFromParent(Transform* t) {
    t->owner_->NoteShapeChange();
    t->parent_->RemoveChild(t);
    t->parent_ = nullptr;
    ++GameObject::sceneChanges_;
  }
  static void NoteShapeChange(GameObject* g) { g->NoteShapeChange(); }
  static uint64_t& serial(GameObject* go) { return go->serial_; }
  static GameObject* NewObject(std::string name, int sceneHandle) {
    return new GameObject(std::move(name), sceneHandle);
  }
};

}  // namespace platform
