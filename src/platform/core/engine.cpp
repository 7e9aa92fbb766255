/*
 * Runs the engine: one instance at a time, reachable through Current(), whose state lives in Impl.
 * Frame advances the clocks and then takes systems, loads, Starts, fixed steps, Update, delayed
 * calls, routines, LateUpdate, destruction and the interface pass through a fixed order that game
 * code can rely on. Systems are called in the order they were added. Component hooks go through
 * RunPhase, which reads a per-phase list of state bytes. Work is mostly marked during a pass and
 * removed after it, so that callbacks can add or cancel freely.
 */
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
  // The roots are gathered first, so that destroying one does not disturb this walk over the
  // object list.
  for (auto& o : impl_->objects) {
    if (o->IsAlive() && !o->transform().parent()) roots.push_back(o.get());
  }
  for (GameObject* r : roots) impl_->DestroyObjectNow(r);
  impl_->Compact();
  // A coroutine handle does not free its frame by itself, so routines still suspended are
  // destroyed by hand.
  for (auto& e : impl_->routines) {
    if (e->handle) e->handle.destroy();
  }
  impl_->routines.clear();
  impl_->invokes.clear();
  impl_->byName.clear();
  impl_->objects.clear();
  while (!impl_->systems.empty()) impl_->systems.pop_back();
  // Cleared only after objects and systems are gone, since their teardown may still call
  // Current().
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
  // Whole frames are run, so the end can be overshot: 1 s in frames of 0.3 s takes four frames and
  // 1.2 s. realDelta must be above 0, as only the growing clock ends the loop.
  double end = impl_->unscaledTime + seconds - kTimeEpsilon;
  while (impl_->unscaledTime < end) Frame(realDelta);
}

void Engine::Frame(float realDelta) {
  Impl& m = *impl_;
  realDelta = std::max(0.0f, realDelta);
  ++m.frameCount;
  m.unscaledDeltaTime = realDelta;
  m.unscaledTime += realDelta;
  // The cap applies to game time only, and before the time scale. With a maximum of 0.1 and a
  // scale of 2, a 0.5 s frame adds 0.2 to time but 0.5 to unscaledTime.
  float clamped = std::min(realDelta, m.settings.maximumDeltaTime);
  m.deltaTime = clamped * m.timeScale;
  Time::deltaTime_ = m.deltaTime;
  m.time += m.deltaTime;

  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i].second->FrameStart(realDelta);
  // (1) work posted by worker threads.
  m.mainThread->Drain();
  // (2) scene loads.
  if (!m.loads.empty()) {
    // At most one load finishes per frame, and an asynchronous one at the front holds back those
    // behind it. The index is copied out before pop_front because that destroys the entry this
    // reference names.
    Impl::PendingLoad& load = m.loads.front();
    if (!load.op) {
      int index = load.index;
      m.loads.pop_front();
      m.LoadNow(index);
    } else if (load.framesDone < m.asyncLoadFrames) {
      // The first frame after the request still reads 0, as a load that has just begun.
      ++load.framesDone;
      // With three load frames, framesDone 1, 2 and 3 read 0.3, 0.6 and 0.9. Progress then rests
      // at 0.9 until activation is allowed.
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
  // An accumulator of 0.05 with a step of 0.02 gives two steps and carries 0.01 to the next frame.
  // The epsilon keeps rounding from putting off a step that is due, and the max keeps the
  // remainder from going below zero.
  while (m.accumulator + kTimeEpsilon >= m.fixedDeltaTime &&
         steps < m.settings.maxFixedStepsPerFrame) {
    m.accumulator = std::max(0.0, m.accumulator - m.fixedDeltaTime);
    ++steps;
    m.fixedTime += m.fixedDeltaTime;
    m.inFixedStep = true;
    // Hooks read the step length as deltaTime during a step; the frame's own value is put back
    // afterwards.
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
    // Due entries are collected before any is called, so calls scheduled meanwhile wait for the
    // next frame. The pointers stay good because entries sit on the heap and are erased only after
    // the loop.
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
        // A repeat due at 1.0 with rate 0.1 runs three times when time is 1.25, for 1.0, 1.1 and
        // 1.2, and is next due at 1.3. The due time or cancelled mark is updated before the call,
        // so a single call no longer counts as pending inside its own function.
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
    // The count is taken once: routines started during this pass have already run to their first
    // wait and are looked at next frame.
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
        // The frame test makes even a wait of zero seconds last until a later frame.
        case W::kGameTime: ready = m.frameCount > p.frame && m.time + kTimeEpsilon >= p.until; break;
        case W::kRealTime:
          ready = m.frameCount > p.frame && m.unscaledTime + kTimeEpsilon >= p.until;
          break;
        case W::kFrame: ready = m.frameCount > p.frame; break;
        case W::kPredicate: ready = m.frameCount > p.frame && p.predicate && p.predicate(); break;
      }
      if (ready) m.ResumeRoutine(r);
    }
    // A routine that was stopped while its own body was running keeps its entry until it is no
    // longer running.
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
      // Marks the entry as done for the erase below.
      d.due = -1;
    }
  }
  std::erase_if(m.delayedDestroys, [](auto& d) { return d.due < 0; });
  // Destroying can run hooks that destroy more, so the queues are moved out and the loop repeats
  // until both stay empty. Each handle is tested again, as an earlier destruction may have taken
  // its target.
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
      // With six entries, i at 1 and the next callable one at 4, the search covers the four bytes
      // from 2 and moves i to 4. The states pointer is fetched anew each time, because a call may
      // have grown the list and moved its storage.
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

}  // namespace platform
