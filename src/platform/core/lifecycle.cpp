// The engine's bookkeeping of components and objects: registration in the per-frame phase
// lists, activation, Start queues, build scopes, destruction, the name index and the routines'
// stop and resume.
#include <algorithm>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {
namespace {

// Every object of the subtree whose own flag is on, parent before children.
void CollectActiveSubtree(GameObject* go, std::vector<GameObject*>& out) {
  // Taken without looking at its flag, which SetActive(false) has already cleared. A child that is
  // off is left out with all below it, since it was inactive before and stays so.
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
    // With orders 3, 5, 9, component 5 gets slot 1; component 7 lands on the 9, which is not its
    // own, and is passed over.
    if (at == list.orders.end() || *at != order) continue;  // not registered yet, or tidied away
    const auto slot = static_cast<size_t>(at - list.orders.begin());
    uint8_t& state = list.states[slot];
    // Gone is final, and leaving here keeps an entry from being counted twice.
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
  // Of 100 entries, 24 gone gives 96 and waits; 25 gives 100 and tidies.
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

void Engine::Impl::ActivateComponent(Component* c) {
  if (EngineAccess::heldBack(c) || !c->IsAlive()) return;
  if (!EngineAccess::awoken(c)) {
    // Set before the call, so an Awake that leads back here does not run twice. Awake runs even on
    // a disabled component; OnEnable and Start wait for `enabled`.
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
  // Taken out first: Starts queued by a Start handler go into the fresh list and wait for the next
  // call.
  auto batch = std::move(pendingStart);
  pendingStart.clear();
  for (auto& ref : batch) {
    Component* c = ref.get();
    if (!c) continue;
    EngineAccess::startQueued(c) = false;
    // A component switched off before its Start is dropped, but with `startQueued` cleared its
    // next OnEnable queues it again.
    if (EngineAccess::started(c) || !EngineAccess::enableCalled(c)) continue;
    EngineAccess::SetStarted(c, true);
    EngineAccess::Start(c);
  }
}

void Engine::Impl::EndBuildScope() {
  auto list = std::move(heldBack);
  heldBack.clear();
  // All flags are cleared before anything wakes: an Awake that switches on another object of the
  // build must not find its components still held back.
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
  // The whole subtree gets its new state before any handler runs, so handlers see parents and
  // children agree.
  for (GameObject* go : subtree) EngineAccess::activeInHierarchy(go) = active;
  for (GameObject* go : subtree) {
    // A handler may have switched this object back, and the nested call has then dealt with it.
    if (!go->IsAlive() || go->activeInHierarchy() != active) continue;
    auto& list = EngineAccess::components(go);
    for (size_t i = 0; i < list.size(); ++i) {
      Component* c = list[i].get();
      if (!c->IsAlive()) continue;
      if (active) {
        if (go->activeInHierarchy()) ActivateComponent(c);
      } else {
        // Routines stop even on a disabled component. Delayed calls are left alone here, unlike in
        // KillComponent.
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
  // Makes remembered lookups stale now; Compact later removes the entry without moving the
  // version.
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
  // Tells Compact to look into this object's list. DestroyObjectNow does not need it, as the whole
  // object goes.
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
  // Starts once OnDisable has run across the subtree, so those handlers come before any component
  // here is killed. The size is read afresh each turn to take in components added by OnDestroy.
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
    // These were added to objects the loop above had already passed, and get no OnDestroy.
    for (auto& c : EngineAccess::components(o)) {
      if (c->IsAlive()) KillComponent(c.get());
    }
  }
  // Only the top link is cut: the surviving parent must not keep a pointer to an object Compact
  // will free. Links inside the subtree go with it.
  if (go->transform().parent()) EngineAccess::DetachFromParent(&go->transform());
  for (GameObject* o : subtree) EngineAccess::MarkDead(o);
  needsCompaction = true;
}

void Engine::Impl::Compact() {
  if (!needsCompaction) return;
  needsCompaction = false;
  // The pointer list goes first, while the dead components are still allocated: the test reads
  // them, and the steps below free them.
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
    // Unlisted while the object still exists, since its name is the key.
    UnindexName(o.get(), o->name());
    return true;
  });
}

void Engine::Impl::IndexName(GameObject* go) {
  auto& list = byName[go->name()];
  // Usually the newest object: its place is the end. A renamed one goes back to its rank.
  const uint64_t serial = EngineAccess::serial(go);
  // With serials 2, 5, 9 listed, 7 goes in before the 9.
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
  // A coroutine must not be destroyed while it runs. If it stops itself, the request is noted and
  // ResumeRoutine destroys it on return.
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
  // Clears the last wait, so only one set during this run counts.
  entry.handle.promise().wait = Routine::promise_type::Wait::kNone;
  entry.handle.resume();
  entry.running = false;
  if (entry.handle.done() || entry.stopRequested) {
    entry.handle.destroy();
    entry.handle = {};
    entry.finished = true;
  }
}

}  // namespace platform
