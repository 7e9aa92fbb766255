/*
 * Compares the world poses and versions that transforms report with poses worked out from scratch.
 * Two helpers compose the local values of a whole parent chain, and the tests change one link at a
 * time and ask again, so a kept value that was not dropped shows up as a difference. Versions are
 * compared for being different, never for a particular number or direction. Some values are read
 * before a change and some are not, since a transform may hold a kept value in one case and none
 * in the other.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace {

using namespace platform;

// The world pose worked out afresh from the local values of the whole chain, in the order the
// chain composes them.
Vector3 FreshPosition(const Transform& t) {
  // Climbs from the transform to the root, and at each parent scales, then turns, then shifts the
  // point. With mid at (0, 1, 0) and root at (5, 0, 0), neither turned nor scaled, a leaf at (0,
  // 0, 2) becomes (0, 1, 2) and then (5, 1, 2).
  Vector3 p = t.localPosition();
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    p = a->localPosition() + a->localRotation() * (a->localScale() * p);
  }
  return p;
}
Quaternion FreshRotation(const Transform& t) {
  std::vector<const Transform*> chain;
  for (const Transform* a = &t; a; a = a->parent()) chain.push_back(a);
  Quaternion q = chain.back()->localRotation();
  // The chain was gathered from the leaf upwards, so it is walked backwards to multiply from the
  // root down. Floating-point products depend on their grouping, and the tests compare the result
  // exactly, so this order matters.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) q = q * (*it)->localRotation();
  return q;
}

struct ChainChange {
  std::string name;
  std::function<void(Transform& root, Transform& mid, Transform& leaf, Transform& other)> apply;
  bool movesOther;  // whether the other branch lies under what changed
};

class TransformChain : public testing_support::TestWorld {};

TEST_F(TransformChain, KeptWorldPoseFollowsEveryChangeUpTheChain) {
  Transform& root = Make("Root")->transform();
  Transform& mid = Make("Mid", &root)->transform();
  Transform& leaf = Make("Leaf", &mid)->transform();
  Transform& other = Make("Other", &root)->transform();
  root.SetLocalPosition({1.3f, -2.7f, 0.9f});
  root.SetLocalRotation(quat::Euler(17.0f, 33.0f, -41.0f));
  mid.SetLocalPosition({0.1f, 2.2f, -3.3f});
  mid.SetLocalRotation(quat::Euler(-5.0f, 71.0f, 12.0f));
  leaf.SetLocalPosition({4.4f, 0.3f, 0.7f});
  leaf.SetLocalRotation(quat::Euler(9.0f, -23.0f, 3.0f));
  other.SetLocalPosition({-1.0f, 0.5f, 2.0f});

  // The changes pile up on one tree and need this order. Moving the other branch affects the leaf
  // only because the row before has put the leaf under it. Each row changes the leaf or something
  // above it, so the leaf's version is expected to move in all of them.
  const std::vector<ChainChange> changes = {
      {"root moved", [](Transform& r, Transform&, Transform&, Transform&) { r.SetPosition({5, 1, -2}); }, true},
      {"root turned", [](Transform& r, Transform&, Transform&, Transform&) { r.Rotate({0, 19, 0}); }, true},
      {"root scaled", [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalScale({2, 0.5f, 3}); }, true},
      {"mid turned", [](Transform&, Transform& m, Transform&, Transform&) { m.Rotate({8, 0, -3}); }, false},
      {"mid moved", [](Transform&, Transform& m, Transform&, Transform&) { m.SetLocalPosition({0, 1, 2}); }, false},
      {"leaf moved under the other branch",
       [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o); }, false},
      {"the other branch moved", [](Transform&, Transform&, Transform&, Transform& o) { o.SetLocalPosition({3, 3, 3}); }, true},
      {"leaf put under mid without keeping its pose",
       [](Transform&, Transform& m, Transform& l, Transform&) { l.SetParent(&m, false); }, false},
      {"leaf detached", [](Transform&, Transform&, Transform& l, Transform&) { l.SetParent(nullptr); }, false},
  };
  for (const ChainChange& change : changes) {
    SCOPED_TRACE(change.name);
    // Some world values are read before the change (each transform may keep them), some not.
    (void)leaf.position();
    (void)other.rotation();
    // Both versions are taken before the change, as numbers to compare with and not as references
    // that would follow it.
    const uint64_t leafBefore = leaf.worldVersion();
    const uint64_t otherBefore = other.worldVersion();
    change.apply(root, mid, leaf, other);
    EXPECT_NE(leaf.worldVersion(), leafBefore);
    EXPECT_EQ(other.worldVersion() != otherBefore, change.movesOther);
    for (const Transform* t : {&leaf, &other, &mid}) {
      SCOPED_TRACE(t->name());
      const Vector3 p = t->position();
      const Quaternion q = t->rotation();
      const Vector3 fp = FreshPosition(*t);
      const Quaternion fq = FreshRotation(*t);
      // Exact comparison, without tolerance: a kept pose must match the fresh one in each
      // component, so rounding from another order of composing would fail.
      EXPECT_TRUE(p.x == fp.x && p.y == fp.y && p.z == fp.z);
      // Compared by component, so a quaternion with all signs flipped would fail although it
      // stands for the same rotation.
      EXPECT_TRUE(q.w == fq.w && q.x == fq.x && q.y == fq.y && q.z == fq.z);
    }
  }
}

TEST_F(TransformChain, SettingTheSameValueAgainKeepsTheWorldPoseAndANewOneDropsIt) {
  Transform& root = Make("Root")->transform();
  Transform& leaf = Make("Leaf", &root)->transform();
  root.SetLocalRotation(quat::Euler(0, 90, 0));
  leaf.SetLocalPosition({0, 0, 2});
  const uint64_t before = leaf.worldVersion();
  const Vector3 kept = leaf.position();
  // Sets the value that is already there: the version moves on, while the leaf's position stays
  // what it was.
  root.SetLocalPosition(root.localPosition());
  EXPECT_NE(leaf.worldVersion(), before);  // still counts as set for those who watch versions
  EXPECT_TRUE(leaf.position() == kept);
  // A new value (with a -0 that compares equal to the old 0) is worked out again.
  root.SetLocalPosition({-0.0f, 1.0f, 0.0f});
  const Vector3 p = leaf.position();
  const Vector3 fp = FreshPosition(leaf);
  EXPECT_TRUE(p.x == fp.x && p.y == fp.y && p.z == fp.z);
  // The root's turn about the vertical axis leaves heights alone and the leaf's own height is 0,
  // so the root's new height of 1 comes through unchanged.
  EXPECT_FLOAT_EQ(p.y, 1.0f);
}

TEST_F(TransformChain, AWorldValueReadAloneFollowsAChangeTwoLevelsUp) {
  // Only the leaf's position (or only its version) was asked for: nothing above holds a value.
  for (const bool version : {false, true}) {
    SCOPED_TRACE(version ? "version" : "position");
    Transform& root = Make("Root")->transform();
    Transform& mid = Make("Mid", &root)->transform();
    Transform& leaf = Make("Leaf", &mid)->transform();
    mid.SetLocalPosition({0, 1, 0});
    leaf.SetLocalPosition({0, 0, 2});
    const Vector3 before = leaf.position();
    // The position round leaves the version unread, so the change to the root has to reach the
    // leaf without anyone having asked for it.
    const uint64_t seen = version ? leaf.worldVersion() : 0;
    root.SetLocalPosition({5, 0, 0});
    if (version) {
      EXPECT_NE(leaf.worldVersion(), seen);
    }
    // Nothing in the chain is turned or scaled, so moving the root by 5 shifts the leaf by the
    // same 5.
    EXPECT_FLOAT_EQ(leaf.position().x, before.x + 5.0f);
  }
}

TEST_F(TransformChain, WorldVersionsNeverRepeatAcrossTransforms) {
  Transform& a = Make("A")->transform();
  Transform& b = Make("B", &a)->transform();
  EXPECT_NE(a.worldVersion(), b.worldVersion());
  const uint64_t seen = b.worldVersion();
  // Moving the parent gives the child a new version as well, and the two must still differ from
  // each other afterwards.
  a.SetLocalPosition({1, 0, 0});
  EXPECT_NE(b.worldVersion(), seen);
  EXPECT_NE(a.worldVersion(), b.worldVersion());
}

}  // namespace
