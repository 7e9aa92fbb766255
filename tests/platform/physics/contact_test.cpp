/*
 * Checks which contact calls the physics world sends, to which objects and in which step, mostly
 * by putting ContactLog components on objects, stepping the world and counting the logged calls.
 * The parameterised suites run one scenario over a table of cases: kinds of pairs, listeners that
 * come late, zones that come to lie over a resting trigger, and ways to move such a trigger. The
 * late-arrival tests share an order that matters: let the objects rest, make one change, take one
 * step, then expect the Enter call. The last test also looks into Bullet's own manifolds, to see
 * whether an unheard pair is still being tracked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "physics_fixture.h"
#include "platform/physics/physics_internal.h"

namespace physics_test {
namespace {

// How an object takes part in the simulation: kStatic is a collider without a Rigidbody, the other
// two have one and differ in its kinematic switch.
enum class Side { kStatic, kKinematic, kDynamic };

// One row of the rule table: the two sides with their trigger switches, then the kinds of calls
// the pair is expected to produce.
struct PairCase {
  const char* name;
  Side a;
  bool aTrigger;
  Side b;
  bool bTrigger;
  bool collisionCalls;
  bool triggerCalls;
};

// GoogleTest prints a parameter through this operator, so a failure shows the name of the case
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << c.name; }

class ContactRules : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {
 protected:
  GameObject* Make1(const char* name, Side side, bool trigger, const Vector3& pos) {
    GameObject* go = Box(name, pos, {1, 1, 1});
    go->GetComponent<BoxCollider>()->SetIsTrigger(trigger);
    // A static side gets no Rigidbody at all. For the others gravity is off, so that falling does
    // not part the pair during the test.
    if (side != Side::kStatic) {
      auto* rb = go->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      rb->SetIsKinematic(side == Side::kKinematic);
    }
    go->AddComponent<ContactLog>();
    return go;
  }
};

TEST_P(ContactRules, PairReportsEnterStayExitOnlyUnderTheEngineRules) {
  const PairCase& c = GetParam();
  GameObject* a = Make1("A", c.a, c.aTrigger, {0, 0, 0});
  GameObject* b = Make1("B", c.b, c.bTrigger, {0.9f, 0, 0});  // overlapping by 0.1
  // The first step brings Enter and the later ones bring Stay, so both can be checked after three.
  Step(3);
  auto* la = a->GetComponent<ContactLog>();
  auto* lb = b->GetComponent<ContactLog>();
  if (c.collisionCalls) {
    // Exactly one Enter on each side: a lasting contact must not be announced again, and both
    // objects must hear of it.
    EXPECT_EQ(la->Count("CollisionEnter:B"), 1) << testing::PrintToString(la->calls);
    EXPECT_EQ(lb->Count("CollisionEnter:A"), 1);
  } else {
    EXPECT_EQ(la->Count("Collision"), 0) << testing::PrintToString(la->calls);
    EXPECT_EQ(lb->Count("Collision"), 0);
  }
  if (c.triggerCalls) {
    EXPECT_EQ(la->Count("TriggerEnter:B"), 1) << testing::PrintToString(la->calls);
    EXPECT_EQ(lb->Count("TriggerEnter:A"), 1);
    EXPECT_GE(la->Count("TriggerStay:B"), 1);
  } else {
    EXPECT_EQ(la->Count("Trigger"), 0) << testing::PrintToString(la->calls);
  }
  // Exit is checked for trigger pairs, which do not push each other away and so stay together
  // until B is moved.
  if (c.triggerCalls) {
    // Moving apart ends the pair.
    b->transform().SetPosition({10, 0, 0});
    Step(2);
    EXPECT_EQ(la->Count("TriggerExit:B"), 1) << testing::PrintToString(la->calls);
    EXPECT_EQ(lb->Count("TriggerExit:A"), 1);
  }
}

// The rows follow two rules. Collision calls need two solid colliders and at least one dynamic
// body. Trigger calls need at least one trigger and at least one Rigidbody on either side, for
// which a kinematic one is enough: a static trigger hears a kinematic box but not a static one.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ContactRules,
    ::testing::Values(
        PairCase{"DynamicDynamic", Side::kDynamic, false, Side::kDynamic, false, true, false},
        PairCase{"DynamicStatic", Side::kDynamic, false, Side::kStatic, false, true, false},
        PairCase{"DynamicKinematic", Side::kDynamic, false, Side::kKinematic, false, true, false},
        PairCase{"KinematicStatic", Side::kKinematic, false, Side::kStatic, false, false, false},
        PairCase{"KinematicKinematic", Side::kKinematic, false, Side::kKinematic, false, false, false},
        PairCase{"StaticStatic", Side::kStatic, false, Side::kStatic, false, false, false},
        PairCase{"StaticTriggerStatic", Side::kStatic, true, Side::kStatic, false, false, false},
        PairCase{"StaticTriggerKinematic", Side::kStatic, true, Side::kKinematic, false, false, true},
        PairCase{"StaticTriggerDynamic", Side::kStatic, true, Side::kDynamic, false, false, true},
        PairCase{"KinematicTriggerStatic", Side::kKinematic, true, Side::kStatic, false, false, true},
        PairCase{"TriggerTriggerWithBody", Side::kKinematic, true, Side::kStatic, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, CollisionCarriesTheOtherSideVelocityAndContactsAndEndsWithExit) {
  Floor();
  GameObject* ground = GameObject::Find("Floor");
  ground->AddComponent<ContactLog>();
  GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
  auto* log = ball->AddComponent<ContactLog>();
  Step(60);
  ASSERT_GE(log->Count("CollisionEnter:Floor"), 1) << testing::PrintToString(log->calls);
  const Collision& first = log->collisions.front();
  EXPECT_EQ(first.collider.get(), ground->GetComponent<BoxCollider>());
  // The floor has a collider but no Rigidbody, so the collision names the first and leaves the
  // second null.
  EXPECT_EQ(first.rigidbody.get(), nullptr);
  // The ball's underside falls 2.5 m, which gives about sqrt(2 * 9.81 * 2.5) = 7 m/s on landing.
  // The sign is positive because the ball's downward velocity is subtracted from that of the
  // resting ground.
  EXPECT_GT(first.relativeVelocity.y, 4.0f);  // ground minus ball: the ball was falling
  ASSERT_FALSE(first.contacts.empty());
  EXPECT_NEAR(first.contacts[0].normal.y, 1.0f, 1e-3f);  // away from the floor
  EXPECT_NEAR(first.contacts[0].point.y, 0.0f, 0.1f);
  EXPECT_GE(log->Count("CollisionStay:Floor"), 1);
  EXPECT_GE(ground->GetComponent<ContactLog>()->Count("CollisionEnter:Ball"), 1);
  // Lifting the ball out of reach ends the contact, and the very next step has to report it.
  ball->GetComponent<Rigidbody>()->SetPosition({0, 20, 0});
  Step();
  EXPECT_EQ(log->Count("CollisionExit:Floor"), 1);
}

TEST_F(PhysicsTest, ContactsOfAChildColliderReachTheBodysObjectToo) {
  Floor();
  GameObject* bot = Make("Bot");
  bot->transform().SetPosition({0, 2, 0});
  // The body sits on the parent and the collider on the child, so the two logs tell apart the
  // calls to the body's object and to the collider's object.
  bot->AddComponent<Rigidbody>();
  auto* botLog = bot->AddComponent<ContactLog>();
  GameObject* foot = Make("Foot", &bot->transform());
  foot->AddComponent<SphereCollider>()->SetRadius(0.3f);
  auto* footLog = foot->AddComponent<ContactLog>();
  Step(60);
  EXPECT_GE(botLog->Count("CollisionEnter:Floor"), 1);
  EXPECT_GE(footLog->Count("CollisionEnter:Floor"), 1);
}

TEST_F(PhysicsTest, AListenerAddedToAPairNobodyHeardHearsItFromTheNextStep) {
  Floor();
  GameObject* ball = Ball("Ball", {-3, 0.5f, 0}, 0.5f);
  GameObject* bot = Make("Bot");
  bot->transform().SetPosition({3, 0.3f, 0});
  bot->AddComponent<Rigidbody>();
  GameObject* foot = Make("Foot", &bot->transform());
  foot->AddComponent<SphereCollider>()->SetRadius(0.3f);
  // The contacts begin in these steps, while no object has a log. Their Enter calls are therefore
  // still owed when the logs are added.
  Step(30);  // resting on the floor with nobody listening
  auto* ballLog = ball->AddComponent<ContactLog>();
  auto* botLog = bot->AddComponent<ContactLog>();  // on the body's object, not the collider's
  Step();
  EXPECT_EQ(ballLog->Count("CollisionEnter:Floor"), 1) << testing::PrintToString(ballLog->calls);
  EXPECT_EQ(botLog->Count("CollisionEnter:Floor"), 1) << testing::PrintToString(botLog->calls);
}

// Where a listener for a sleeping, so far unheard pair arrives.
enum class Arrival { kOnTheCollidersObject, kOnTheBodysObject, kWithANewColliderOfTheBody };

// This suite is instantiated without a name generator, so this text is what explains a failing
// case.
std::ostream& operator<<(std::ostream& os, Arrival a) {
  switch (a) {
    case Arrival::kOnTheCollidersObject: return os << "on the collider's object";
    case Arrival::kOnTheBodysObject: return os << "on the body's object";
    case Arrival::kWithANewColliderOfTheBody: return os << "with a new collider of the body";
  }
  // Reached only with a value outside the enumerators, since each case above returns.
  return os;
}

class LateListener : public PhysicsTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(LateListener, HearsASleepingPairFromTheNextStep) {
  Floor();
  GameObject* bot = Make("Bot");
  bot->transform().SetPosition({0, 0.3f, 0});
  auto* rb = bot->AddComponent<Rigidbody>();
  GameObject* foot = Make("Foot", &bot->transform());
  foot->AddComponent<SphereCollider>()->SetRadius(0.3f);
  // A listening part of the body whose collider is still switched off.
  GameObject* hand = Make("Hand", &bot->transform());
  // The hand is 1 m to the side at the height of the foot, with the same radius, so it touches the
  // floor as soon as its collider is switched on.
  hand->transform().SetLocalPosition({1.0f, 0, 0});
  auto* handLog = hand->AddComponent<ContactLog>();
  auto* handCollider = hand->AddComponent<SphereCollider>();
  handCollider->SetRadius(0.3f);
  handCollider->SetEnabled(false);
  // The bound of 500 steps keeps a body that does not come to rest from hanging the test. The
  // assertion after it then reports the failure.
  for (int i = 0; i < 500 && !rb->IsSleeping(); ++i) Step();
  ASSERT_TRUE(rb->IsSleeping());
  Step(5);  // the unheard pair has been looked at asleep
  // The hand's log already exists and serves the new-collider case. The other two cases replace it
  // with the log they add.
  ContactLog* log = handLog;
  switch (GetParam()) {
    case Arrival::kOnTheCollidersObject: log = foot->AddComponent<ContactLog>(); break;
    case Arrival::kOnTheBodysObject: log = bot->AddComponent<ContactLog>(); break;
    case Arrival::kWithANewColliderOfTheBody:
      // With its collider off the hand must have heard nothing so far, or the Enter checked below
      // could be an old one.
      ASSERT_TRUE(handLog->calls.empty());
      handCollider->SetEnabled(true);  // no component comes or goes: only the body's shape changes
      break;
  }
  // A single step, in which the sleeping pair must be looked at again and announced to the new
  // listener.
  Step();
  EXPECT_GE(log->Count("CollisionEnter:Floor"), 1) << testing::PrintToString(log->calls);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, LateListener,
                         ::testing::Values(Arrival::kOnTheCollidersObject, Arrival::kOnTheBodysObject,
                                           Arrival::kWithANewColliderOfTheBody));

// A trigger pair of two resting objects that nobody listens to, and where a listener arrives.
struct QuietTriggerCase {
  const char* name;
  bool ballIsTrigger;  // a kinematic trigger ball, else a dynamic solid ball asleep on the floor
  bool listenOnZone;   // the listener comes to the zone, else to the ball
};

std::ostream& operator<<(std::ostream& os, const QuietTriggerCase& c) { return os << c.name; }

// Runs the late-listener scenario for trigger pairs, with the listener on either side.
class QuietTriggerPair : public PhysicsTest, public ::testing::WithParamInterface<QuietTriggerCase> {};

TEST_P(QuietTriggerPair, ListenerArrivingAfterTheyRestedHearsThePairFromTheNextStep) {
  const QuietTriggerCase& c = GetParam();
  Floor();
  GameObject* zone = Box("Zone", {0, 1, 0}, {4, 2, 4});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  // A ball of radius 0.5 at y = 0.5 just touches the floor and lies well inside the zone, which
  // spans y = 0 to 2.
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
  auto* rb = ball->GetComponent<Rigidbody>();
  if (c.ballIsTrigger) {
    ball->GetComponent<SphereCollider>()->SetIsTrigger(true);
    // Being a trigger, the ball would fall through the floor and out of the zone, so it is made
    // kinematic to stay in place.
    rb->SetIsKinematic(true);
  }
  // The middle condition skips the wait for the kinematic ball. The dynamic one is stepped until
  // it sleeps, for 500 steps at most.
  for (int i = 0; i < 500 && !c.ballIsTrigger && !rb->IsSleeping(); ++i) Step();
  Step(10);  // both at rest, unheard, for many steps
  // Just one side gets a log, so the pair has a single listener and the case decides which side
  // that is.
  ContactLog* log = (c.listenOnZone ? zone : ball)->AddComponent<ContactLog>();
  const std::string other = c.listenOnZone ? "Ball" : "Zone";
  Step();
  EXPECT_EQ(log->Count("TriggerEnter:" + other), 1) << testing::PrintToString(log->calls);
  Step(2);
  // The late Enter took up one step, and the two steps after it each bring one Stay. The pair then
  // goes on like one heard from the start.
  EXPECT_EQ(log->Count("TriggerStay:" + other), 2) << testing::PrintToString(log->calls);
  EXPECT_EQ(log->Count("TriggerExit"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietTriggerPair,
    ::testing::Values(QuietTriggerCase{"KinematicTriggerHeardByTheZone", true, true},
                      QuietTriggerCase{"KinematicTriggerHearingTheZone", true, false},
                      QuietTriggerCase{"SleepingBallHeardByTheZone", false, true},
                      QuietTriggerCase{"SleepingBallHearingTheZone", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// How a listening zone comes to lie over a kinematic trigger that has rested for a while.
struct ZoneArrivalCase {
  const char* name;
  // Takes the base fixture because the derived one is declared further down. The lambdas in the
  // table cast it back to reach MakeZone.
  std::function<GameObject*(PhysicsTest&)> arrive;  // returns the zone
};

std::ostream& operator<<(std::ostream& os, const ZoneArrivalCase& c) { return os << c.name; }

// The members are public, as the lambdas in the case table call them from outside the class.
class ZoneOverARestingTrigger : public PhysicsTest,
                                public ::testing::WithParamInterface<ZoneArrivalCase> {
 public:
  using PhysicsTest::Step;
  GameObject* MakeZone(const Vector3& at) {
    GameObject* zone = Box("Zone", at, {2, 2, 2});
    // The first letter of the case name picks the kind of zone: names with S, SolidSceneryCreated
    // and SwitchedOn, make it solid, the others make it a trigger. Renaming a case can therefore
    // change what it tests. A solid zone still gets trigger calls, because the point in it is a
    // trigger.
    zone->GetComponent<BoxCollider>()->SetIsTrigger(GetParam().name[0] != 'S');
    zone->AddComponent<ContactLog>();
    return zone;
  }
};

TEST_P(ZoneOverARestingTrigger, HearsItFromTheNextStep) {
  GameObject* point = Ball("Point", {0, 0, 0}, 0.5f);
  point->GetComponent<SphereCollider>()->SetIsTrigger(true);
  point->GetComponent<Rigidbody>()->SetIsKinematic(true);
  // Nothing is near the point yet, so it settles without a pair. The zone has to find it there,
  // not the other way round.
  Step(10);  // at rest, alone
  GameObject* zone = GetParam().arrive(*this);
  Step();
  auto* log = zone->GetComponent<ContactLog>();
  EXPECT_EQ(log->Count("TriggerEnter:Point"), 1) << testing::PrintToString(log->calls);
  Step();
  EXPECT_EQ(log->Count("TriggerStay:Point"), 1) << testing::PrintToString(log->calls);
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, ZoneOverARestingTrigger,
    ::testing::Values(ZoneArrivalCase{"Created", [](PhysicsTest& t) {
                                        // Centred at x = 0.5 with a size of 2, the zone spans -0.5
                                        // to 1.5 and so overlaps the point of radius 0.5 at the
                                        // origin.
                                        return static_cast<ZoneOverARestingTrigger&>(t).MakeZone({0.5f, 0, 0});
                                      }},
                      ZoneArrivalCase{"SolidSceneryCreated", [](PhysicsTest& t) {
                                        return static_cast<ZoneOverARestingTrigger&>(t).MakeZone({0.5f, 0, 0});
                                      }},
                      ZoneArrivalCase{"MovedOverIt", [](PhysicsTest& t) {
                                        auto& self = static_cast<ZoneOverARestingTrigger&>(t);
                                        GameObject* zone = self.MakeZone({20, 0, 0});
                                        // The zone rests 20 m away first, so both objects have
                                        // been still for some steps when it is moved over the
                                        // point.
                                        self.Step(5);
                                        zone->transform().SetPosition({0.5f, 0, 0});
                                        return zone;
                                      }},
                      ZoneArrivalCase{"SwitchedOn", [](PhysicsTest& t) {
                                        auto& self = static_cast<ZoneOverARestingTrigger&>(t);
                                        GameObject* zone = self.MakeZone({0.5f, 0, 0});
                                        // The zone is switched off before any step is taken, so
                                        // the pair cannot have been reported before it is switched
                                        // on again.
                                        zone->SetActive(false);
                                        self.Step(5);
                                        zone->SetActive(true);
                                        return zone;
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// How code moves a kinematic trigger that has rested in a zone.
struct KinematicMoveCase {
  const char* name;
  // Moves the object to the given world position, by whichever way the case is named after.
  std::function<void(GameObject&, const Vector3&)> move;
};

std::ostream& operator<<(std::ostream& os, const KinematicMoveCase& c) { return os << c.name; }

class RestedKinematicTrigger : public PhysicsTest,
                               public ::testing::WithParamInterface<KinematicMoveCase> {};

TEST_P(RestedKinematicTrigger, LeavesAndReturnsWhenMovedAfterResting) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->AddComponent<ContactLog>();
  GameObject* point = Ball("Point", {0.5f, 0, 0}, 0.5f);
  point->GetComponent<SphereCollider>()->SetIsTrigger(true);
  point->GetComponent<Rigidbody>()->SetIsKinematic(true);
  auto* log = point->AddComponent<ContactLog>();
  Step(10);  // long enough to sleep
  EXPECT_EQ(log->Count("TriggerEnter:Zone"), 1) << testing::PrintToString(log->calls);
  // Ten steps make one Enter and nine Stays, so a trigger at rest must not fall silent.
  EXPECT_EQ(log->Count("TriggerStay:Zone"), 9) << "a resting pair stays heard every step";
  // The zone spans -1 to 1, so a point of radius 0.5 at x = 5 is clear of it, and at x = -0.5 it
  // is back inside.
  GetParam().move(*point, {5, 0, 0});
  Step(2);
  EXPECT_EQ(log->Count("TriggerExit:Zone"), 1) << testing::PrintToString(log->calls);
  EXPECT_EQ(zone->GetComponent<ContactLog>()->Count("TriggerExit:Point"), 1);
  Step(10);
  GetParam().move(*point, {-0.5f, 0, 0});
  Step(2);
  EXPECT_EQ(log->Count("TriggerEnter:Zone"), 2) << testing::PrintToString(log->calls);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RestedKinematicTrigger,
    ::testing::Values(
        KinematicMoveCase{"Transform", [](GameObject& g, const Vector3& p) { g.transform().SetPosition(p); }},
        KinematicMoveCase{"MovePosition",
                          [](GameObject& g, const Vector3& p) { g.GetComponent<Rigidbody>()->MovePosition(p); }},
        KinematicMoveCase{"SetPosition",
                          [](GameObject& g, const Vector3& p) { g.GetComponent<Rigidbody>()->SetPosition(p); }},
        KinematicMoveCase{"ParentMoved",
                          [](GameObject& g, const Vector3& p) {
                            // The trigger's own object, carried by a parent moved by code.
                            Transform* parent = g.transform().parent();
                            // The test moves the point twice. The first call creates the holder
                            // and the second finds it as the parent and uses it again.
                            if (!parent) {
                              GameObject* holder = CreateGameObject("Holder");
                              g.transform().SetParent(&holder->transform());
                              parent = &holder->transform();
                            }
                            // Subtracting the local position puts the child, not the holder, at p.
                            // With a local x of 0.5, reaching 5 places the holder at 4.5 and
                            // reaching -0.5 places it at -1. This holds while the holder is
                            // neither turned nor scaled.
                            parent->SetPosition(p - g.transform().localPosition());
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, IgnoredLayerPairsNeitherCollideNorReport) {
  Floor();
  Physics::IgnoreLayerCollision(0, 27);
  // Set as (0, 27) and read as (27, 0): the order of the two layers must not matter.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(27, 0));
  GameObject* ball = Ball("Ball", {0, 2, 0}, 0.5f);
  ball->SetLayer(27);
  auto* log = ball->AddComponent<ContactLog>();
  Step(60);
  EXPECT_EQ(log->Count("Collision"), 0);
  EXPECT_LT(ball->transform().position().y, -2.0f);  // fell through
  Physics::IgnoreLayerCollision(0, 27, false);
  // The ball has been falling since the start, so both its place and its speed are reset before it
  // is dropped on the floor again.
  ball->GetComponent<Rigidbody>()->SetPosition({0, 2, 0});
  ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
  Step(60);
  EXPECT_GE(log->Count("CollisionEnter:Floor"), 1);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, SwitchedOffObjectLeavesAndReturnsToTheWorld) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* log = zone->AddComponent<ContactLog>();
  GameObject* ball = Ball("Ball", {0, 0, 0}, 0.5f);
  ball->GetComponent<Rigidbody>()->SetUseGravity(false);
  Step(2);
  EXPECT_EQ(log->Count("TriggerEnter:Ball"), 1);
  ball->SetActive(false);
  Step(2);
  // The count is taken after the ball has been off for two steps and compared two steps later, so
  // Stays from before the switch do not matter.
  const int stays = log->Count("TriggerStay:Ball");
  Step(2);
  EXPECT_EQ(log->Count("TriggerStay:Ball"), stays);  // gone: no more calls
  ball->SetActive(true);
  Step(2);
  // Coming back counts as a new meeting, so a second Enter is due although the ball did not move.
  EXPECT_EQ(log->Count("TriggerEnter:Ball"), 2);
}

// A handler that switches its own object off on the first contact (the skydiver's landing).
class SwitchOffOnContact : public Component {
 public:
  int hits = 0;
  void OnCollisionEnter(const Collision&) override {
    ++hits;
    // The object leaves the world from inside a contact call, so whatever delivers these calls
    // must cope with a pair losing one side midway.
    gameObject()->SetActive(false);
  }
};

TEST_F(PhysicsTest, HandlerMaySwitchItsObjectOffDuringTheContactCall) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 1, 0}, 0.5f);
  auto* h = ball->AddComponent<SwitchOffOnContact>();
  Step(60);
  // After the first hit the object is off and must get no further Enter, even with steps left to
  // run.
  EXPECT_EQ(h->hits, 1);
  EXPECT_FALSE(ball->activeSelf());
}

class RocketTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(RocketTest, FastRocketDoesNotPassThroughAThinWall) {
  const float speed = GetParam();
  GameObject* wall = Box("Wall", {0, 0, 20}, {10, 10, 0.1f});
  wall->AddComponent<ContactLog>();
  GameObject* rocket = Make("Rocket");
  rocket->AddComponent<CapsuleCollider>();
  auto* cap = rocket->GetComponent<CapsuleCollider>();
  cap->SetRadius(0.1f);
  cap->SetHeight(0.6f);
  cap->SetDirection(2);
  auto* rb = rocket->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
  auto* log = rocket->AddComponent<ContactLog>();
  Step();
  rb->SetVelocity({0, 0, speed});
  // The steps needed for 20 m plus five: 10 + 5 = 15 at 100 m/s, 3 + 5 = 8 at 300 and 1 + 5 = 6 at
  // 900. The cast drops the fraction, which the extra steps make up for.
  Step(static_cast<int>(20.0f / (speed * 0.02f)) + 5);  // reaches the wall, then a few more
  EXPECT_LT(rocket->transform().position().z, 20.0f);
  EXPECT_GE(log->Count("CollisionEnter:Wall"), 1) << testing::PrintToString(log->calls);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RocketTest, ::testing::Values(100.0f, 300.0f, 900.0f));

// Takes no contact calls at all.
class Bystander : public Component {};

// Takes only the call of a trigger left behind.
class ExitCounter : public Component {
 public:
  int exits = 0;
  void OnTriggerExit(Collider&) override { ++exits; }
};

// Bullet's contact manifolds with touching points that involve the object called `name`.
int TouchingManifolds(const std::string& name) {
  btCollisionDispatcher& dispatcher = *PhysicsWorld::Get()->impl().dispatcher;
  int n = 0;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    // Bullet can keep a manifold for two objects that are merely near each other, so one without
    // contact points does not count as touching.
    if (m->getNumContacts() == 0) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      const auto* p = static_cast<const detail::Proxy*>(o->getUserPointer());
      // A proxy can stand for a single collider or for a body. The collider is preferred, then the
      // body, and an object without a proxy gives null and is skipped below.
      const Component* owner = p && p->collider ? static_cast<const Component*>(p->collider)
                                                : static_cast<const Component*>(p ? p->body : nullptr);
      if (owner && owner->gameObject()->name() == name) ++n;
    }
  }
  return n;
}

TEST_F(PhysicsTest, ATriggerPairIsLeftOutOnceNeitherSideTakesTriggerCallsAndHeardAgainWhenOneDoes) {
  // Two kinematic trigger spheres, each with a kinematic box body in it that leaves twice: the
  // first pair has only bystanders, the second a component that takes the leaving call.
  auto point = [this](const char* name, float x) {
    GameObject* p = Ball(name, {x, 1, 0}, 1.0f, false);
    p->GetComponent<SphereCollider>()->SetIsTrigger(true);
    p->AddComponent<Rigidbody>()->SetIsKinematic(true);
    p->AddComponent<Bystander>();
  };
  auto body = [this](const char* name, float x) {
    GameObject* b = Box(name, {x, 1, 0}, {1, 1, 1});
    b->AddComponent<Rigidbody>()->SetIsKinematic(true);
    return b;
  };
  point("PointA", 0);
  GameObject* a = body("BodyA", 0);
  a->AddComponent<Bystander>();
  point("PointB", 20);
  // The second pair stands 20 m from the first, so neither box can touch the other pair's sphere.
  GameObject* b = body("BodyB", 20);
  auto* counter = b->AddComponent<ExitCounter>();
  // Each round lets the pairs meet, moves both boxes 10 m out of the spheres of radius 1 and
  // brings them back. After the loop both boxes are inside again.
  for (int round = 0; round < 2; ++round) {
    Step(3);
    a->transform().SetPosition({0, 1, 10});
    b->transform().SetPosition({20, 1, 10});
    Step(3);
    a->transform().SetPosition({0, 1, 0});
    b->transform().SetPosition({20, 1, 0});
  }
  Step(3);
  // Both departures were counted, so a component that takes only the Exit call is enough to keep
  // its pair tracked from the start.
  EXPECT_EQ(counter->exits, 2);
  EXPECT_EQ(TouchingManifolds("PointB"), 1);
  // The box still lies inside the sphere here. The missing manifold shows that the pair is left
  // out because neither side listens, not because they are apart.
  EXPECT_EQ(TouchingManifolds("PointA"), 0);
  // Adding a listener to one side must bring the pair back in the next step, with its Enter call
  // and its manifold, though neither object has moved.
  auto* log = a->AddComponent<ContactLog>();
  Step();
  EXPECT_EQ(log->Count("TriggerEnter:PointA"), 1) << testing::PrintToString(log->calls);
  EXPECT_EQ(TouchingManifolds("PointA"), 1);
}

}  // namespace
}  // namespace physics_test
