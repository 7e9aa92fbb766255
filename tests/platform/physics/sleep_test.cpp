/*
 * Checks when a resting rigidbody falls asleep, what wakes it, and that the world stops stepping
 * Bullet while nothing needs it. The Sleeping fixture drops a ball and steps until it sleeps; two
 * parameterized suites build on it and take their cases as lambdas that receive the fixture, so
 * each case acts on the same settled scene. simulatedStepCount shows whether Bullet really ran:
 * tests compare it before and after a change. The wait for sleep gives up after 500 steps without
 * failing, so a test that needs a sleeper must assert it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// A ball dropped on the floor, settled and asleep.
class Sleeping : public PhysicsTest {
 public:
  using PhysicsTest::Ball;
  using PhysicsTest::Box;
  // Public, like the using-declarations above, because the lambdas in the case tables are not
  // members and reach the scene through a Sleeping&.
  GameObject* floor = nullptr;
  GameObject* ball = nullptr;
  Rigidbody* rb = nullptr;

 protected:
  void SetUp() override {
    floor = Floor();
    ball = Ball("Ball", {0, 0.6f, 0}, 0.5f);
    rb = ball->GetComponent<Rigidbody>();
    for (int i = 0; i < 500 && !rb->IsSleeping(); ++i) Step();
  }
};

TEST_F(Sleeping, RestingBodySleepsWhereItLiesAndStaysPut) {
  ASSERT_TRUE(rb->IsSleeping());
  const Vector3 at = ball->transform().position();
  EXPECT_NEAR(at.y, 0.5f, 0.02f);
  Step(200);
  EXPECT_TRUE(rb->IsSleeping());
  // Compared exactly, not within a tolerance: 200 steps asleep may not shift the ball at all.
  EXPECT_EQ(ball->transform().position(), at);
  EXPECT_EQ(rb->velocity(), Vector3(0.0f));
}

struct WakeCase {
  std::string name;
  std::function<void(Sleeping&)> poke;
  bool moves;  // whether the ball is expected to leave its place afterwards
};

// WithParamInterface rather than TestWithParam, which would bring in a second testing::Test base
// beside the one Sleeping already has.
class SleepingWake : public Sleeping, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(SleepingWake, BodyWakesAndMoves) {
  ASSERT_TRUE(rb->IsSleeping());
  PhysicsWorld* world = PhysicsWorld::Get();
  Step(10);  // Bullet's broadphase finishes with the ball's last moves
  // Read once the world is quiet and shown to hold over five steps, so a later rise can be put
  // down to the poke.
  const uint64_t simulated = world->simulatedStepCount();
  Step(5);
  ASSERT_EQ(world->simulatedStepCount(), simulated) << "with nothing awake Bullet is left alone";
  const Vector3 at = ball->transform().position();
  GetParam().poke(*this);
  // Long enough for the ball to move 0.01 units, yet short enough that it has not gone back to
  // sleep, since it must still be awake here.
  Step(20);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(world->simulatedStepCount(), simulated);
  if (GetParam().moves) {
    EXPECT_GT(Distance(ball->transform().position(), at), 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pokes, SleepingWake,
    ::testing::Values(
        WakeCase{"Force", [](Sleeping& t) { t.rb->AddForce({200, 0, 0}); }, true},
        WakeCase{"Impulse", [](Sleeping& t) { t.rb->AddForce({0, 3, 0}, ForceMode::kImpulse); }, true},
        WakeCase{"Torque", [](Sleeping& t) { t.rb->AddTorque({0, 0, 5}, ForceMode::kVelocityChange); }, true},
        WakeCase{"VelocitySet", [](Sleeping& t) { t.rb->SetVelocity({2, 0, 0}); }, true},
        WakeCase{"TransformMovedByCode",
                 [](Sleeping& t) { t.ball->transform().SetPosition({0, 3, 0}); }, true},
        WakeCase{"FloorMovedAway",
                 [](Sleeping& t) { t.floor->transform().SetPosition({0, -5, 0}); }, true},
        WakeCase{"FloorSwitchedOff", [](Sleeping& t) { t.floor->SetActive(false); }, true},
        WakeCase{"HitByAMovingBody",
                 [](Sleeping& t) {
                   // The centres are 3 apart and the radii take 1, so at 10 units a second the
                   // 2-unit gap closes in about 0.2 s, which must fit in the test's 20 steps.
                   GameObject* other = t.Ball("Other", {-3, 0.5f, 0}, 0.5f);
                   other->GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
                 },
                 true}),
    [](const auto& info) { return info.param.name; });

// Changes that wake nobody still reach Bullet, and once it has worked them through the world
// rests again.
struct StillChange {
  std::string name;
  std::function<void(Sleeping&)> prepare;  // before the world comes to rest
  std::function<void(Sleeping&)> change;
};

class SleepingWorld : public Sleeping, public ::testing::WithParamInterface<StillChange> {};

TEST_P(SleepingWorld, StepsBulletForAChangeThatWakesNobodyThenRestsAgain) {
  PhysicsWorld* world = PhysicsWorld::Get();
  // Runs before the ten settling steps, so the work it causes is done before the count is read.
  GetParam().prepare(*this);
  Step(10);
  const uint64_t before = world->simulatedStepCount();
  GetParam().change(*this);
  Step();
  // One Step() must cost exactly one simulated step: no rise would mean the change did not reach
  // Bullet.
  EXPECT_EQ(world->simulatedStepCount(), before + 1);
  Step(10);
  EXPECT_TRUE(rb->IsSleeping());
  const uint64_t worked = world->simulatedStepCount();
  Step(5);
  EXPECT_EQ(world->simulatedStepCount(), worked);
}

// Forty units from the ball, so it cannot touch it; the name "Far" is what the moving case looks
// up.
GameObject* FarBox(Sleeping& t) { return t.Box("Far", {40, 1, 0}, {1, 1, 1}); }

INSTANTIATE_TEST_SUITE_P(
    Changes, SleepingWorld,
    ::testing::Values(
        StillChange{"SceneryPlacedFarAway", [](Sleeping&) {}, [](Sleeping& t) { FarBox(t); }},
        StillChange{"SceneryMovedFarAway", [](Sleeping& t) { FarBox(t); },
                    [](Sleeping&) { GameObject::Find("Far")->transform().SetPosition({45, 1, 0}); }},
        StillChange{"ListenerAdded", [](Sleeping&) {},
                    [](Sleeping& t) { t.ball->AddComponent<ContactLog>(); }},
        StillChange{"TriggerPlacedOverTheBall", [](Sleeping&) {},
                    [](Sleeping& t) {
                      // Spans y from -1 to 2 and so encloses the ball. It becomes a trigger before
                      // the next Step(), so it is not simulated as a solid box overlapping the
                      // ball.
                      GameObject* zone = t.Box("Zone", {0, 0.5f, 0}, {3, 3, 3});
                      zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
                    }}),
    [](const auto& info) { return info.param.name; });

TEST_F(Sleeping, KinematicBodyPushingIntoASleeperWakesIt) {
  GameObject* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  auto* kinematic = pusher->AddComponent<Rigidbody>();
  kinematic->SetIsKinematic(true);
  Step();
  ASSERT_TRUE(rb->IsSleeping());
  const Vector3 at = ball->transform().position();
  // The pusher's face starts at x = -1.5 and the ball's near side is at -0.5. Forty moves of 0.05
  // make 2 units: the first 20 close the gap and the rest push.
  for (int i = 0; i < 40; ++i) {
    kinematic->MovePosition(pusher->transform().position() + Vector3(0.05f, 0, 0));
    Step();
  }
  EXPECT_GT(ball->transform().position().x, at.x + 0.1f);
}

TEST_F(PhysicsTest, BodyOnAStillKinematicPlatformSleepsAndWakesWhenThePlatformMoves) {
  // One unit thick and centred at -0.5, so its top is at y = 0.
  GameObject* platform = Box("Platform", {0, -0.5f, 0}, {4, 1, 4});
  auto* kinematic = platform->AddComponent<Rigidbody>();
  kinematic->SetIsKinematic(true);
  GameObject* ball = Ball("Ball", {0, 0.6f, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  for (int i = 0; i < 500 && !rb->IsSleeping(); ++i) Step();
  ASSERT_TRUE(rb->IsSleeping()) << "a platform nobody moves does not keep its load awake";
  EXPECT_FALSE(kinematic->IsSleeping());  // kinematic bodies never report sleep
  const float y = ball->transform().position().y;
  // Raises the platform by 20 * 0.02 = 0.4 units; the ball must gain more than half of that.
  for (int i = 0; i < 20; ++i) {
    kinematic->MovePosition(platform->transform().position() + Vector3(0, 0.02f, 0));
    Step();
  }
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(ball->transform().position().y, y + 0.2f) << "lifted by the platform";
}

TEST_F(Sleeping, BodyAsleepInTheAirFallsWhenItsGravityIsSwitchedOn) {
  GameObject* floater = Ball("Floater", {5, 4, 0}, 0.5f);
  auto* body = floater->GetComponent<Rigidbody>();
  body->SetUseGravity(false);
  for (int i = 0; i < 500 && !body->IsSleeping(); ++i) Step();
  ASSERT_TRUE(body->IsSleeping());
  body->SetUseGravity(true);
  // Must carry the body more than 3 units down, from 4 to below 1, without giving it time to fall
  // asleep again.
  Step(50);
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_LT(floater->transform().position().y, 1.0f);
}

TEST_F(Sleeping, SleeperKnockedAwakeByAFallingBallFollowsItsBodyEveryStep) {
  ASSERT_TRUE(rb->IsSleeping());
  // Offset by 0.3 in x so that the blow has a sideways part and the ball rolls away instead of
  // being pressed straight down.
  Ball("Falling", {0.3f, 2.0f, 0}, 0.5f);
  const Vector3 rest = ball->transform().position();
  for (int i = 0; i < 60; ++i) {
    Step();
    const Vector3 body = rb->position(), object = ball->transform().position();
    // A squared distance, so the limit is 1e-5 units. Checking inside the loop covers the very
    // step on which the ball wakes.
    ASSERT_LT(SqrMagnitude(object - body), 1e-10f) << "step " << i << ": its object lags its body";
  }
  EXPECT_GT(SqrMagnitude(ball->transform().position() - rest), 1e-4f) << "knocked off centre, it moved";
}

TEST_F(Sleeping, SleeperStillReportsItsContactWithTheFloor) {
  auto* log = ball->AddComponent<ContactLog>();
  Step(3);
  EXPECT_TRUE(rb->IsSleeping());
  // Nobody listened before the log came, so its first step reports the touch as new.
  EXPECT_EQ(log->Count("CollisionEnter"), 1);
  EXPECT_EQ(log->Count("CollisionStay"), 2);
  EXPECT_EQ(log->Count("CollisionExit"), 0);
}

}  // namespace
}  // namespace physics_test
