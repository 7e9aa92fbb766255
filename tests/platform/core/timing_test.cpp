/*
 * Checks everything that waits for time: delayed and repeating calls, coroutine routines, fixed
 * steps, deltaTime() and work posted from other threads. Probe components count their calls or
 * record how far a routine got, while the tests drive frames by hand and change the time scale
 * between them. Most expectations are therefore exact frame counts, worked out from frames and
 * fixed steps of 0.02 s. Game time stands still at scale zero while real time goes on, and several
 * tests tell the two apart that way.
 */
#include <memory>
#include <thread>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

class Timed : public Component {
 public:
  int calls = 0;
  int repeats = 0;
  std::vector<float> times;
  void Fire() {
    ++calls;
    times.push_back(Time::time());
  }
  void Tick() { ++repeats; }
  int steps = 0;

 protected:
  void FixedUpdate() override {
    ++steps;
    // Inside a fixed step deltaTime() has to give the step length, not the length of the frame.
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::fixedDeltaTime());
  }
};

// A routine that counts its resumptions; `stage` says how far it got.
class Waiter : public Component {
 public:
  int stage = 0;
  // Each stage from 1 to 4 names the wait that is pending: game time, real time, one frame, then
  // the flag. Stage 5 means that the routine has finished.
  Routine GameTimeThenRealTime() {
    stage = 1;
    co_await WaitForSeconds{0.1f};
    stage = 2;
    co_await WaitForSecondsRealtime{0.1f};
    stage = 3;
    co_await NextFrame{};
    stage = 4;
    co_await WaitUntil{[this] { return flag; }};
    stage = 5;
  }
  Routine SelfStopping() {
    stage = 1;
    co_await NextFrame{};
    // The call does not cut the body short: it runs on to the next co_await, so stage 2 is reached
    // and stage 3 is not.
    StopAllRoutines();  // stopping itself from inside must be safe
    stage = 2;
    co_await NextFrame{};
    stage = 3;
  }
  bool flag = false;
  Routine HoldsAShare(std::shared_ptr<int> share) {
    // The share is held by the routine's parameter and again by the predicate, both of which live
    // in the routine's frame. The test passes the value 1, so the predicate stays false and only
    // stopping the routine lets go of them.
    WaitUntil never{[share] { return *share < 0; }};
    co_await never;
  }
};

// Calls of a component that is about to die, counted outside it: a call that still reached
// the destroyed component shows up here without reading its freed memory.
int gOnceCalls = 0;
int gRepeatCalls = 0;
class Doomed : public Component {
 public:
  void Once() { ++gOnceCalls; }
  void Again() { ++gRepeatCalls; }
};
// A routine that counts every frame it runs in; its counter lives in the routine's own frame.
Routine CountFrames(std::shared_ptr<int> frames) {
  // Has no end of its own, so the frame and its share of the counter last until the routine is
  // stopped from outside.
  for (;;) {
    ++*frames;
    co_await NextFrame{};
  }
}

class Timing : public TestWorld {
 protected:
  void SetUp() override { gOnceCalls = gRepeatCalls = 0; }
};

}  // namespace

TEST_F(Timing, InvokeRunsOnGameTimeAndStandsStillAtTimeScaleZero) {
  auto* t = Make("t")->AddComponent<Timed>();
  t->Invoke(&Timed::Fire, 0.1f);
  EXPECT_TRUE(t->IsInvoking(&Timed::Fire));
  // The call is due after 0.1 s of game time, which is five frames. Two pass before the pause and
  // two after it, making 0.08 s, and the third after the pause fires it. The 5 s spent at scale
  // zero count for nothing.
  Step(2);
  Time::SetTimeScale(0.0f);
  RunFor(5.0f);
  EXPECT_EQ(t->calls, 0) << "paused: game time does not move";
  EXPECT_EQ(t->steps, 2) << "no physics steps while paused";
  Time::SetTimeScale(1.0f);
  Step(2);
  EXPECT_EQ(t->calls, 0);
  Step(1);
  EXPECT_EQ(t->calls, 1);
  EXPECT_NEAR(t->times[0], 0.1f, 1e-4f);
  EXPECT_FALSE(t->IsInvoking(&Timed::Fire));
}

TEST_F(Timing, InvokeKeepsRunningWhileTheComponentIsDisabledOrItsObjectInactive) {
  GameObject* go = Make("t");
  auto* t = go->AddComponent<Timed>();
  t->Invoke(&Timed::Fire, 0.05f);
  // Disabling and deactivating both happen before the call is due at 0.05 s, and it still has to
  // come.
  t->SetEnabled(false);
  go->SetActive(false);
  RunFor(0.1f);
  EXPECT_EQ(t->calls, 1);
}

TEST_F(Timing, DelayedCallsAndRoutinesDieWithTheirComponentOrItsObject) {
  // Each round builds a fresh object and clears the counters, as the same totals are expected for
  // both ways of dying.
  for (bool wholeObject : {false, true}) {
    SCOPED_TRACE(wholeObject ? "object destroyed" : "component destroyed");
    gOnceCalls = gRepeatCalls = 0;
    GameObject* go = Make("d");
    auto* d = go->AddComponent<Doomed>();
    auto frames = std::make_shared<int>(0);
    d->InvokeRepeating(&Doomed::Again, 0.1f, 0.1f);
    d->Invoke(&Doomed::Once, 0.5f);
    d->StartRoutine(CountFrames(frames));
    Step(12);  // 0.24 s: repeats at 0.1 and 0.2; the routine ran at its start and in 12 frames
    EXPECT_EQ(gRepeatCalls, 2);
    EXPECT_EQ(gOnceCalls, 0);
    EXPECT_EQ(*frames, 13);
    if (wholeObject) {
      Destroy(go);
    } else {
      Destroy(d);
    }
    Step();  // destruction happens at the end of this frame, after its routines ran
    EXPECT_EQ(*frames, 14);
    RunFor(1.0f);  // past the single call and five more repeats
    EXPECT_EQ(gRepeatCalls, 2);
    EXPECT_EQ(gOnceCalls, 0);
    EXPECT_EQ(*frames, 14);
    EXPECT_EQ(frames.use_count(), 1) << "the routine's frame was released with its owner";
  }
}

TEST_F(Timing, InvokeRepeatingAndCancelByMethod) {
  auto* t = Make("t")->AddComponent<Timed>();
  t->InvokeRepeating(&Timed::Tick, 0.1f, 0.2f);
  // Due at 0.5 s, so it has already fired once when the ticks are cancelled at about 0.52 s.
  t->Invoke(&Timed::Fire, 0.5f);
  RunFor(0.52f);  // ticks at 0.1, 0.3, 0.5
  EXPECT_EQ(t->repeats, 3);
  t->CancelInvoke(&Timed::Tick);
  EXPECT_FALSE(t->IsInvoking(&Timed::Tick));
  RunFor(1.0f);
  EXPECT_EQ(t->repeats, 3);
  EXPECT_EQ(t->calls, 1) << "cancelling one method leaves the others";
  t->Invoke(&Timed::Fire, 0.1f);
  // Without a method it drops all pending calls, including the one just set up, so the count stays
  // at 1.
  t->CancelInvoke();
  RunFor(0.5f);
  EXPECT_EQ(t->calls, 1);
}

TEST_F(Timing, RoutineWaitsOnGameTimeRealTimeFramesAndPredicates) {
  auto* w = Make("w")->AddComponent<Waiter>();
  w->StartRoutine(w->GameTimeThenRealTime());
  EXPECT_EQ(w->stage, 1) << "runs synchronously up to its first wait";
  Time::SetTimeScale(0.0f);
  RunFor(1.0f);
  EXPECT_EQ(w->stage, 1) << "game-time waits stand still while paused";
  Time::SetTimeScale(1.0f);
  RunFor(0.1f);
  EXPECT_EQ(w->stage, 2);
  // The routine now waits on real time, so pausing the game must not hold it back.
  Time::SetTimeScale(0.0f);
  RunFor(0.1f);
  EXPECT_EQ(w->stage, 3) << "real-time waits run while paused";
  Step();
  EXPECT_EQ(w->stage, 4);
  Step(3);
  EXPECT_EQ(w->stage, 4);
  w->flag = true;
  Step();
  EXPECT_EQ(w->stage, 5);
}

TEST_F(Timing, RoutinesStopWhenTheObjectTurnsInactiveButNotWhenTheComponentIsDisabled) {
  GameObject* go = Make("w");
  auto* w = go->AddComponent<Waiter>();
  w->StartRoutine(w->GameTimeThenRealTime());
  w->SetEnabled(false);
  // Long enough to pass the 0.1 s game-time wait, which leaves the routine in its real-time wait.
  RunFor(0.12f);
  EXPECT_EQ(w->stage, 2) << "a disabled component's routine goes on";
  // Off and on again with no frame in between: deactivation itself ends the routine, and
  // activation does not bring it back, although the second that follows is far longer than its 0.1
  // s wait.
  go->SetActive(false);
  go->SetActive(true);
  RunFor(1.0f);
  EXPECT_EQ(w->stage, 2) << "deactivation stopped it for good";
  go->SetActive(false);
  EXPECT_FALSE(w->StartRoutine(w->GameTimeThenRealTime())) << "refused on an inactive object";
}

TEST_F(Timing, RoutineCanStopItselfAndStopRoutineEndsOne) {
  auto* w = Make("w")->AddComponent<Waiter>();
  w->StartRoutine(w->SelfStopping());
  Step(3);
  EXPECT_EQ(w->stage, 2) << "a routine that stops itself runs to its next wait and no further";
  auto* v = Make("v")->AddComponent<Waiter>();
  RoutineHandle h = v->StartRoutine(v->GameTimeThenRealTime());
  v->StopRoutine(h);
  RunFor(1.0f);
  EXPECT_EQ(v->stage, 1);
}

TEST_F(Timing, FixedStepsFollowScaledTimeWithABoundPerFrame) {
  auto* t = Make("t")->AddComponent<Timed>();
  Step();  // Start
  int before = t->steps;
  Time::SetTimeScale(0.5f);
  // Four frames at half speed make 0.04 s of game time, which is two steps of 0.02 s.
  Step(4);
  EXPECT_EQ(t->steps - before, 2);
  Time::SetTimeScale(1.0f);
  before = t->steps;
  // Ten seconds are cut to a third of a second, and 0.333 / 0.02 leaves 16 whole steps.
  engine.Frame(10.0f);  // a long stall is clamped to the maximum frame length
  EXPECT_EQ(t->steps - before, 16) << "a third of a second, at most 16 steps per frame";
  EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-4f);
}

// Records deltaTime() in each hook; its step shortens the fixed step from inside FixedUpdate.
class DeltaReader : public Component {
 public:
  std::vector<float> fixed, updates;
  bool shorten = false;
  float afterShortening = 0.0f;

 protected:
  void FixedUpdate() override {
    if (shorten) {
      // Cleared first, so only one step changes the length. The values pushed from that step on
      // are the new length.
      shorten = false;
      Time::SetFixedDeltaTime(0.01f);
      afterShortening = Time::deltaTime();
    }
    fixed.push_back(Time::deltaTime());
  }
  void Update() override { updates.push_back(Time::deltaTime()); }
};

TEST_F(Timing, DeltaTimeFollowsTheFrameItsStepsAndAStepLengthChangedInsideOne) {
  auto* r = Make("r")->AddComponent<DeltaReader>();
  // At double speed a frame covers 0.04 s of game time, so the scaled frame differs from the 0.02
  // s step and the two cannot be confused.
  Time::SetTimeScale(2.0f);
  Step(2);
  r->shorten = true;
  Step();
  ASSERT_FALSE(r->fixed.empty());
  EXPECT_FLOAT_EQ(r->fixed.front(), 0.02f);
  EXPECT_FLOAT_EQ(r->afterShortening, 0.01f) << "read right after the step length changed";
  EXPECT_FLOAT_EQ(r->fixed.back(), 0.01f);
  for (float d : r->updates) EXPECT_FLOAT_EQ(d, 2.0f * testing_support::kFrame) << "the scaled frame, after its steps";
  EXPECT_FLOAT_EQ(Time::deltaTime(), 2.0f * testing_support::kFrame) << "outside any hook: the last frame";
}

// Does not use the fixture, which brings an engine of its own; here the time before and after an
// engine's life is what counts.
TEST(TimingWithoutEngine, DeltaTimeIsZeroBeforeAndAfterAnEngineRuns) {
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  {
    Engine engine;
    engine.Frame(0.05f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  }
  EXPECT_EQ(Time::deltaTime(), 0.0f) << "a finished engine leaves no frame length behind";
}

TEST_F(Timing, MainThreadQueueRunsWorkPostedFromOtherThreadsAtTheNextFrame) {
  int ran = 0;
  auto queue = engine.mainThread();
  std::thread worker([queue, &ran] {
    for (int i = 0; i < 100; ++i) queue->Post([&ran] { ++ran; });
  });
  // Joining first means that all 100 posts are in the queue before the count is read. The work
  // itself runs during Step on this thread, so a plain int is enough.
  worker.join();
  EXPECT_EQ(ran, 0);
  Step();
  EXPECT_EQ(ran, 100);
}

TEST_F(Timing, StoppingARoutineReleasesWhatItsWaitHolds) {
  GameObject* go = Make("w");
  auto* w = go->AddComponent<Waiter>();
  auto share = std::make_shared<int>(1);
  w->StartRoutine(w->HoldsAShare(share));
  Step(2);
  EXPECT_GT(share.use_count(), 1);
  // Deactivation frees the routine's frame at once, without waiting for a frame to run, and only
  // the test's own share is left.
  go->SetActive(false);
  EXPECT_EQ(share.use_count(), 1);
}
