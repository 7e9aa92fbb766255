/*
 * Runs rigid bodies through the physics world and compares their motion with values worked out by
 * hand: damping, force modes, frozen axes, kinematic pushing, and colliders carried by a moving
 * body. Tests build objects, call Step to bring them into the world and advance it, then read
 * transforms, velocities or query results. Where a transform was changed by code, or a body has
 * just moved, Physics::SyncTransforms comes before an overlap query. The expected numbers rest on
 * a step of 0.02 s and gravity of 9.81.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Drag 0 has its own branch in the test, because the terminal speed formula would divide by 1 - k
// = 0.
struct FallCase {
  float drag;
};

class RigidbodyFall : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(RigidbodyFall, FallingBodyReachesTheTerminalSpeedOfTheDampingRule) {
  const float drag = GetParam().drag;
  // High up and with no floor, so nothing stops the fall during the 16 s the longest case runs.
  GameObject* ball = Ball("Ball", {0, 5000, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetDrag(drag);
  const float dt = 0.02f;
  const float g = 9.81f;
  Step(400);  // 8 s
  const float speed = -rb->velocity().y;
  if (drag == 0) {
    // v after n steps is exactly n·g·dt.
    EXPECT_NEAR(speed, 400 * g * dt, 0.05f);
  } else {
    // v = (v + g·dt)(1 − drag·dt) has the fixed point T = g·dt·k/(1 − k), k = 1 − drag·dt,
    // and after n steps from rest v_n = T(1 − k^n).
    const float k = 1 - drag * dt;
    // For drag 1, k = 0.98 and the terminal speed is 0.1962 · 0.98 / 0.02, about 9.61 m/s.
    const float terminal = g * dt * k / (1 - k);
    EXPECT_NEAR(speed, terminal * (1 - std::pow(k, 400.0f)), 1e-3f * terminal);
    // The weakest damping needs the extra time: with drag 0.5, k^400 is about 0.018, so the body
    // is still 1.8 % short of its terminal speed, beyond the tolerance below. After 800 steps the
    // gap is about 0.03 %.
    Step(400);
    EXPECT_NEAR(-rb->velocity().y, terminal, 2e-3f * terminal);
  }
  EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
  EXPECT_LT(ball->transform().position().y, 5000);
}

INSTANTIATE_TEST_SUITE_P(Drags, RigidbodyFall,
                         ::testing::Values(FallCase{0.0f}, FallCase{0.5f}, FallCase{1.0f},
                                           FallCase{1.5f}));

TEST_F(PhysicsTest, BodyWithoutAColliderStillFallsByTheSameRule) {
  GameObject* go = Make("Bare");
  auto* rb = go->AddComponent<Rigidbody>();
  Step(10);
  // Ten steps of 0.02 s make 0.2 s of free fall, about -1.96 m/s.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.2f, 1e-3f);
  EXPECT_LT(go->transform().position().y, 0);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndForces) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  // Had this impulse counted, a body of mass 1 would have moved about 40 m along x by the end of
  // the 20 steps.
  rb->AddForce({100, 0, 0}, ForceMode::kImpulse);
  Step(20);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 10);
  EXPECT_FLOAT_EQ(ball->transform().position().x, 0);
  // Switching back to dynamic starts the fall.
  rb->SetIsKinematic(false);
  // The pose was held by the kinematic flag alone, so a few steps are enough for gravity to show.
  Step(5);
  EXPECT_LT(ball->transform().position().y, 10);
}

// Force and acceleration act over one step and so carry a factor dt; impulse and velocity change
// act at once. Mass divides force and impulse but not the other two, which gives 0.1, 0.2, 5 and
// 10 m/s.
struct ForceCase {
  ForceMode mode;
  float expectedDv;  // for F = 10 along x, m = 2, dt = 0.02
};

class RigidbodyForce : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(RigidbodyForce, EachForceModeChangesVelocityByItsFormula) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetMass(2);
  // Gravity would add about -0.2 m/s to y in each step and hide whether the force stayed on its
  // axis.
  rb->SetUseGravity(false);
  // Brings the body into the world with its new mass first, so the next step measures the force
  // alone.
  Step();
  rb->AddForce({10, 0, 0}, GetParam().mode);
  Step();
  EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv, 1e-4f);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Modes, RigidbodyForce,
                         ::testing::Values(ForceCase{ForceMode::kForce, 10 * 0.02f / 2},
                                           ForceCase{ForceMode::kAcceleration, 10 * 0.02f},
                                           ForceCase{ForceMode::kImpulse, 10.0f / 2},
                                           ForceCase{ForceMode::kVelocityChange, 10.0f}));

TEST_F(PhysicsTest, RelativeForceAndTorqueUseTheBodysAxes) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f);
  ball->transform().SetRotation(quat::Euler(0, 90, 0));  // local +z is world +x
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Without this, damping could take a little off the spin before it is compared with exactly 2.
  rb->SetAngularDrag(0);
  rb->AddRelativeForce({0, 0, 3}, ForceMode::kVelocityChange);
  rb->AddRelativeTorque({0, 0, 2}, ForceMode::kVelocityChange);
  Step();
  EXPECT_NEAR(rb->velocity().x, 3, 1e-3f);
  EXPECT_NEAR(rb->velocity().z, 0, 1e-3f);
  // The torque about local z turns up about world x, by the same 90 degree yaw that turns the
  // force.
  EXPECT_NEAR(rb->angularVelocity().x, 2, 1e-3f);
}

TEST_F(PhysicsTest, FrozenRotationStaysFrozenUnderTorqueAndImpact) {
  Floor();
  GameObject* box = Box("Crate", {0, 3, 0}, {1, 1, 1});
  box->transform().SetRotation(quat::Euler(0, 30, 0));
  auto* rb = box->AddComponent<Rigidbody>();
  // Rotation about y stays free. The crate also starts with a 30 degree yaw, so the frozen world
  // axes do not line up with its own.
  rb->SetConstraints(RigidbodyConstraints::kFreezeRotationX | RigidbodyConstraints::kFreezeRotationZ);
  rb->AddTorque({50, 0, 50}, ForceMode::kVelocityChange);
  rb->AddForce({3, 0, 0}, ForceMode::kVelocityChange);
  // Two seconds: the crate drops 2.5 m in about 0.7 s, then slides and settles, so the freeze is
  // tested in the air and in contact.
  Step(100);
  const Vector3 up = box->transform().up();
  EXPECT_NEAR(up.y, 1.0f, 1e-4f);  // never tipped
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.06f);  // resting on the floor
}

TEST_F(PhysicsTest, FrozenPositionAxisDoesNotMove) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetConstraints(RigidbodyConstraints::kFreezePositionY);
  // The y part has to be dropped and gravity must not act either, while x goes on at 1 m/s for 0.2
  // s.
  rb->SetVelocity({1, 5, 0});
  Step(10);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 10);
  EXPECT_NEAR(ball->transform().position().x, 0.2f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyLandsOnTheFloorAndWritesItsPoseBack) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 2, 0}, 0.5f);
  // Three seconds, where the fall of 1.5 m takes about 0.55 s; the rest is time to settle.
  Step(150);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, 0, 0.05f);
}

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsTheBody) {
  GameObject* ball = Ball("Ball", {0, 2, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // The body has to be in the world at x = 0 first; otherwise the new position would just be its
  // starting pose and no teleport would be tested.
  Step();
  ball->transform().SetPosition({50, 2, 0});
  Step();
  EXPECT_NEAR(rb->position().x, 50, 1e-4f);
  // The opposite direction: here the body is given the target and the transform must follow within
  // one step.
  rb->MovePosition({60, 2, 0});
  Step();
  EXPECT_NEAR(ball->transform().position().x, 60, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesADynamicBody) {
  Floor();
  GameObject* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  auto* prb = pusher->AddComponent<Rigidbody>();
  prb->SetIsKinematic(true);
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate->AddComponent<Rigidbody>();
  Step(5);
  for (int i = 0; i < 50; ++i) {
    // Each target starts from the pose the last step wrote back, so a step that failed to move the
    // pusher would leave the final x short of 0.5.
    prb->MovePosition(pusher->transform().position() + Vector3(0.05f, 0, 0));
    Step();
  }
  EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-3f);
  // The pusher's front face ends at x = 1, so a crate pushed without overlap has its centre near
  // 1.5. The looser bound leaves room for contact softness but still rules out passing through.
  EXPECT_GT(crate->transform().position().x, 1.2f);
}

TEST_F(PhysicsTest, ChildCollidersBelongToTheNearestBodyAndMoveWithIt) {
  // The root has a body but no collider; its shape comes entirely from the head.
  GameObject* root = Make("Bot");
  root->transform().SetPosition({0, 10, 0});
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  GameObject* head = Make("Head", &root->transform());
  head->transform().SetLocalPosition({0, 1, 0});
  auto* headBox = head->AddComponent<SphereCollider>();
  headBox->SetRadius(0.2f);
  Step();
  EXPECT_EQ(headBox->attachedRigidbody(), rb);
  rb->SetVelocity({0, 0, 5});
  Step(10);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 11, -10}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.get(), headBox);
  EXPECT_EQ(hit.rigidbody.get(), rb);
  // The hit reports the body's object as its transform, while the collider stays the head's own.
  EXPECT_EQ(hit.transform(), &root->transform());
  // Ten steps at 5 m/s bring the head to z = 1, and the ray meets its sphere 0.2 m before that.
  EXPECT_NEAR(hit.point.z, 1.0f - 0.2f, 0.02f);
}

// What a moving body carries besides its own solid colliders: each must be where its object is
// once transforms are synced after a step, for queries and the next step alike.
struct Carried {
  std::string name;
  // Adds the carried sphere to the body's object `root`; returns it.
  std::function<SphereCollider*(PhysicsTest&, GameObject& root)> add;
};

class CarriedByAMovingBody : public PhysicsTest, public ::testing::WithParamInterface<Carried> {};

TEST_P(CarriedByAMovingBody, ColliderFollowsItEveryStep) {
  GameObject* root = Make("Carrier");
  root->transform().SetPosition({0, 10, 0});
  // Gives the body a solid collider of its own. The carried spheres are 2 m to the side, clear of
  // its 0.3 m radius.
  root->AddComponent<SphereCollider>()->SetRadius(0.3f);
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  SphereCollider* carried = GetParam().add(*this, *root);
  Step();
  rb->SetVelocity({0, 0, 50});  // a metre a step
  for (int i = 0; i < 10; ++i) {
    Step();
    Physics::SyncTransforms();
    // The expected place comes from the transform, not from the physics world. A collider one step
    // behind would be a metre away, far beyond its 0.2 m radius plus the 0.05 m of the query.
    const Vector3 at = carried->transform()->TransformPoint(carried->center());
    const std::vector<Collider*> found = Physics::OverlapSphere(at, 0.05f);
    EXPECT_NE(std::find(found.begin(), found.end(), carried), found.end())
        << "step " << i << ": not found at z " << at.z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CarriedByAMovingBody,
    ::testing::Values(
        Carried{"TriggerOnItsOwnObject",
                [](PhysicsTest&, GameObject& root) -> SphereCollider* {
                  auto* c = root.AddComponent<SphereCollider>();
                  c->SetRadius(0.2f);
                  // Shifted by the collider's centre rather than by a child's transform, which is
                  // why the test asks for TransformPoint of the centre.
                  c->SetCenter({2, 0, 0});
                  c->SetIsTrigger(true);
                  return c;
                }},
        Carried{"TriggerOnAChild",
                [](PhysicsTest&, GameObject& root) -> SphereCollider* {
                  GameObject* child = CreateGameObject("Zone", &root.transform());
                  child->transform().SetLocalPosition({2, 0, 0});
                  auto* c = child->AddComponent<SphereCollider>();
                  c->SetRadius(0.2f);
                  c->SetIsTrigger(true);
                  return c;
                }},
        Carried{"KinematicPartOnAChild",
                [](PhysicsTest&, GameObject& root) -> SphereCollider* {
                  GameObject* child = CreateGameObject("Arm", &root.transform());
                  child->transform().SetLocalPosition({2, 0, 0});
                  auto* c = child->AddComponent<SphereCollider>();
                  c->SetRadius(0.2f);
                  // Its own body makes the arm a separate kinematic part, so it has to follow the
                  // parent's transform instead of being one of the carrier's shapes.
                  child->AddComponent<Rigidbody>()->SetIsKinematic(true);
                  return c;
                }}),
    [](const auto& info) { return info.param.name; });

TEST_F(PhysicsTest, KinematicPartsCarriedByTheirParentAreMovedInPlaceNotRebuilt) {
  // A walking bot: body parts with their own kinematic body under a root moved by code.
  GameObject* root = Make("Bot");
  auto part = [&](const char* name, float height) {
    GameObject* go = Make(name, &root->transform());
    go->transform().SetLocalPosition({0, height, 0});
    go->AddComponent<BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    return go;
  };
  GameObject* hips = part("Hips", 0.5f);
  GameObject* head = part("Head", 1.7f);
  Step();
  PhysicsWorld* world = PhysicsWorld::Get();
  // Taken after the first step, which builds the bodies, so that later growth can come from the
  // moves alone.
  const uint64_t builds = world->bodyBuildCount();
  // Ends at x = 2 with a turn of 60 degrees. Position and rotation both change in every round, so
  // neither may cause a rebuild.
  for (int i = 1; i <= 20; ++i) {
    root->transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
    root->transform().SetRotation(quat::Euler({0, 3.0f * static_cast<float>(i), 0}));
    Step();
  }
  EXPECT_EQ(world->bodyBuildCount(), builds);
  for (GameObject* p : {hips, head}) {
    const Vector3 at = p->transform().position();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(at + Vector3(0, 0, -5), {0, 0, 1}, hit)) << p->name();
    EXPECT_EQ(hit.collider.get(), p->GetComponent<Collider>()) << p->name();
    // Turned by 60 degrees about y: the ray meets the box farther out than a face would.
    EXPECT_NEAR(hit.point.z, at.z - 0.2f / std::cos(glm::radians(30.0f)), 0.01f) << p->name();
  }

  // A collider that leaves its body's origin still turns the body into a compound.
  GameObject* holder = Make("Holder");
  holder->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* shell = Make("Shell", &holder->transform());
  shell->AddComponent<SphereCollider>()->SetRadius(0.3f);
  // Builds the holder while the shell still sits on its origin; the move afterwards is what forces
  // the change of shape.
  Step();
  shell->transform().SetLocalPosition({0, 0, 30});
  Step();
  RaycastHit hit;
  // Starts at z = 20, past the holder's origin, so a shell left behind there would be missed.
  ASSERT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.get(), shell->GetComponent<Collider>());
  EXPECT_NEAR(hit.point.z, 29.7f, 0.03f);
}

TEST_F(PhysicsTest, RejectsBadParametersWithALogLine) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  log::Capture capture;
  rb->SetMass(-1);
  rb->SetDrag(-2);
  rb->AddForce({NAN, 0, 0});
  ball->GetComponent<SphereCollider>()->SetRadius(0);
  // A refused setter keeps the earlier value, here the default mass, and likewise the drag and the
  // radius below.
  EXPECT_FLOAT_EQ(rb->mass(), 1);
  EXPECT_FLOAT_EQ(rb->drag(), 0);
  EXPECT_FLOAT_EQ(ball->GetComponent<SphereCollider>()->radius(), 0.5f);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "mass -1"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "drag -2"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "not finite"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "radius 0"));
  // A force that is not finite would spread into the pose once simulated, so the position is
  // checked after stepping and not just after the call.
  Step(2);
  EXPECT_TRUE(std::isfinite(ball->transform().position().x));
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Steps over scenery alone are skipped; the world must still take a body dropped in later,
// and a character's trigger contacts must not be lost with them.
TEST_F(PhysicsTest, BodyDroppedIntoAWorldOfSceneryAloneFallsAndLands) {
  Floor();
  Box("Wall", {5, 1, 0}, {1, 2, 10});
  // Static boxes alone for ten steps, so the world is in its skipping state when the ball arrives.
  Step(10);
  GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
  // Attached before the first step with the ball, so the landing cannot be missed. The count of
  // exactly one also means that contact was not lost and entered again while the ball settled.
  auto* log = ball->AddComponent<ContactLog>();
  Step(100);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(log->Count("CollisionEnter:Floor"), 1);
  Destroy(ball);
  // Removing the one dynamic body must bring the world back to that state, and the second ball
  // must be able to wake it again.
  Step(10);  // scenery alone again
  GameObject* again = Ball("Again", {0, 3, 0}, 0.5f);
  Step(100);
  EXPECT_NEAR(again->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ChildCollidersOfABodyFollowTheirOwnMovesAndAllFollowTheBody) {
  GameObject* root = Make("Bot");
  root->transform().SetPosition({0, 10, 0});
  auto* rb = root->AddComponent<Rigidbody>();
  // Without gravity the root stays at the height it is given, so the expected points below need no
  // correction for a fall.
  rb->SetUseGravity(false);
  auto part = [&](const char* name, const Vector3& at) {
    GameObject* go = Make(name, &root->transform());
    go->transform().SetLocalPosition(at);
    auto* c = go->AddComponent<SphereCollider>();
    c->SetRadius(0.25f);
    return c;
  };
  SphereCollider* left = part("Left", {-2, 0, 0});
  SphereCollider* right = part("Right", {2, 0, 0});
  Step();
  // The small query sphere finds a part of radius 0.25 within 0.3 m of its centre, so a part left
  // at its old place, metres away, does not pass for a moved one.
  auto foundAt = [](const Vector3& at, const Collider* c) {
    const std::vector<Collider*> found = Physics::OverlapSphere(at, 0.05f);
    return std::find(found.begin(), found.end(), c) != found.end();
  };
  // One child moved: it is found where it went, the other where it stayed.
  left->transform()->SetLocalPosition({-2, 0, 3});
  Physics::SyncTransforms();
  EXPECT_TRUE(foundAt({-2, 10, 3}, left));
  // Checks that the old place is empty too; a copy left behind would still pass the check above.
  EXPECT_FALSE(foundAt({-2, 10, 0}, left));
  EXPECT_TRUE(foundAt({2, 10, 0}, right));
  // The body moved: every child goes with it, after a sync and after a step alike.
  root->transform().SetPosition({0, 15, 0});
  Physics::SyncTransforms();
  // The child's own offset of z = 3 has to survive the body's move, so the two changes add up.
  EXPECT_TRUE(foundAt({-2, 15, 3}, left));
  EXPECT_TRUE(foundAt({2, 15, 0}, right));
  root->transform().SetPosition({1, 15, 0});
  // Here the step comes before the sync, so the move reaches the world through the step. Shifting
  // the root by 1 takes the children from x = -2 and 2 to -1 and 3.
  Step();
  Physics::SyncTransforms();
  EXPECT_TRUE(foundAt({-1, 15, 3}, left));
  EXPECT_TRUE(foundAt({3, 15, 0}, right));
}
}  // namespace
}  // namespace physics_test
