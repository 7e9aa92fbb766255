/*
 * Checks that GameObject::Find gives the earliest created object among those active in the
 * hierarchy that bear the exact name, while objects are hidden, renamed, destroyed and made. The
 * first tests go through single changes by hand. The last one makes random changes and after each
 * of them compares Find with a plain walk over all objects.
 */
#include <random>
#include <string>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

class FindByName : public TestWorld {
 protected:
  // The answer Find must give: the first live object, in creation order, active in the
  // hierarchy and bearing the name.
  static GameObject* FirstActiveNamed(const std::string& name) {
    // Kept as plain as can be, for it serves as the measure: it holds no state that a rename or a
    // destruction could leave out of date.
    for (GameObject* o : Engine::Current().AllObjects()) {
      if (o->activeInHierarchy() && o->name() == name) return o;
    }
    return nullptr;
  }
};

TEST_F(FindByName, TheEarliestActiveObjectWinsAmongThoseSharingTheName) {
  GameObject* first = Make("Crate");
  GameObject* parent = Make("Stack");
  GameObject* second = Make("Crate", &parent->transform());
  GameObject* third = Make("Crate");
  EXPECT_EQ(GameObject::Find("Crate"), first);

  first->SetActive(false);
  EXPECT_EQ(GameObject::Find("Crate"), second);
  parent->SetActive(false);  // hides its child too
  EXPECT_EQ(GameObject::Find("Crate"), third);
  third->SetActive(false);
  EXPECT_EQ(GameObject::Find("Crate"), nullptr);

  parent->SetActive(true);
  EXPECT_EQ(GameObject::Find("Crate"), second);
  first->SetActive(true);
  EXPECT_EQ(GameObject::Find("Crate"), first);
  // Find compares whole names: a leading part does not match.
  EXPECT_EQ(GameObject::Find("Crat"), nullptr);
  EXPECT_EQ(GameObject::Find(""), nullptr);
}

TEST_F(FindByName, ARenamedObjectIsFoundByItsNewNameAndKeepsItsRankByCreation) {
  GameObject* first = Make("Guard");
  GameObject* second = Make("Guard");
  first->SetName("Sentry");
  EXPECT_EQ(GameObject::Find("Sentry"), first);
  EXPECT_EQ(GameObject::Find("Guard"), second);

  // Back under its old name it stands before the later object again, as it was created first.
  first->SetName("Guard");
  EXPECT_EQ(GameObject::Find("Guard"), first);
  EXPECT_EQ(GameObject::Find("Sentry"), nullptr);

  // A later object renamed to an earlier one's name stays behind it.
  GameObject* third = Make("Scout");
  third->SetName("Guard");
  EXPECT_EQ(GameObject::Find("Scout"), nullptr);
  EXPECT_EQ(GameObject::Find("Guard"), first);
  first->SetActive(false);
  second->SetActive(false);
  EXPECT_EQ(GameObject::Find("Guard"), third);
}

TEST_F(FindByName, ADestroyedObjectIsFoundUntilTheFrameEndsAndNeverAfter) {
  GameObject* first = Make("Target");
  GameObject* second = Make("Target");
  Destroy(first);
  EXPECT_EQ(GameObject::Find("Target"), first) << "destruction waits for the frame's end";
  Step();
  EXPECT_EQ(GameObject::Find("Target"), second);

  Destroy(second);
  Step();
  EXPECT_EQ(GameObject::Find("Target"), nullptr);
  GameObject* again = Make("Target");
  EXPECT_EQ(GameObject::Find("Target"), again);

  // An object renamed after its destruction was asked for, but before the frame ended.
  Destroy(again);
  // The rename comes while the object is waiting to be destroyed, so its removal has to work under
  // the new name as well as the old.
  again->SetName("Ghost");
  Step();
  EXPECT_EQ(GameObject::Find("Ghost"), nullptr);
  EXPECT_EQ(GameObject::Find("Target"), nullptr);
}

TEST_F(FindByName, ObjectsMadeAndRenamedDuringAFrameAreFoundAtOnce) {
  struct Spawner : Component {
    GameObject* made = nullptr;
    GameObject* foundAfterMaking = nullptr;
    GameObject* foundAfterRenaming = nullptr;
    void Update() override {
      // Spawns in the first Update alone; later ones would overwrite what the checks read.
      if (made) return;
      made = CreateGameObject("Flare");
      foundAfterMaking = GameObject::Find("Flare");
      made->SetName("Smoke");
      foundAfterRenaming = GameObject::Find("Smoke");
    }
  };
  auto* spawner = Make("Spawner")->AddComponent<Spawner>();
  Step();
  ASSERT_NE(spawner->made, nullptr);
  EXPECT_EQ(spawner->foundAfterMaking, spawner->made);
  EXPECT_EQ(spawner->foundAfterRenaming, spawner->made);
  EXPECT_EQ(GameObject::Find("Flare"), nullptr);
}

TEST_F(FindByName, AgreesWithAWalkOverAllObjectsThroughMixedChanges) {
  const std::vector<std::string> names{"A", "B", "C", "D"};
  std::vector<Ref<GameObject>> made;
  // A fixed seed repeats the same changes in every run, so a failure named by its round can be
  // reached again.
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    // Null while nothing is made yet, and also when the object picked has been destroyed, as the
    // list keeps its Ref; the cases that use it test for that.
    GameObject* some = nullptr;
    if (!made.empty()) some = made[pick(made.size())].get();
    // Two of the six draws make an object and one destroys, so the numbers tend to grow, and with
    // four names for all of them many objects share one.
    switch (pick(6)) {
      case 0:
      case 1: {
        Transform* parent = (some && pick(2) == 0) ? &some->transform() : nullptr;
        made.emplace_back(Make(names[pick(names.size())], parent));
        break;
      }
      case 2:
        if (some) some->SetName(names[pick(names.size())]);
        break;
      case 3:
        if (some) some->SetActive(!some->activeSelf());
        break;
      case 4:
        // The object stays findable until a later draw runs a step, so the rounds between cover
        // objects waiting for destruction.
        if (some) Destroy(some);
        break;
      default:
        Step();
        break;
    }
    for (const std::string& name : names) {
      ASSERT_EQ(GameObject::Find(name), FirstActiveNamed(name))
          << "name " << name << " after round " << round;
    }
  }
}

}  // namespace
