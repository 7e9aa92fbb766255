#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/core/engine_impl.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace platform {
namespace {

Engine* gCurrent = nullptr;

// Every object of the subtree whose own flag is on, parent before children.
void CollectActiveSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform().children()) {
    if (child->gameObject()->activeSelf()) CollectActiveSubtree(child->gameObject(), out);
  }
}

void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

// ---------------------------------------------------------------- Engine

Engine::Engine(EngineSettings settings) : impl_(std::make_unique<Impl>()) {
  assert(!gCurrent && "only one engine runs at a time");
  gCurrent = this;
  impl_->settings = settings;
  impl_->fixedDeltaTime = settings.fixedDeltaTime;
  Time::deltaTime_ = 0.0f;
  impl_->random.Seed(settings.seed);
  impl_->active = Scene{"Untitled", -1, ++impl_->lastSceneHandle};
}

Engine::~Engine() {
  // Objects go first (their components may still reach systems), then the systems.
  std::vector<GameObject*> roots;
  for (auto& o : impl_->objects) {
    if (o->IsAlive() && !o->transform().parent()) roots.push_back(o.get());
  }
  for (GameObject* r : roots) impl_->DestroyObjectNow(r);
  impl_->Compact();
  for (auto& e : impl_->routines) {
    if (e->handle) e->handle.destroy();
  }
  impl_->routines.clear();
  impl_->invokes.clear();
  impl_->byName.clear();
  impl_->objects.clear();
  while (!impl_->systems.empty()) impl_->systems.pop_back();
  gCurrent = nullptr;
  Time::deltaTime_ = 0.0f;
}

Engine& Engine::Current() {
  assert(gCurrent && "no engine is running");
  return *gCurrent;
}
bool Engine::HasCurrent() { return gCurrent != nullptr; }

const std::shared_ptr<MainThreadQueue>& Engine::mainThread() const { return impl_->mainThread; }
RandomSource& Engine::random() { return impl_->random; }

std::vector<GameObject*> Engine::AllObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : impl_->objects) {
    if (o->IsAlive()) out.push_back(o.get());
  }
  return out;
}
size_t Engine::ObjectCount() const {
  return static_cast<size_t>(std::count_if(impl_->objects.begin(), impl_->objects.end(),
                                           [](auto& o) { return o->IsAlive(); }));
}

void Engine::AddSystemImpl(std::type_index type, std::unique_ptr<EngineSystem> system) {
  assert(!GetSystemImpl(type) && "system added twice");
  impl_->systems.emplace_back(type, std::move(system));
}
EngineSystem* Engine::GetSystemImpl(std::type_index type) const {
  for (auto& [t, s] : impl_->systems) {
    if (t == type) return s.get();
  }
  return nullptr;
}

void Engine::RunFrames(int count, float realDelta) {
  for (int i = 0; i < count; ++i) Frame(realDelta);
}
void Engine::RunFor(float seconds, float realDelta) {
  double end = impl_->unscaledTime + seconds - kTimeEpsilon;
  while (impl_->unscaledTime < end) Frame(realDelta);
}

void Engine::Frame(float realDelta) {
  Impl& m = *impl_;
  realDelta = std::max(0.0f, realDelta);
  ++m.frameCount;
  m.unscaledDeltaTime = realDelta;
  m.unscaledTime += realDelta;
  float clamped = std::min(realDelta, m.settings.maximumDeltaTime);
  m.deltaTime = clamped * m.timeScale;
  Time::deltaTime_ = m.deltaTime;
  m.time += m.deltaTime;

  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->FrameStart(realDelta);
  // (1) work posted by worker threads.
  m.mainThread->Drain();
  // (2) scene loads.
  if (!m.loads.empty()) {
    Impl::PendingLoad& load = m.loads.front();
    if (!load.op) {
      int index = load.index;
      m.loads.pop_front();
      m.LoadNow(index);
    } else if (load.framesDone < m.asyncLoadFrames) {
      // The first frame after the request still reads 0, as a load that has just begun.
      ++load.framesDone;
      load.op->progress = 0.9f * static_cast<float>(std::max(0, load.framesDone)) /
                          static_cast<float>(m.asyncLoadFrames);
    } else if (load.op->allowSceneActivation) {
      auto op = load.op;
      int index = load.index;
      m.loads.pop_front();
      m.LoadNow(index);
      op->progress = 1.0f;
      op->isDone = true;
    }
  }
  // (3) Starts.
  m.RunPendingStarts();
  // (4) fixed steps.
  m.accumulator += static_cast<double>(m.deltaTime);
  int steps = 0;
  while (m.accumulator + kTimeEpsilon >= m.fixedDeltaTime &&
         steps < m.settings.maxFixedStepsPerFrame) {
    m.accumulator = std::max(0.0, m.accumulator - m.fixedDeltaTime);
    ++steps;
    m.fixedTime += m.fixedDeltaTime;
    m.inFixedStep = true;
    Time::deltaTime_ = m.fixedDeltaTime;
    m.RunPendingStarts();
    m.RunPhase<Impl::kFixedUpdatePhase>();
    for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->PhysicsStep(m.fixedDeltaTime);
    m.inFixedStep = false;
    Time::deltaTime_ = m.deltaTime;
  }
  if (steps == m.settings.maxFixedStepsPerFrame) m.accumulator = 0;  // drop what cannot be caught up
  // (5) Update.
  m.RunPendingStarts();
  m.RunPhase<Impl::kUpdatePhase>();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->AfterUpdate(m.deltaTime);
  // (6) delayed calls, then routines.
  {
    std::vector<Impl::InvokeEntry*> due;
    for (auto& e : m.invokes) {
      if (!e->cancelled && e->life->alive && e->due <= m.time + kTimeEpsilon) due.push_back(e.get());
    }
    std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) {
      return a->due != b->due ? a->due < b->due : a->seq < b->seq;
    });
    for (Impl::InvokeEntry* e : due) {
      // Catch up repeats that fell inside this frame; each call may cancel the rest.
      for (int guard = 0; guard < 1000 && !e->cancelled && e->life->alive &&
                          e->due <= m.time + kTimeEpsilon;
           ++guard) {
        if (e->rate < 0.0f) {
          e->cancelled = true;
        } else {
          e->due += e->rate;
        }
        auto fn = e->fn;
        fn();
      }
    }
    std::erase_if(m.invokes, [](auto& e) { return e->cancelled || !e->life->alive; });
  }
  {
    size_t n = m.routines.size();
    for (size_t i = 0; i < n; ++i) {
      Impl::RoutineEntry& r = *m.routines[i];
      if (r.finished || r.stopRequested) continue;
      if (!r.life->alive) {
        m.StopRoutine(r);
        continue;
      }
      auto& p = r.handle.promise();
      bool ready = false;
      using W = Routine::promise_type::Wait;
      switch (p.wait) {
        case W::kNone: ready = true; break;
        case W::kGameTime: ready = m.frameCount > p.frame && m.time + kTimeEpsilon >= p.until; break;
        case W::kRealTime:
          ready = m.frameCount > p.frame && m.unscaledTime + kTimeEpsilon >= p.until;
          break;
        case W::kFrame: ready = m.frameCount > p.frame; break;
        case W::kPredicate: ready = m.frameCount > p.frame && p.predicate && p.predicate(); break;
      }
      if (ready) m.ResumeRoutine(r);
    }
    std::erase_if(m.routines, [](auto& r) { return r->finished || (r->stopRequested && !r->running); });
  }
  // (7) LateUpdate.
  m.RunPhase<Impl::kLateUpdatePhase>();
  // (8) tweens.
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->AfterLateUpdate(m.deltaTime);
  // (9) deferred destruction.
  for (auto& d : m.delayedDestroys) {
    if (d.due <= m.time + kTimeEpsilon) {
      if (d.object) Destroy(d.object.get());
      if (d.component) Destroy(d.component.get());
      d.due = -1;
    }
  }
  std::erase_if(m.delayedDestroys, [](auto& d) { return d.due < 0; });
  while (!m.destroyObjects.empty() || !m.destroyComponents.empty()) {
    auto objects = std::move(m.destroyObjects);
    auto components = std::move(m.destroyComponents);
    m.destroyObjects.clear();
    m.destroyComponents.clear();
    for (auto& c : components) {
      if (c) m.DestroyComponentNow(c.get());
    }
    for (auto& o : objects) {
      if (o) m.DestroyObjectNow(o.get());
    }
  }
  m.Compact();
  // (10) interface pass and drawing.
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->BeforeGui();
  m.RunPhase<Impl::kGuiPhase>();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->EndFrame();
}

// ---------------------------------------------------------------- lifecycle

void Engine::Impl::Register(Component* c) {
  c->order_ = ++nextOrder;
  components.push_back(c);
  for (PhaseList& list : phaseLists) {
    list.entries.push_back(c);
    list.states.push_back(kNotNow);  // not started yet
    list.orders.push_back(c->order_);
  }
  SyncPhaseStates(c);
}

void Engine::Impl::SyncPhaseStates(Component* c) {
  const uint64_t order = EngineAccess::order(c);
  for (int phase = 0; phase < kPhaseCount; ++phase) {
    PhaseList& list = phaseLists[phase];
    // Found by creation order, without touching the other components (the gone may be freed).
    auto at = std::lower_bound(list.orders.begin(), list.orders.end(), order);
    if (at == list.orders.end() || *at != order) continue;  // not registered yet, or tidied away
    const auto slot = static_cast<size_t>(at - list.orders.begin());
    uint8_t& state = list.states[slot];
    if (state == kGone) continue;
    if (!c->IsAlive() || EngineAccess::Skips(c, phase)) {
      state = kGone;
      ++list.gone;
    } else {
      state = EngineAccess::Calls(c, phase) ? kCallNow : kNotNow;
    }
  }
}

void Engine::Impl::TidyPhaseLists() {
  for (int phase = 0; phase < kPhaseCount; ++phase) TidyPhaseList(phase);
}

void Engine::Impl::TidyPhaseList(int phase) {
  PhaseList& list = phaseLists[phase];
  // Tidied once a quarter is gone: the walk stays short and the moves are few.
  if (list.gone == 0 || list.gone * 4 < list.entries.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (list.states[i] == kGone) continue;  // may be freed already: only its pointer is left
    if (kept != i) {
      list.entries[kept] = list.entries[i];
      list.states[kept] = list.states[i];
      list.orders[kept] = list.orders[i];
    }
    ++kept;
  }
  list.entries.resize(kept);
  list.states.resize(kept);
  list.orders.resize(kept);
  list.gone = 0;
}

// One per-frame phase over the components it calls now, in creation order. Components added
// by a call wait for the next pass; a call that switches a later component off or on is heeded,
// since the component updates its state in the list at once.
template <Engine::Impl::Phase phase>
void Engine::Impl::RunPhase() {
  PhaseList& list = phaseLists[phase];
  const size_t n = list.entries.size();
  for (size_t i = 0; i < n; ++i) {
    // By index: a call may add components and grow the list.
    if (list.states[i] != kCallNow) {
      // Runs of components not called now (pools, hidden pages) are passed over a block at a time.
      const uint8_t* states = list.states.data();
      const void* next = std::memchr(states + i + 1, kCallNow, n - i - 1);
      if (!next) break;
      i = static_cast<size_t>(static_cast<const uint8_t*>(next) - states);
    }
    Component* c = list.entries[i];
    assert(EngineAccess::Calls(c, phase) && "a component's state in the list fell behind");
    if constexpr (phase == kFixedUpdatePhase) {
      EngineAccess::FixedUpdate(c);
    } else if constexpr (phase == kUpdatePhase) {
      EngineAccess::Update(c);
    } else if constexpr (phase == kLateUpdatePhase) {
      EngineAccess::LateUpdate(c);
    } else {
      EngineAccess::OnGui(c);
    }
  }
  TidyPhaseList(phase);  // no pass runs over it now
}

void Engine::Impl::ActivateComponent(Component* c) {
  if (EngineAccess::heldBack(c) || !c->IsAlive()) return;
  if (!EngineAccess::awoken(c)) {
    EngineAccess::awoken(c) = true;
    EngineAccess::Awake(c);
  }
  if (!c->IsAlive() || !c->gameObject()->activeInHierarchy()) return;
  if (c->enabled() && !EngineAccess::enableCalled(c)) {
    EngineAccess::SetEnableCalled(c, true);
    EngineAccess::OnEnable(c);
    QueueStart(c);
  }
}

void Engine::Impl::QueueStart(Component* c) {
  if (EngineAccess::started(c) || EngineAccess::startQueued(c)) return;
  EngineAccess::startQueued(c) = true;
  pendingStart.emplace_back(c);
}

void Engine::Impl::RunPendingStarts() {
  if (pendingStart.empty()) return;
  auto batch = std::move(pendingStart);
  pendingStart.clear();
  for (auto& ref : batch) {
    Component* c = ref.get();
    if (!c) continue;
    EngineAccess::startQueued(c) = false;
    if (EngineAccess::started(c) || !EngineAccess::enableCalled(c)) continue;
    EngineAccess::SetStarted(c, true);
    EngineAccess::Start(c);
  }
}

void Engine::Impl::EndBuildScope() {
  auto list = std::move(heldBack);
  heldBack.clear();
  for (auto& ref : list) {
    if (ref) EngineAccess::heldBack(ref.get()) = false;
  }
  for (auto& ref : list) {
    Component* c = ref.get();
    if (c && c->gameObject()->activeInHierarchy()) ActivateComponent(c);
  }
}

void Engine::Impl::PropagateActive(GameObject* root, bool active) {
  std::vector<GameObject*> subtree;
  CollectActiveSubtree(root, subtree);
  for (GameObject* go : subtree) EngineAccess::activeInHierarchy(go) = active;
  for (GameObject* go : subtree) {
    if (!go->IsAlive() || go->activeInHierarchy() != active) continue;
    auto& list = EngineAccess::components(go);
    for (size_t i = 0; i < list.size(); ++i) {
      Component* c = list[i].get();
      if (!c->IsAlive()) continue;
      if (active) {
        if (go->activeInHierarchy()) ActivateComponent(c);
      } else {
        StopRoutinesOf(c);
        if (EngineAccess::enableCalled(c)) {
          EngineAccess::SetEnableCalled(c, false);
          EngineAccess::OnDisable(c);
        }
      }
    }
  }
}

void Engine::Impl::KillComponent(Component* c) {
  StopRoutinesOf(c);
  for (auto& e : invokes) {
    if (e->owner == c) e->cancelled = true;
  }
  EngineAccess::MarkDead(c);
  ++EngineAccess::componentsVersion(c->gameObject());
  ++EngineAccess::componentChanges();
  EngineAccess::NoteShapeChange(c->gameObject());
  needsCompaction = true;
}

void Engine::Impl::DestroyComponentNow(Component* c) {
  if (!c->IsAlive()) return;
  if (EngineAccess::enableCalled(c)) {
    EngineAccess::SetEnableCalled(c, false);
    EngineAccess::OnDisable(c);
  }
  if (EngineAccess::awoken(c)) EngineAccess::OnDestroy(c);
  KillComponent(c);
  EngineAccess::hasDeadComponents(c->gameObject()) = true;
}

void Engine::Impl::DestroyObjectNow(GameObject* go) {
  if (!go->IsAlive()) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(go, subtree);
  for (GameObject* o : subtree) {
    for (auto& c : EngineAccess::components(o)) {
      if (c->IsAlive() && EngineAccess::enableCalled(c.get())) {
        EngineAccess::SetEnableCalled(c.get(), false);
        EngineAccess::OnDisable(c.get());
      }
    }
  }
  for (GameObject* o : subtree) {
    auto& list = EngineAccess::components(o);
    for (size_t i = 0; i < list.size(); ++i) {
      Component* c = list[i].get();
      if (!c->IsAlive()) continue;
      if (EngineAccess::awoken(c)) EngineAccess::OnDestroy(c);
      KillComponent(c);
    }
  }
  // Components added by OnDestroy handlers die with the object too.
  for (GameObject* o : subtree) {
    for (auto& c : EngineAccess::components(o)) {
      if (c->IsAlive()) KillComponent(c.get());
    }
  }
  if (go->transform().parent()) EngineAccess::DetachFromParent(&go->transform());
  for (GameObject* o : subtree) EngineAccess::MarkDead(o);
  needsCompaction = true;
}

void Engine::Impl::Compact() {
  if (!needsCompaction) return;
  needsCompaction = false;
  std::erase_if(components, [](Component* c) { return !c->IsAlive(); });
  TidyPhaseLists();
  for (auto& o : objects) {
    if (o->IsAlive() && EngineAccess::hasDeadComponents(o.get())) {
      EngineAccess::hasDeadComponents(o.get()) = false;
      std::erase_if(EngineAccess::components(o.get()), [](auto& c) { return !c->IsAlive(); });
    }
  }
  std::erase_if(objects, [this](auto& o) {
    if (o->IsAlive()) return false;
    UnindexName(o.get(), o->name());
    return true;
  });
}

void Engine::Impl::IndexName(GameObject* go) {
  auto& list = byName[go->name()];
  // Usually the newest object: its place is the end. A renamed one goes back to its rank.
  const uint64_t serial = EngineAccess::serial(go);
  auto at = list.end();
  while (at != list.begin() && EngineAccess::serial(*(at - 1)) > serial) --at;
  list.insert(at, go);
}

void Engine::Impl::UnindexName(GameObject* go, std::string_view name) {
  auto it = byName.find(name);
  assert(it != byName.end() && "an object missing from the index by name");
  if (it == byName.end()) return;
  std::erase(it->second, go);
  if (it->second.empty()) byName.erase(it);
}

void Engine::Impl::StopRoutine(RoutineEntry& entry) {
  if (entry.finished) return;
  entry.stopRequested = true;
  if (!entry.running && entry.handle) {
    entry.handle.destroy();
    entry.handle = {};
    entry.finished = true;
  }
}

void Engine::Impl::StopRoutinesOf(const Component* c) {
  for (auto& e : routines) {
    if (e->owner == c) StopRoutine(*e);
  }
}

void Engine::Impl::ResumeRoutine(RoutineEntry& entry) {
  if (entry.finished || entry.stopRequested || !entry.handle) return;
  entry.running = true;
  entry.handle.promise().wait = Routine::promise_type::Wait::kNone;
  entry.handle.resume();
  entry.running = false;
  if (entry.handle.done() || entry.stopRequested) {
    entry.handle.destroy();
    entry.handle = {};
    entry.finished = true;
  }
}

// ---------------------------------------------------------------- scenes

int Engine::Impl::FindScene(std::string_view name) const {
  for (size_t i = 0; i < buildList.size(); ++i) {
    if (buildList[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void Engine::Impl::LoadNow(int index) {
  for (size_t i = 0; i < systems.size(); ++i) systems[i].second->SceneUnloading();
  std::vector<GameObject*> roots;
  for (auto& o : objects) {
    if (o->IsAlive() && !o->transform().parent() &&
        EngineAccess::sceneHandle(o.get()) != kPersistentScene) {
      roots.push_back(o.get());
    }
  }
  for (GameObject* r : roots) DestroyObjectNow(r);
  Compact();
  active = Scene{buildList[static_cast<size_t>(index)].name, index, ++lastSceneHandle};
  {
    BuildScope scope;
    buildList[static_cast<size_t>(index)].builder(active);
  }
  Scene loaded = active;
  sceneLoaded.Invoke(loaded);
}

int SceneManager::AddToBuild(std::string name, SceneBuilder builder) {
  auto& m = Engine::Current().impl();
  m.buildList.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(m.buildList.size()) - 1;
}
int SceneManager::sceneCountInBuildSettings() {
  return static_cast<int>(Engine::Current().impl().buildList.size());
}
int SceneManager::GetBuildIndexByName(std::string_view name) {
  return Engine::Current().impl().FindScene(name);
}
void SceneManager::LoadScene(std::string_view name) {
  auto& m = Engine::Current().impl();
  int index = m.FindScene(name);
  if (index < 0) {
    log::Error("LoadScene: no scene named '{}' in the build list", name);
    return;
  }
  m.loads.push_back({index, nullptr, 0});
}
void SceneManager::LoadScene(int buildIndex) {
  auto& m = Engine::Current().impl();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m.buildList.size())) {
    log::Error("LoadScene: build index {} is outside the build list (0..{})", buildIndex,
               static_cast<int>(m.buildList.size()) - 1);
    return;
  }
  m.loads.push_back({buildIndex, nullptr, 0});
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto& m = Engine::Current().impl();
  int index = m.FindScene(name);
  if (index < 0) {
    log::Error("LoadSceneAsync: no scene named '{}' in the build list", name);
    return nullptr;
  }
  return LoadSceneAsync(index);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto& m = Engine::Current().impl();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m.buildList.size())) {
    log::Error("LoadSceneAsync: build index {} is outside the build list", buildIndex);
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  m.loads.push_back({buildIndex, op, -1});
  return op;
}
Scene SceneManager::GetActiveScene() { return Engine::Current().impl().active; }
Event<const Scene&>& SceneManager::sceneLoaded() { return Engine::Current().impl().sceneLoaded; }
void SceneManager::SetAsyncLoadFrames(int frames) {
  Engine::Current().impl().asyncLoadFrames = std::max(1, frames);
}

// ---------------------------------------------------------------- prefabs

void Resources::Register(std::string name, PrefabBuilder builder) {
  Engine::Current().impl().prefabs[std::move(name)] = std::move(builder);
}
Prefab Resources::Load(std::string_view name) {
  auto& m = Engine::Current().impl();
  auto it = m.prefabs.find(name);
  if (it == m.prefabs.end()) {
    log::Error("Resources.Load: no prefab named '{}'", name);
    return {};
  }
  return Prefab(it->first, it->second);
}

BuildScope::BuildScope() { ++Engine::Current().impl().buildDepth; }
BuildScope::~BuildScope() {
  auto& m = Engine::Current().impl();
  if (--m.buildDepth == 0) m.EndBuildScope();
}

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  if (!prefab) {
    log::Error("Instantiate: the prefab is empty");
    return nullptr;
  }
  BuildScope scope;
  GameObject* root = prefab.builder()();
  if (!root) {
    log::Error("Instantiate: prefab '{}' built nothing", prefab.name());
    return nullptr;
  }
  if (parent) root->transform().SetParent(parent, false);
  root->transform().SetPositionAndRotation(position, rotation);
  return root;
}

// ---------------------------------------------------------------- time

float Time::time() {
  auto& m = Engine::Current().impl();
  return static_cast<float>(m.inFixedStep ? m.fixedTime : m.time);
}
float Time::fixedDeltaTime() { return Engine::Current().impl().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  assert(seconds > 0.0f && "the physics step must be positive");
  auto& m = Engine::Current().impl();
  m.fixedDeltaTime = seconds;
  if (m.inFixedStep) deltaTime_ = seconds;
}
float Time::timeScale() { return Engine::Current().impl().timeScale; }
void Time::SetTimeScale(float scale) {
  if (scale < 0.0f || !std::isfinite(scale)) {
    log::Error("Time.timeScale: {} is not a valid scale; keeping {}", scale,
               Engine::Current().impl().timeScale);
    return;
  }
  Engine::Current().impl().timeScale = scale;
}
float Time::unscaledTime() { return static_cast<float>(Engine::Current().impl().unscaledTime); }
float Time::unscaledDeltaTime() { return Engine::Current().impl().unscaledDeltaTime; }
uint64_t Time::frameCount() { return Engine::Current().impl().frameCount; }
float Time::fixedTime() { return static_cast<float>(Engine::Current().impl().fixedTime); }
bool Time::inFixedTimeStep() { return Engine::Current().impl().inFixedStep; }

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception() {
  log::Error("a routine threw an exception; stopping the program");
  std::terminate();
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  auto& m = Engine::Current().impl();
  wait = Wait::kGameTime;
  until = m.time + std::max(0.0f, w.seconds);
  frame = m.frameCount;
  return {};
}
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
  predicate = std::move(w.predicate);
  frame = Engine::Current().impl().frameCount;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  wait = Wait::kPredicate;
  predicate = [p = std::move(w.predicate)] { return !p(); };
  frame = Engine::Current().impl().frameCount;
  return {};
}

}  // namespace platform
