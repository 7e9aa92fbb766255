/*
 * Pins down when a root's shapeVersion() changes: components or children that come, go or are
 * reordered below it move the number, while poses and active flags leave it alone. The fixture
 * builds two separate hierarchies, and a table of changes is applied to them in turn. Both roots
 * are compared before and after each change, so a change that shows up in the wrong hierarchy
 * fails as well.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

class Tag : public Component {};

class ShapeVersion : public TestWorld {
 protected:
  void SetUp() override {
    root = Make("Root");
    a = Make("A", &root->transform());
    b = Make("B", &root->transform());
    leaf = Make("Leaf", &a->transform());
    other = Make("Other");
    Step();
  }
  GameObject* root = nullptr;
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  GameObject* leaf = nullptr;
  GameObject* other = nullptr;
};

}  // namespace

TEST_F(ShapeVersion, MovesOnTheRootForEveryChangeOfShapeBelowItAndNotForPoses) {
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool moves;  // the root's version
    bool otherMoves;
  };
  // The rows share one world and depend on their order: the Tag added by the first is destroyed by
  // the second, and leaf goes to Other, comes back under B and is then destroyed, after which no
  // row touches it.
  const std::vector<Case> cases{
      {"a component added deep down", [&] { leaf->AddComponent<Tag>(); }, true, false},
      {"a component destroyed", [&] { Destroy(leaf->GetComponent<Tag>()); Step(); }, true, false},
      {"a child moved to the front", [&] { b->transform().SetAsFirstSibling(); }, true, false},
      {"a child moved to the back", [&] { b->transform().SetAsLastSibling(); }, true, false},
      {"a new child", [&] { Make("New", &b->transform()); }, true, false},
      {"a child moved to another hierarchy", [&] { leaf->transform().SetParent(&other->transform()); },
       true, true},
      {"a child come back", [&] { leaf->transform().SetParent(&b->transform()); }, true, true},
      {"a child destroyed", [&] { Destroy(leaf); Step(); }, true, false},
      {"a pose changed", [&] { a->transform().SetPosition({1, 2, 3}); }, false, false},
      {"an object switched off", [&] { a->SetActive(false); }, false, false},
  };
  for (const Case& c : cases) {
    const uint64_t before = root->shapeVersion(), otherBefore = other->shapeVersion();
    c.apply();
    EXPECT_EQ(root->shapeVersion() != before, c.moves) << c.change;
    EXPECT_EQ(other->shapeVersion() != otherBefore, c.otherMoves) << c.change;
  }
  const uint64_t before = root->shapeVersion();
  root->transform().SetParent(&other->transform());
  EXPECT_NE(root->shapeVersion(), before) << "a root that gets a parent heads nothing any more";
}
