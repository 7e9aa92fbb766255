/*
 * Pins down the conventions that rotation, interpolation, transform, random and logging code rely
 * on. The maths tests compare rotated vectors rather than quaternion components where they can,
 * since different angles can describe the same rotation. Tests that need game objects create their
 * own Engine first, as they do not use the TestWorld fixture.
 */
#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "support/test_world.h"

using namespace platform;

namespace {
// Compares component by component; the default tolerance absorbs float rounding, and callers widen
// it for results that pass through angles.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(EngineMath, EulerAppliesZThenXThenY) {
  // Roll 90 about z first puts right on up; pitch 90 about x then turns up to forward;
  // yaw 90 about y last turns forward to right.
  Quaternion q = quat::Euler(90, 90, 90);
  // The roll has already been replaced by its effect, right becoming up, so the other side applies
  // only pitch and then yaw.
  ExpectNear(q * vec3::kRight, quat::Euler(0, 90, 0) * (quat::Euler(90, 0, 0) * vec3::kUp));
  ExpectNear(quat::Euler(0, 90, 0) * vec3::kForward, vec3::kRight);
  ExpectNear(quat::Euler(90, 0, 0) * vec3::kForward, vec3::kDown);
}

// Angles come back wrapped into the range from 0 to 360: -10 reads as 350 and 450 as 90.
TEST(EngineMath, EulerAnglesRoundTripIntoZeroTo360) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 450, 0}, {0, 90, 0}},
      {{45, 0, 180}, {45, 0, 180}},
  };
  for (const Case& c : cases) {
    ExpectNear(quat::EulerAngles(quat::Euler(c.in)), c.out, 1e-2f);
  }
  // Straight down: yaw and roll fold into one angle, the rotation is still the same.
  Quaternion down = quat::Euler(90, 30, 0);
  // The angles themselves may differ from 90, 30, 0 here, so the check is on where the rotation
  // takes a vector.
  ExpectNear(quat::Euler(quat::EulerAngles(down)) * vec3::kRight, down * vec3::kRight, 1e-3f);
}

TEST(EngineMath, ClampedHelpersFollowTheEngineRules) {
  EXPECT_FLOAT_EQ(mathf::Lerp(0, 10, 1.5f), 10.0f);
  EXPECT_FLOAT_EQ(mathf::Lerp(0, 10, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(9, 10, 3), 10.0f) << "never past the target";
  EXPECT_FLOAT_EQ(mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(mathf::Clamp(-3, 0, 4), 0);
  // The short way round: from 350 to 10 is +20 across zero, not -340.
  EXPECT_FLOAT_EQ(mathf::DeltaAngle(350, 10), 20.0f);
  EXPECT_FLOAT_EQ(mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(mathf::RoundToInt(2.5f), 2) << "half to even";
  EXPECT_EQ(mathf::RoundToInt(3.5f), 4);
  ExpectNear(MoveTowards(Vector3(0), Vector3(10, 0, 0), 4), {4, 0, 0});
  ExpectNear(Normalized(Vector3(1e-7f, 0, 0)), Vector3(0));  // tiny vectors normalise to zero
  // The factor of 2 is held at 1, so the turn stops at 90 degrees instead of going on to 180.
  Quaternion half = quat::Slerp(quat::kIdentity, quat::Euler(0, 90, 0), 2.0f);
  ExpectNear(half * vec3::kForward, vec3::kRight);
}

TEST(EngineMath, LookAtTurnsForwardToTheTargetKeepingUpRight) {
  Engine engine;
  GameObject* go = CreateGameObject("eye");
  go->transform().SetPosition({0, 0, 0});
  go->transform().LookAt(Vector3(10, 0, 10));
  ExpectNear(go->transform().forward(), Normalized(Vector3(1, 0, 1)));
  ExpectNear(go->transform().up(), vec3::kUp);
  // Equal x and z offsets put the target halfway between forward and right, a yaw of 45.
  EXPECT_NEAR(go->transform().eulerAngles().y, 45.0f, 1e-3f);
}

TEST(EngineMath, ChildWorldPoseFollowsParentAndSetParentKeepsWorldPose) {
  Engine engine;
  GameObject* parent = CreateGameObject("p");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* child = CreateGameObject("c", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // The local offset (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw of 90 to (2, 0, 0) and
  // moved by the parent's 10 to x = 12.
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), vec3::kRight);
  child->transform().SetParent(nullptr);
  ExpectNear(child->transform().position(), {12, 0, 0});
  // Once detached, the child has to carry the parent's scale of 2 itself to keep its size in the
  // world.
  ExpectNear(child->transform().localScale(), {2, 2, 2});
  // A zero-scaled parent (hidden guns) must not poison children with NaN.
  parent->transform().SetLocalScale({0, 0, 0});
  child->transform().SetParent(&parent->transform());
  child->transform().SetPosition({1, 2, 3});
  EXPECT_FALSE(std::isnan(child->transform().localPosition().x));
}

TEST(RandomService, RangeHasExclusiveIntegerAndInclusiveFloatMaximaAndRepeatsPerSeed) {
  RandomSource a(42), b(42);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = a.Range(0, 3);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);
    sawMin |= v == 0;
    EXPECT_EQ(v, b.Range(0, 3));
    float f = a.Range(1.0f, 2.0f);
    EXPECT_GE(f, 1.0f);
    EXPECT_LE(f, 2.0f);
    // The result is dropped on purpose: b must make the same draws as a, or the next integers
    // would no longer match.
    b.Range(1.0f, 2.0f);
  }
  EXPECT_TRUE(sawMin);
  // An empty or reversed range gives back its lower argument.
  EXPECT_EQ(a.Range(5, 5), 5);
  EXPECT_EQ(a.Range(5, 2), 5);
  RandomSource c(43);
  RandomSource d(42);
  EXPECT_NE(c.NextU32(), d.NextU32());
}

TEST(Logging, TheGlobalSwitchSilencesEveryLine) {
  log::Capture capture;
  log::Error("one");
  log::SetEnabled(false);
  log::Error("two");
  // The switch is global, so it has to be turned on again before the last line and for the tests
  // that follow.
  log::SetEnabled(true);
  log::Info("three");
  EXPECT_TRUE(capture.Contains(log::Level::kError, "one"));
  EXPECT_FALSE(capture.Contains("two"));
  EXPECT_TRUE(capture.Contains("three"));
}
