/*
 * Checks the order and conditions of component lifecycle calls, along with destruction, messages,
 * lookups and the per-frame passes. Small probe components either append to a shared log or count
 * their calls; a test then changes active flags, enabled flags or lifetimes, runs frames with Step
 * or RunFor, and compares the log or the counters. Because the log is global, its entries show the
 * order between components as well as within one. Several tests read it without running a frame,
 * which pins down that the calls arrive inside SetActive or SetParent itself.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

// Outlives the single test, so the fixture's SetUp must empty it before a test compares the whole
// log.
std::vector<std::string> gLog;

// Records every lifecycle call as "<label>.<call>".
class Recorder : public Component {
 public:
  explicit Recorder(std::string label, bool deactivateInAwake = false)
      : label_(std::move(label)), deactivateInAwake_(deactivateInAwake) {}
  int updates = 0;

 protected:
  void Awake() override {
    gLog.push_back(label_ + ".Awake");
    // Switches the object off while Awake is still running, that is, before the OnEnable that
    // would otherwise follow.
    if (deactivateInAwake_) gameObject()->SetActive(false);
  }
  void OnEnable() override { gLog.push_back(label_ + ".OnEnable"); }
  void Start() override { gLog.push_back(label_ + ".Start"); }
  void Update() override {
    ++updates;
    // Only the first Update is logged, so a test may run several frames and still compare the
    // whole log; the counter goes on counting all of them.
    if (updates == 1) gLog.push_back(label_ + ".Update");
  }
  void OnDisable() override { gLog.push_back(label_ + ".OnDisable"); }
  void OnDestroy() override { gLog.push_back(label_ + ".OnDestroy"); }

 private:
  std::string label_;
  bool deactivateInAwake_;
};

class Lifecycle : public TestWorld {
 protected:
  void SetUp() override { gLog.clear(); }
};

}  // namespace

TEST_F(Lifecycle, EachComponentGetsAwakeThenOnEnableBeforeTheNextAndAllStartsPrecedeUpdates) {
  {
    BuildScope scope;
    GameObject* a = Make("a");
    a->AddComponent<Recorder>("a1");
    a->AddComponent<Recorder>("a2");
    Make("b")->AddComponent<Recorder>("b1");
    EXPECT_TRUE(gLog.empty()) << "lifecycle calls are held back while building";
  }
  Step();
  // Three components with four calls each make twelve entries. Awake and OnEnable come as a pair
  // per component, in the order of adding and across objects, while Start and Update are whole
  // rounds of their own.
  std::vector<std::string> expected = {"a1.Awake", "a1.OnEnable", "a2.Awake",  "a2.OnEnable",
                                       "b1.Awake", "b1.OnEnable", "a1.Start",  "a2.Start",
                                       "b1.Start", "a1.Update",   "a2.Update", "b1.Update"};
  EXPECT_EQ(gLog, expected);
}

TEST_F(Lifecycle, AwakeRunsOnFirstActivationOnlyAndOnEnableOnEveryActivation) {
  GameObject* go = Make("go");
  go->SetActive(false);
  go->AddComponent<Recorder>("r");
  EXPECT_TRUE(gLog.empty()) << "no Awake while the object is inactive";
  // The first activation brings the Awake that was held back and OnEnable, the second one OnEnable
  // alone. No frame runs here, so no Start appears in the log.
  go->SetActive(true);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnEnable"}));
}

TEST_F(Lifecycle, ActiveInHierarchyFollowsEverySwitchedOffAncestor) {
  GameObject* parent = Make("parent");
  GameObject* child = Make("child", &parent->transform());
  GameObject* grandchild = Make("grandchild", &child->transform());
  auto* r = grandchild->AddComponent<Recorder>("g");
  // Only the parent's flag changes. The grandchild keeps its own activeSelf, while its place in
  // the hierarchy and its component both count as inactive.
  parent->SetActive(false);
  EXPECT_TRUE(grandchild->activeSelf());
  EXPECT_FALSE(grandchild->activeInHierarchy());
  EXPECT_FALSE(r->isActiveAndEnabled());
  // Switched off while already inactive through the parent, so turning the parent on again is not
  // enough: every flag on the way up has to be on.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(grandchild->activeInHierarchy()) << "the child's own flag is still off";
  child->SetActive(true);
  EXPECT_TRUE(grandchild->activeInHierarchy());
  // Re-parenting under an inactive object switches the subtree off too.
  GameObject* off = Make("off");
  off->SetActive(false);
  // Child and grandchild have their own flags on at this point, so it is the new parent alone that
  // disables them. The OnDisable arrives during SetParent, with no frame in between.
  child->transform().SetParent(&off->transform());
  EXPECT_FALSE(grandchild->activeInHierarchy());
  EXPECT_EQ(gLog.back(), "g.OnDisable");
}

TEST_F(Lifecycle, ObjectSwitchedOffInsideAwakeStaysUnstartedUntilSwitchedOn) {
  GameObject* go = Make("go");
  auto* r = go->AddComponent<Recorder>("r", /*deactivateInAwake=*/true);
  // Three frames pass with the object off, and neither OnEnable, Start nor Update may slip in
  // after the Awake that switched it off. Switching it on later continues from OnEnable and does
  // not repeat Awake.
  Step(3);
  EXPECT_EQ(gLog, (std::vector<std::string>{"r.Awake"}));
  EXPECT_EQ(r->updates, 0);
  go->SetActive(true);
  Step();
  EXPECT_EQ(gLog, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST_F(Lifecycle, DisabledComponentIsAwokenButNotStartedOrUpdated) {
  GameObject* go = Make("go");
  Recorder* r;
  {
    // The scope holds the lifecycle calls back until SetEnabled(false) has been applied. Without
    // it OnEnable could run before the component is disabled, and the log would hold more than
    // Awake.
    BuildScope scope;
    r = go->AddComponent<Recorder>("r");
    r->SetEnabled(false);
  }
  Step(2);
  EXPECT_EQ(gLog, (std::vector<std::string>{"r.Awake"}));
  r->SetEnabled(true);
  Step();
  EXPECT_EQ(gLog, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndRefsTurnFalse) {
  GameObject* parent = Make("parent");
  GameObject* child = Make("child", &parent->transform());
  auto* r = child->AddComponent<Recorder>("c");
  // The three refs cover the destroyed object itself, a component on its child and the child's
  // transform, so they show that destroying a parent takes everything below it along.
  Ref<GameObject> parentRef(parent);
  Ref<Recorder> recorderRef(r);
  Ref<Transform> childTransform(&child->transform());
  Step();
  Destroy(parent);
  EXPECT_TRUE(parentRef) << "still there until the frame ends";
  Step();
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_FALSE(childTransform);
  // OnDestroy is the last call the component gets, and the object count of zero shows that the
  // child went with its parent.
  EXPECT_EQ(gLog.back(), "c.OnDestroy");
  EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  GameObject* go = Make("go");
  auto* r = go->AddComponent<Recorder>("r");
  Ref<Recorder> ref(r);
  // Delayed destruction: after 0.08 s the component is still there, after 0.12 s the 0.1 s delay
  // has passed and it is gone. The object that carried it stays alive.
  Destroy(r, 0.1f);
  RunFor(0.08f);
  EXPECT_TRUE(ref);
  RunFor(0.04f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(go->IsAlive());
}

namespace {
class Receiver : public Component {
 public:
  Receiver() {
    // Handlers are registered in the constructor, so a receiver can answer messages as soon as it
    // has been added.
    OnMessage("fire", [this] { ++fired; });
    // The cast needs an argument that is exactly an int; any other type makes std::any_cast throw
    // std::bad_any_cast.
    OnMessageWithArgument("damage", [this](const std::any& a) { damage += std::any_cast<int>(a); });
  }
  int fired = 0;
  int damage = 0;
};
}  // namespace

TEST_F(Lifecycle, SendMessageReachesEveryDeclaringComponentAndNoReceiverIsFine) {
  GameObject* go = Make("go");
  auto* a = go->AddComponent<Receiver>();
  auto* b = go->AddComponent<Receiver>();
  go->AddComponent<Recorder>("plain");
  // Both receivers on the object must answer, not just the first. The Recorder declares no handler
  // and is passed over, and a name that nobody declared is not an error.
  go->SendMessage("fire");
  go->SendMessage("damage", 7);
  go->SendMessage("nobody-listens");
  EXPECT_EQ(a->fired, 1);
  EXPECT_EQ(b->fired, 1);
  EXPECT_EQ(a->damage, 7);
  EXPECT_EQ(b->damage, 7);
}

TEST_F(Lifecycle, FindSkipsInactiveObjectsAndTransformFindFollowsPaths) {
  GameObject* root = Make("Root");
  GameObject* panel = Make("Panel", &root->transform());
  Make("Button", &panel->transform());
  panel->SetActive(false);
  // The global search by name passes over the inactive Panel and gives null. The path search from
  // a transform goes through the same inactive Panel to reach its Button, and gives null only for
  // the name that does not exist.
  EXPECT_EQ(GameObject::Find("Panel"), nullptr);
  EXPECT_EQ(GameObject::Find("Root"), root);
  ASSERT_NE(root->transform().Find("Panel/Button"), nullptr);
  EXPECT_EQ(root->transform().Find("Panel/Missing"), nullptr);
}

namespace {

// Counts its interface passes and which hook ran last before each.
class GuiCounter : public Component {
 public:
  int guiCalls = 0;
  int lateUpdates = 0;
  // Starts at -1 so that "no pass yet" differs from a pass that ran before any LateUpdate, which
  // would store 0.
  int lateUpdatesAtLastGui = -1;
  void OnGui() override {
    ++guiCalls;
    // Keeps the count as this pass sees it. If the pass ran before LateUpdate, the third frame
    // would leave 2 here instead of 3.
    lateUpdatesAtLastGui = lateUpdates;
  }

 protected:
  void LateUpdate() override { ++lateUpdates; }
};

}  // namespace

TEST_F(Lifecycle, TheInterfacePassCallsOnGuiOnceAFrameAfterLateUpdateOnlyOnEnabledComponentsOfActiveObjects) {
  auto* shown = Make("shown")->AddComponent<GuiCounter>();
  auto* disabled = Make("disabled")->AddComponent<GuiCounter>();
  disabled->SetEnabled(false);
  GameObject* hidden = Make("hidden");
  auto* inactive = hidden->AddComponent<GuiCounter>();
  hidden->SetActive(false);
  Make("plain")->AddComponent<Recorder>("plain");

  Step(3);
  EXPECT_EQ(shown->guiCalls, 3);
  EXPECT_EQ(shown->lateUpdatesAtLastGui, 3) << "the pass comes after the frame's LateUpdate";
  EXPECT_EQ(disabled->guiCalls, 0);
  EXPECT_EQ(inactive->guiCalls, 0);

  // The roles are swapped: the component shown so far keeps its 3 calls, while the two that were
  // left out get one call in each of the next two frames.
  shown->SetEnabled(false);
  disabled->SetEnabled(true);
  hidden->SetActive(true);
  Step(2);
  EXPECT_EQ(shown->guiCalls, 3) << "a disabled component leaves the pass";
  EXPECT_EQ(disabled->guiCalls, 2);
  EXPECT_EQ(inactive->guiCalls, 2);
}

namespace {
// A small family of types, so that a lookup by Base can match components of two different classes.
class Base : public Component {};
class DerivedA : public Base {};
class DerivedB : public Base {};
}  // namespace

// GetComponent remembers its answers per object; every change of the list must show through.
TEST_F(Lifecycle, GetComponentFollowsAddsDeathsAndTheOrderOfTheList) {
  GameObject* go = Make("go");
  EXPECT_EQ(go->GetComponent<Base>(), nullptr);
  auto* b = go->AddComponent<DerivedB>();
  EXPECT_EQ(go->GetComponent<Base>(), b) << "a component added after a miss is found";
  EXPECT_EQ(go->GetComponent<DerivedA>(), nullptr);
  auto* a = go->AddComponent<DerivedA>();
  EXPECT_EQ(go->GetComponent<Base>(), b) << "the first of the list, not the newest";
  EXPECT_EQ(go->GetComponent<DerivedA>(), a);
  // b stands first in the list, so its death must change the answer for Base to a and the answer
  // for DerivedB to null.
  Destroy(b);
  Step();  // dead and compacted away: the next one of the type answers
  EXPECT_EQ(go->GetComponent<Base>(), a);
  EXPECT_EQ(go->GetComponent<DerivedB>(), nullptr);
  Destroy(a);
  Step();
  EXPECT_EQ(go->GetComponent<Base>(), nullptr);
  // More types asked for than the object remembers at once still answer right.
  auto* r = go->AddComponent<Recorder>("r");
  // Each round asks the same mix of hits and misses, so the later rounds repeat questions whose
  // remembered answers may have been replaced by the ones in between.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(go->GetComponent<Recorder>(), r);
    EXPECT_EQ(go->GetComponent<Base>(), nullptr);
    EXPECT_EQ(go->GetComponent<Receiver>(), nullptr);
    EXPECT_EQ(go->GetComponent<GuiCounter>(), nullptr);
    EXPECT_EQ(go->GetComponent<DerivedA>(), nullptr);
    EXPECT_EQ(go->GetComponent<DerivedB>(), nullptr);
    EXPECT_NE(go->GetComponent<Component>(), nullptr);
    EXPECT_EQ(static_cast<const GameObject*>(go)->GetComponent<const Recorder>(), r);
  }
}

TEST_F(Lifecycle, GetComponentsListsEveryLiveOneOfTheTypeInOrder) {
  GameObject* go = Make("go");
  EXPECT_TRUE(go->GetComponents<Base>().empty());
  go->AddComponent<Recorder>("r");
  auto* a = go->AddComponent<DerivedA>();
  go->AddComponent<Recorder>("s");
  auto* b = go->AddComponent<DerivedB>();
  auto* c = go->AddComponent<DerivedA>();
  // The Recorders stand between the matches, so the result has to skip them and still keep the
  // order of adding.
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a, b, c}));
  EXPECT_EQ(go->GetComponents<DerivedA>(), (std::vector<DerivedA*>{a, c}));
  Destroy(a);
  Step();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{b, c}));
  EXPECT_EQ(go->GetComponents<DerivedA>(), (std::vector<DerivedA*>{c}));
  EXPECT_EQ(go->GetComponents<Recorder>().size(), 2u);
}

namespace {

// Runs a given action in its Update, before the components created after it are updated.
class EarlyHand : public Component {
 public:
  std::function<void()> action;

 protected:
  void Update() override {
    // The action is taken out before it is called, so it runs in one frame only and later Updates
    // find nothing to do.
    if (action) std::exchange(action, nullptr)();
  }
};

// Counts the passes of every per-frame hook.
class PhaseCounter : public Component {
 public:
  int fixedUpdates = 0, updates = 0, lateUpdates = 0, guis = 0;
  void OnGui() override { ++guis; }

 protected:
  void FixedUpdate() override { ++fixedUpdates; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
};

}  // namespace

TEST_F(Lifecycle, ACallThatSwitchesALaterComponentIsHeededInTheSamePass) {
  // Created before the counter, so its Update runs first and its action takes effect before the
  // counter's turn in the same frame.
  auto* hand = Make("hand")->AddComponent<EarlyHand>();
  GameObject* go = Make("counted");
  auto* counter = go->AddComponent<PhaseCounter>();
  Step();
  ASSERT_EQ(counter->updates, 1);

  struct Case {
    const char* what;
    std::function<void()> action;
    int fixedUpdates, updates;  // counts after the frame; its fixed step comes before Update
  };
  // The rows build on one another and start from one call of each hook. In the first, the fixed
  // step has already run (2) when the hand disables the counter, so its updates stay at 1. In the
  // second, the counter is still disabled during the fixed step (2) but is enabled in time for
  // Update (2).
  const std::vector<Case> cases = {
      {"disabled by an earlier Update", [&] { counter->SetEnabled(false); }, 2, 1},
      {"enabled again by an earlier Update", [&] { counter->SetEnabled(true); }, 2, 2},
      {"disabled and enabled again before its turn",
       [&] {
         counter->SetEnabled(false);
         counter->SetEnabled(true);
       },
       3, 3},
      {"its object switched off by an earlier Update", [&] { go->SetActive(false); }, 4, 3},
      {"its object switched on by an earlier Update", [&] { go->SetActive(true); }, 4, 4},
  };
  for (const Case& c : cases) {
    hand->action = c.action;
    Step();
    EXPECT_EQ(counter->fixedUpdates, c.fixedUpdates) << c.what;
    EXPECT_EQ(counter->updates, c.updates) << c.what;
    // LateUpdate and OnGui come after the switch as well, so their counts have to match the count
    // of updates.
    EXPECT_EQ(counter->lateUpdates, c.updates) << c.what;
    EXPECT_EQ(counter->guis, c.updates) << c.what;
  }
}

namespace {

// Writes its label to the shared log on each Update.
class UpdateLogger : public Component {
 public:
  explicit UpdateLogger(std::string label) : label_(std::move(label)) {}

 protected:
  void Update() override { gLog.push_back(label_); }

 private:
  std::string label_;
};

}  // namespace

TEST_F(Lifecycle, UpdatesKeepCreationOrderAndFollowSwitchesAfterManyComponentsDie) {
  std::vector<UpdateLogger*> loggers;
  for (int i = 0; i < 12; ++i) {
    loggers.push_back(Make("o" + std::to_string(i))->AddComponent<UpdateLogger>(std::to_string(i)));
  }
  Step();
  // Each logger has an object of its own, so destroying the even ones removes six of the twelve
  // and leaves gaps all through the update order.
  for (int i = 0; i < 12; i += 2) Destroy(loggers[static_cast<size_t>(i)]->gameObject());
  Step();  // the dead leave at the end of this frame
  auto frame = [&] {
    gLog.clear();
    Step();
    return gLog;
  };
  using Log = std::vector<std::string>;
  EXPECT_EQ(frame(), (Log{"1", "3", "5", "7", "9", "11"}));

  // Position and label are the same number here, so 7 drops out through its component and 3
  // through its object. The newcomer is updated last.
  loggers[7]->SetEnabled(false);
  loggers[3]->gameObject()->SetActive(false);
  auto* late = Make("late")->AddComponent<UpdateLogger>("late");
  EXPECT_EQ(frame(), (Log{"1", "5", "9", "11", "late"}));

  // Components that are switched on again return to their old places by creation order instead of
  // joining the end.
  loggers[7]->SetEnabled(true);
  loggers[3]->gameObject()->SetActive(true);
  late->SetEnabled(false);
  EXPECT_EQ(frame(), (Log{"1", "3", "5", "7", "9", "11"}));
}

TEST_F(Lifecycle, GetComponentsFollowsAddsAndDeathsAfterListingALoneMatch) {
  GameObject* go = Make("go");
  go->AddComponent<Recorder>("r");
  auto* a = go->AddComponent<DerivedA>();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a}));
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a})) << "asked again, unchanged";

  // Goes from one match to two and back to one, so a remembered single answer must neither hide b
  // nor outlive it.
  auto* b = go->AddComponent<DerivedB>();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a, b}));
  Destroy(b);
  Step();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a}));
  auto* c = go->AddComponent<DerivedA>();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{a, c}));
  // Again one match is left, but a different one: the answer has to be c and not the a that was
  // listed first.
  Destroy(a);
  Step();
  EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{c}));
}
