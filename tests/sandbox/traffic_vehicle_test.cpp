/*
 * Puts a single car on a looped road and checks its three modes: an impostor carried along by a
 * path slot, a real car that drives itself with its own physics body, and a loose body for cars
 * that have no such real car. The tests start with Lay, since road, slot and car are unset before
 * it, then push the car into a state and advance time with Step or RunFor. Results are read back
 * from the car, from the slot and from the handler's counters. The slot's lengthList shows whether
 * the slot is still advancing, while canotBeMovedBySplineCounter on the car says whether it is
 * being held.
 */
#include "sandbox/traffic_vehicle.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "sandbox/traffic_lights.h"
#include "sandbox/zones.h"
#include "traffic_world.h"

using namespace platform;
using sandbox::CarTrafficVehicle;
using sandbox::TrafficPathSpline;
using testing_support::kFrame;
using testing_support::TrafficWorld;

namespace {

// One car on a long straight road, with or without a physics car.
class TrafficCar : public TrafficWorld {
 protected:
  Laid road;
  CarTrafficVehicle* car = nullptr;
  TrafficPathSpline::Slot* slot = nullptr;

  void Lay(bool withRealBody) {
    // The base class name is needed because this Lay hides the inherited overloads. Straight(20,
    // 20.0f) gives 40 points: out along x = 0 to z = 380, then back along x = 10. The lambda runs
    // before the path starts, so the path already has its template and density when it fills its
    // slots.
    road = TrafficWorld::Lay("Road", Straight(20, 20.0f), [withRealBody](auto& l) {
      l.path->vehicleTemplates = {Car("Car", withRealBody)};
      l.path->pathVehicledensity = 1;
    });
    slot = &road.path->TrafficPathSpline->slots()[0];
    // The cast yields null when the slot is empty or carries another kind of vehicle, which the
    // assertion below reports.
    car = dynamic_cast<CarTrafficVehicle*>(slot->linkedGenericTrafficVehicleList.get());
    ASSERT_NE(car, nullptr);
  }
  // A static box `metres` ahead of the car, at the height of its look-ahead volume.
  GameObject* Ahead(const std::string& name, float metres) {
    GameObject* go = Make(name);
    // The position is fixed at the moment of the call and the car keeps closing in on it. The box
    // is 1 m deep, so at 5 metres it spans 4.5 to 5.5 m ahead, inside a volume that reaches from
    // 2.05 to 7 m.
    go->transform().SetPosition(car->transform()->position() + car->moveDirection * metres +
                                Vector3(0.0f, 1.0f, 0.0f));
    go->AddComponent<BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    return go;
  }
};

TEST_F(TrafficCar, ASlotTakesACarInImpostorModeAndItsWheelsTurnWhileItDrives) {
  Lay(true);
  EXPECT_EQ(car->mode(), CarTrafficVehicle::Mode::kImpostor);
  EXPECT_TRUE(car->Impostor->activeSelf());
  EXPECT_FALSE(car->Real->activeSelf());
  EXPECT_FALSE(car->carController->enabled());
  EXPECT_TRUE(car->Impostor->GetComponent<BoxCollider>()->isTrigger());
  EXPECT_TRUE(car->ImpostorCarBody->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_NE(car->ImpostorCarBody->GetComponent<sandbox::ImpostorCollisionHandler>(), nullptr);
  // Every box of the car lies on the layer ray casts ignore.
  EXPECT_EQ(car->ImpostorCarBody->layer(), 2);
  EXPECT_EQ(car->Real->layer(), 2);
  auto* wheel = car->GetComponentInChildren<sandbox::CarTrafficVehicleWheelsRotator>();
  ASSERT_NE(wheel, nullptr);
  Step(25);
  // Frames last 0.02 s, so 25 of them turn the wheel 900 * 0.5 = 450 degrees, which the wrap
  // brings down to 90.
  EXPECT_NEAR(wheel->wheelAngle, 900.0f * 25 * kFrame - 360.0f, 1e-3f);  // wrapped once
  // Rolled back about its own x axis, then steered about its own y axis by the heading.
  const Quaternion pose = quat::AngleAxis(-wheel->wheelAngle, vec3::kRight) *
                          quat::AngleAxis(car->moveDirection.y, vec3::kUp);
  // Rotations are compared by where they send two axes, because a quaternion and its negative
  // describe the same rotation and would differ component by component. Two perpendicular axes are
  // enough to fix a rotation.
  for (const Vector3& axis : {vec3::kForward, vec3::kUp}) {
    const Vector3 want = pose * axis;
    const Vector3 got = wheel->transform()->localRotation() * axis;
    EXPECT_NEAR(Distance(want, got), 0.0f, 1e-5f);
  }
  const float angle = wheel->wheelAngle;
  // A counter above zero holds the car, and the wheels of a held car must keep their angle.
  car->canotBeMovedBySplineCounter = 1.0f;
  Step(5);
  EXPECT_FLOAT_EQ(wheel->wheelAngle, angle);
}

TEST_F(TrafficCar, OnlyTheImpostorHearsThePathPointsItPassesItsBodyPartsDoNot) {
  Lay(false);
  auto* body = car->ImpostorCarBody->GetComponent<sandbox::ImpostorCollisionHandler>();
  auto* impostor = car->Impostor->GetComponent<sandbox::ImpostorCollisionHandler>();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(impostor, nullptr);
  const Vector3 start = car->transform()->position();
  Step(500);  // ten seconds: through and out of a few path points
  // Points lie 20 m apart, so any 45 m of the straight contains at least two of them. Without this
  // check the expectations below could pass on a car that had met no point.
  ASSERT_GT(Distance(start, car->transform()->position()), 45.0f);
  EXPECT_FALSE(body->MayTakeTriggerCalls());
  EXPECT_TRUE(body->MayTakeCollisionCalls());  // it still relays hits
  EXPECT_TRUE(impostor->MayTakeTriggerCalls());
  EXPECT_NE(car->AITarget.get(), nullptr);  // the points still tell the car where to go
}

TEST_F(TrafficCar, WhatStopsAnImpostorAndWhatItOnlyRecords) {
  Lay(false);
  // During its first two seconds a car only learns its path points.
  GameObject* early = Ahead("EarlyBlock", 4.0f);
  early->AddComponent<sandbox::TrafficObstacle>();
  Step(2);
  EXPECT_TRUE(car->CanBeMovedBySpline());
  // Removed while the car still ignores it. Left in place, it would be there to stop the car once
  // the two seconds are over.
  Destroy(early);
  RunFor(3.0f);
  ASSERT_TRUE(car->AITarget);  // learnt from the points it passed

  GameObject* otherCar = nullptr;
  {
    BuildScope scope;
    otherCar = Instantiate(Car("Other", false));
  }
  // A car outside every slot is one the handler may switch on, parked far away.
  otherCar->GetComponent<CarTrafficVehicle>()->canBeEnabled = true;
  otherCar->transform().SetPosition({300.0f, 0.0f, 0.0f});
  // `make` is a function, not a ready object, because the thing must be placed relative to where
  // the car is when its case runs. `stops` separates things that hold the car from those that are
  // merely recorded.
  struct Case {
    std::string name;
    std::function<GameObject*()> make;
    bool stops;
  };
  const std::vector<Case> cases = {
      {"obstacle", [&] { GameObject* g = Ahead("Block", 5.0f); g->AddComponent<sandbox::TrafficObstacle>(); return g; }, true},
      {"main character", [&] { return Ahead(sandbox::kMainCharacterName, 5.0f); }, true},
      {"another car", [&] {
         // The other car's centre is 8 m away and its body 4 m long, so its tail is at 6 m, one
         // metre inside the look-ahead volume.
         otherCar->transform().SetPosition(car->transform()->position() + car->moveDirection * 8.0f);
         return otherCar->transform().Find("Impostor/CarBody")->gameObject(); }, true},
      {"red light", [&] { GameObject* g = Ahead("Light", 5.0f); g->GetComponent<BoxCollider>()->SetIsTrigger(true);
         // The two values set here make this light stop the car. The next case leaves the
         // component as it was built, and the car drives on.
         auto* light = g->AddComponent<sandbox::GenericTrafficLight>(); light->state = 0; light->actualStateTime = 30; return g; }, true},
      {"green light", [&] { GameObject* g = Ahead("Light", 5.0f); g->GetComponent<BoxCollider>()->SetIsTrigger(true);
         g->AddComponent<sandbox::GenericTrafficLight>(); return g; }, false},
      {"non-stop zone", [&] { GameObject* g = Ahead("NonStop", 5.0f); g->GetComponent<BoxCollider>()->SetIsTrigger(true);
         g->AddComponent<sandbox::NonStopZone>(); return g; }, false},
      {"scary zone", [&] { GameObject* g = Ahead("Scary", 5.0f); g->GetComponent<BoxCollider>()->SetIsTrigger(true);
         g->AddComponent<sandbox::ScaryZone>(); return g; }, false},
  };
  for (const Case& c : cases) {
    // Cleared so that a thing recorded by the previous case cannot satisfy the check below.
    car->lastDetectedThing.Reset();
    GameObject* thing = c.make();
    Step(2);
    EXPECT_EQ(car->lastDetectedThing.get(), thing) << c.name;
    EXPECT_EQ(!car->CanBeMovedBySpline(), c.stops) << c.name;
    // The other car's body is only a child of a car declared outside the loop, so the whole car is
    // parked far away again instead of being destroyed.
    if (thing == otherCar->transform().Find("Impostor/CarBody")->gameObject()) {
      otherCar->transform().SetPosition({300.0f, 0.0f, 0.0f});
    } else {
      Destroy(thing);
    }
    // Once the thing is gone the hold has to run out by itself within 1.2 s, which also leaves the
    // car free for the next case.
    RunFor(1.2f);
    EXPECT_TRUE(car->CanBeMovedBySpline()) << c.name;
  }
  // A plain box is no reason to stop.
  car->lastDetectedThing.Reset();
  GameObject* box = Ahead("Box", 5.0f);
  Step(2);
  EXPECT_FALSE(car->lastDetectedThing) << box->name();
  EXPECT_TRUE(car->CanBeMovedBySpline());
}

TEST_F(TrafficCar, MadeRealWithoutATargetTheCarDrivesToTheNearestPointOfItsPath) {
  Lay(true);
  log::Capture capture;
  // No frame has run since Lay, so the car has not touched a path point and has no target yet.
  // That is what forces the search.
  car->MakeItReal("test");
  EXPECT_TRUE(capture.Contains("There is no AITarget, searching..."));
  EXPECT_EQ(car->mode(), CarTrafficVehicle::Mode::kReal);
  EXPECT_TRUE(car->Real->activeSelf());
  EXPECT_FALSE(car->Impostor->activeSelf());
  EXPECT_TRUE(car->carController->enabled());
  ASSERT_TRUE(car->AITarget);
  // The nearest distance is worked out here by going through the points, independently of the
  // car's own search. The start value only has to exceed any distance on the road.
  float nearest = 1e9f;
  for (auto* point : road.points) {
    nearest = std::min(nearest, Distance(point->transform()->position(), car->transform()->position()));
  }
  EXPECT_FLOAT_EQ(car->totalDistanceToNextTarget, nearest);
  EXPECT_EQ(car->carController->target(), car->AITarget->transform()->position());
  // The slot no longer moves it.
  const float length = slot->lengthList;
  Step(10);
  EXPECT_EQ(slot->lengthList, length);
  EXPECT_EQ(handler->stats.madeReal, 1);
}

TEST_F(TrafficCar, ARealCarTouchingAnImpostorMakesItRealAndItDrivesOnAlongThePath) {
  Lay(true);
  RunFor(2.5f);
  GameObject* intruder = Make("Intruder");
  // The 4 m long box covers 4 to 8 m ahead: it overlaps the look-ahead volume but not the car's
  // body, whose nose is at 2 m. The change to a real car therefore comes from the volume, not from
  // a crash between bodies.
  intruder->transform().SetPosition(car->transform()->position() + car->moveDirection * 6.0f);
  intruder->AddComponent<BoxCollider>()->SetSize({2.0f, 1.4f, 4.0f});
  intruder->AddComponent<Rigidbody>()->SetIsKinematic(true);
  intruder->AddComponent<sandbox::TrafficCarController>();
  Step(2);
  ASSERT_EQ(car->mode(), CarTrafficVehicle::Mode::kReal);
  // It keeps the speed it had as an impostor.
  EXPECT_GT(car->Real->GetComponent<Rigidbody>()->velocity().z, 3.0f);
  Destroy(intruder);
  const Vector3 start = car->Real->transform().position();
  RunFor(3.0f);
  // It drives forward along the road (the path points are ahead on +z).
  const Vector3 now = car->Real->transform().position();
  EXPECT_GT(now.z - start.z, 10.0f);
  EXPECT_LT(std::abs(now.x), 2.0f);
  // The ground's top face is at y = 0 (centre -1, height 2), while the path points are at 1.5, so
  // this shows the car on the ground and not at the height of its path.
  EXPECT_NEAR(now.y, 0.0f, 0.5f);
}

TEST_F(TrafficCar, BackFromItsRealCarTheImpostorStaysWhereTheRealCarStood) {
  Lay(true);
  RunFor(2.5f);
  car->MakeItReal("test");
  RunFor(3.0f);
  const Vector3 real = car->Real->transform().position();
  car->MakeItImpostor();
  EXPECT_EQ(car->mode(), CarTrafficVehicle::Mode::kImpostor);
  EXPECT_FALSE(car->Real->activeSelf());
  EXPECT_TRUE(car->Impostor->activeSelf());
  Step(1);
  const Vector3 p = car->transform()->position();
  // Height is left out of both points so that only the place on the road counts. The metre allowed
  // covers what the slot moves the car in one frame.
  EXPECT_LT(Distance(Vector3(p.x, 0.0f, p.z), Vector3(real.x, 0.0f, real.z)), 1.0f);
  // And the slot carries it on from there.
  RunFor(2.0f);
  EXPECT_GT(car->transform()->position().z, real.z + 5.0f);
  EXPECT_EQ(handler->stats.madeImpostor, 1);
  // Left alone, a real car near its curve goes back on its own.
  car->MakeItReal("again");
  RunFor(car->timeBeforeReturnToImpostor + 1.0f);
  EXPECT_EQ(car->mode(), CarTrafficVehicle::Mode::kImpostor);
  EXPECT_EQ(handler->stats.madeImpostor, 2);
}

TEST_F(TrafficCar, AKillerHitsACarWithoutARealBodyLooseAndItsSlotStopsUntilItIsResurrected) {
  Lay(false);
  GameObject* go = Make("Thrower");
  auto* thrower = go->AddComponent<sandbox::TrafficVehicleKillerThrower>();
  ASSERT_EQ(thrower->spheres().size(), 4u);
  for (const auto& sphere : thrower->spheres()) {
    EXPECT_FALSE(sphere->activeSelf());
    EXPECT_FLOAT_EQ(sphere->GetComponent<Rigidbody>()->mass(), 100.0f);
    EXPECT_FLOAT_EQ(sphere->GetComponent<sandbox::GenericTrafficVehicleKiller>()->damage, 25.0f);
  }
  RunFor(1.0f);
  // One metre up is the centre of the body box. The sphere starts 12 m in front and flies back
  // against the driving direction, so it meets the car head-on.
  const Vector3 target = car->transform()->position() + Vector3(0.0f, 1.0f, 0.0f);
  const Vector3 from = target + car->moveDirection * 12.0f;
  thrower->Throw(from, target - from);
  RunFor(1.0f);
  // With no real car in the template there is nothing to switch to, so the impostor's own body is
  // released: no longer kinematic, and with a mass of 4.
  ASSERT_EQ(car->mode(), CarTrafficVehicle::Mode::kLoose);
  EXPECT_TRUE(car->forceImpostorStoppedIfExists);
  auto* body = car->ImpostorCarBody->GetComponent<Rigidbody>();
  EXPECT_FALSE(body->isKinematic());
  EXPECT_FLOAT_EQ(body->mass(), 4.0f);
  const float length = slot->lengthList;
  Step(20);
  EXPECT_EQ(slot->lengthList, length);
  // Out of range and back: the handler resurrects it and the slot takes it up again.
  camera->transform()->SetPosition({5000.0f, 0.0f, 0.0f});
  Step(2);
  EXPECT_FALSE(car->gameObject()->activeSelf());
  camera->transform()->SetPosition({0.0f, 0.0f, 0.0f});
  Step(2);
  EXPECT_TRUE(car->gameObject()->activeSelf());
  EXPECT_FALSE(car->forceImpostorStoppedIfExists);
  EXPECT_TRUE(body->isKinematic());
  RunFor(1.0f);
  EXPECT_GT(slot->lengthList, length);
}

TEST_F(TrafficCar, TheLookAheadVolumeStartsBeyondTheCarsOwnNoseAndReachesSevenMetres) {
  Lay(false);
  const auto* look = car->Impostor->GetComponent<BoxCollider>();
  const auto* body = car->ImpostorCarBody->GetComponent<BoxCollider>();
  ASSERT_TRUE(look && body && look->isTrigger());
  // An overlap here would let the car detect its own body as something ahead of it.
  EXPECT_FALSE(sandbox::BoxesOverlap(sandbox::WorldBox(*look), sandbox::WorldBox(*body)));
  EXPECT_NEAR(look->center().z + 0.5f * look->size().z, 7.0f, 1e-4f);
  // The body box is 4 m long and centred, so its nose is at 2 m. The volume runs from 2.05 to 7 m,
  // which makes it 4.95 m long.
  EXPECT_NEAR(look->center().z - 0.5f * look->size().z, 2.05f, 1e-4f) << "5 cm beyond the nose";
}

TEST_F(TrafficCar, AnAutomaticThrowerTakesBackASphereThatRollsOutOfItsRange) {
  Lay(false);
  GameObject* go = Make("Thrower");
  go->transform().SetPosition({-30.0f, 1.0f, 0.0f});
  auto* thrower = go->AddComponent<sandbox::TrafficVehicleKillerThrower>();
  thrower->autoThrowInterval = 1000.0f;  // no throws of its own in this test
  thrower->autoThrowRange = 20.0f;
  RunFor(0.1f);
  // Thrown away from the road: nothing stops it rolling.
  thrower->Throw(go->transform().position(), {-1.0f, 0.0f, 0.0f});
  GameObject* sphere = thrower->spheres()[0].get();
  // At 30 m/s the sphere is about 9 m away after 0.3 s, inside the 20 m range. After 1.5 s more it
  // would be about 54 m away, so it must have been taken back.
  RunFor(0.3f);
  ASSERT_TRUE(sphere->activeSelf()) << "still within the thrower's range";
  RunFor(1.5f);
  EXPECT_FALSE(sphere->activeSelf()) << "rolled out of the range at 30 m/s";
}

TEST_F(TrafficCar, TheMainCharacterBumpingIntoAnImpostorLosesTheColliderThatHitIt) {
  Lay(false);
  // The counter holds the car and the zero multiplier removes the speed it had, so the falling
  // body meets a car at rest.
  car->canotBeMovedBySplineCounter = 100.0f;  // standing still
  slot->speedListMultiplier = 0.0f;
  GameObject* body = Make(sandbox::kCharacterRigidBodyName);
  // The top of the body box is 1.7 m above its origin (1.0 + 0.7), so a sphere released at 3 m
  // drops onto the roof well within the second that follows.
  body->transform().SetPosition(car->ImpostorCarBody->transform().position() + Vector3(0.0f, 3.0f, 0.0f));
  auto* collider = body->AddComponent<SphereCollider>();
  body->AddComponent<Rigidbody>();
  RunFor(1.0f);
  EXPECT_FALSE(collider->enabled());
  EXPECT_EQ(car->mode(), CarTrafficVehicle::Mode::kImpostor);
}

TEST_F(TrafficCar, TestKeysTuneTheImpostorsSpeedValuesWhileHeld) {
  Lay(false);
  car->speedControledByKeys = true;
  ScriptedInput keys;
  struct Case {
    KeyCode key;
    float acceleration, maxSpeed;
  };
  for (const Case& c : {Case{KeyCode::kW, 1.5f, 20.0f}, Case{KeyCode::kS, 0.5f, 20.0f},
                        Case{KeyCode::kM, 1.0f, 20.5f}, Case{KeyCode::kN, 1.0f, 19.5f}}) {
    // Both values are reset for each key, so a case also shows that its key leaves the other value
    // alone.
    car->impostorAceleration = 1.0f;
    car->impostorMaxSpeed = 20.0f;
    keys.KeyDown(c.key);
    RunFor(0.5f);
    keys.KeyUp(c.key);
    // One frame with the key up lets the release be seen before the next key goes down.
    Step(1);
    // A held key changes its value by 1 per second, so half a second gives 0.5. One 0.02 s frame
    // more or less shifts the result by 0.02, which the tolerance of 0.03 accepts.
    EXPECT_NEAR(car->impostorAceleration, c.acceleration, 0.03f);
    EXPECT_NEAR(car->impostorMaxSpeed, c.maxSpeed, 0.03f);
  }
}

}  // namespace

namespace {

TEST_F(TrafficCar, ALooseCarAtRestGoesBackToItsPoolAndItsSlotDrivesOnAndTakesACarAgain) {
  Lay(false);
  RunFor(1.0f);
  // This template has no real car, so the same call that elsewhere gives a real car makes this one
  // loose.
  car->MakeItReal("test");
  ASSERT_EQ(car->mode(), CarTrafficVehicle::Mode::kLoose);
  // It slides to a stop first.
  auto* body = car->ImpostorCarBody->GetComponent<Rigidbody>();
  // The limit of 500 frames, ten seconds, keeps a car that never settles from hanging the test.
  // The assertion after the loop tells which of the two conditions ended it.
  for (int frame = 0; frame < 500 && Magnitude(body->velocity()) >= car->restSpeed; ++frame) Step();
  ASSERT_LT(Magnitude(body->velocity()), car->restSpeed);
  // The rest time starts counting about when the loop ends. Stopping one second short shows that
  // the car is not returned early, and the two seconds after that carry it past the limit.
  RunFor(car->timeAtRestBeforeReturnToPool - 1.0f);
  EXPECT_TRUE(car->gameObject()->activeSelf());  // still lying there
  EXPECT_EQ(handler->stats.looseReturned, 0);
  RunFor(2.0f);
  EXPECT_EQ(handler->stats.looseReturned, 1);
  // Its slot went on and carries a car again (the pool's first free one: maybe this one,
  // switched on afresh as an impostor).
  RunFor(2.0f);
  auto* next = dynamic_cast<CarTrafficVehicle*>(slot->linkedGenericTrafficVehicleList.get());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->mode(), CarTrafficVehicle::Mode::kImpostor);
  EXPECT_TRUE(next->CanBeMovedBySpline());
  EXPECT_GT(slot->speedListMultiplier, 0.5f);
}

TEST_F(TrafficCar, BackFromItsRealCarOnTheOtherSideOfTheRoadTheImpostorFacesAlongThatLane) {
  Lay(true);
  RunFor(2.5f);
  car->MakeItReal("test");
  // The real car ends up on the road's way back (x = 10, driving towards -z).
  auto* body = car->Real->GetComponent<Rigidbody>();
  const Vector3 there{10.0f, 0.0f, 150.0f};
  car->Real->transform().SetPositionAndRotation(there, quat::LookRotation(vec3::kBack));
  // Transform and physics body are both moved so that they agree on the new place, and the
  // velocity is cleared so that the car does not slide off it.
  body->SetPosition(there);
  body->SetVelocity(Vector3(0.0f));
  // With the controller off, the real car does not drive away during the frame before it turns
  // back into an impostor.
  car->carController->SetEnabled(false);
  Step(1);
  car->MakeItImpostor();
  Step(2);
  // A dot product above 0.95 means the car faces within about 18 degrees of -z, the direction of
  // that lane.
  EXPECT_GT(Dot(car->transform()->forward(), vec3::kBack), 0.95f);
  RunFor(2.0f);
  EXPECT_TRUE(car->CanBeMovedBySpline());
  EXPECT_LT(car->transform()->position().z, there.z - 5.0f);
}

TEST_F(TrafficCar, ARealCarBrakesForAVehicleStandingAheadInsteadOfRammingIt) {
  Lay(true);
  RunFor(2.5f);
  GameObject* parked = nullptr;
  {
    BuildScope scope;
    parked = Instantiate(Car("Parked", false));
  }
  parked->GetComponent<CarTrafficVehicle>()->canBeEnabled = true;  // the handler keeps it on
  // With 25 m between centres the parked car's tail is 23 m away, far beyond the 7 m look-ahead
  // volume, so the impostor has not already stopped for it when it is made real. Nose to tail, 21
  // m remain for braking.
  const Vector3 ahead = car->transform()->position() + car->moveDirection * 25.0f;
  parked->transform().SetPositionAndRotation({ahead.x, 0.0f, ahead.z}, car->transform()->rotation());
  car->MakeItReal("test");
  RunFor(5.0f);
  const float gap = Distance(car->Real->transform().position(), parked->transform().position());
  EXPECT_GT(gap, 4.0f + 1.0f);  // bodies 4 m long, a metre or more between them
  EXPECT_LT(car->Real->GetComponent<Rigidbody>()->velocity().z, 0.5f);
  EXPECT_TRUE(car->carController->VehicleAhead());
}

TEST_F(TrafficCar, OfTwoCarsThatSeeEachOtherSideOnTheOneWhoseWayIsClearGoesFirst) {
  Lay(false);
  RunFor(2.5f);
  GameObject* other = nullptr;
  {
    BuildScope scope;
    other = Instantiate(Car("Other", false));
  }
  auto* waiting = other->GetComponent<CarTrafficVehicle>();
  waiting->canBeEnabled = true;  // the handler keeps it on
  struct Case {
    std::string what;
    float sideways;  // metres from this car's line to the other car's nose
    bool goes;
  };
  // The other car points at this car's line from the right; its nose lies in this car's
  // look-ahead volume (2.2 m wide) either just beside this car's body (2 m wide) or on its way.
  for (const Case& c : {Case{"nose beside the way", 1.05f, true}, Case{"nose on the way", 0.5f, false}}) {
    const Vector3 forward = car->moveDirection;
    const Vector3 right = Cross(vec3::kUp, forward);
    // The other car faces -right and its nose is 2 m in front of its centre, so adding 2 puts the
    // nose exactly `sideways` metres from this car's line. At 1.05 it is inside the volume (half
    // width 1.1) but clear of the body (half width 1.0); at 0.5 it is in the way.
    const Vector3 centre = car->transform()->position() + forward * 4.5f + right * (c.sideways + 2.0f);
    other->transform().SetPositionAndRotation(centre, quat::LookRotation(-right));
    // The other car is put by hand into the state of one that has stopped for this car. The large
    // counter keeps it there while this car, freed and without speed, decides whether to go.
    waiting->lastDetectedThing = car->ImpostorCarBody.get();
    waiting->canotBeMovedBySplineCounter = 100.0f;
    car->lastDetectedThing.Reset();
    car->canotBeMovedBySplineCounter = 0.0f;
    slot->speedListMultiplier = 0.0f;
    Step(2);
    EXPECT_EQ(car->CanBeMovedBySpline(), c.goes) << c.what;
    other->transform().SetPosition({300.0f, 0.0f, 0.0f});
    RunFor(1.2f);
  }
}

TEST_F(TrafficCar, AZoneItPassesDoesNotTakeThePlaceOfTheThingItIsStoppedFor) {
  Lay(false);
  RunFor(2.5f);
  GameObject* zone = Ahead("NonStop", 4.0f);
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  // The zone is 10 m long and centred 4 m ahead, so it covers -1 to 9 m and with that the full
  // length of the look-ahead volume. Zone and block are thus both inside it while the car stands.
  zone->GetComponent<BoxCollider>()->SetSize({4.0f, 4.0f, 10.0f});
  zone->AddComponent<sandbox::NonStopZone>();
  GameObject* block = Ahead("Block", 5.0f);
  block->AddComponent<sandbox::TrafficObstacle>();
  Step(2);
  // Every frame is checked on its own, since the zone could take the block's place for a single
  // frame and a check at the end would not show it.
  for (int frame = 0; frame < 10; ++frame) {
    Step(1);
    EXPECT_EQ(car->lastDetectedThing.get(), block) << frame;
  }
  EXPECT_FALSE(car->CanBeMovedBySpline());
}

}  // namespace
