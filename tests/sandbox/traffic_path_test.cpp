/*
 * Lays small roads of path points in a test world, advances them frame by frame and reads back the
 * curve, its slots, the cars those slots hold and the shared pools. Settings that shape a path go
 * into the callback given to Lay, and pool limits go on the handler before Lay, because the slots
 * and pools are already there when it returns. Later writes to a slot, a car or the camera take
 * effect on the next steps. A step lasts kFrame, 0.02 s, so 100 steps are two seconds.
 */
#include "sandbox/traffic_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "sandbox/traffic_vehicle.h"
#include "sandbox/zones.h"
#include "traffic_world.h"

using namespace platform;
using sandbox::CarTrafficVehicle;
using sandbox::GenericTrafficVehicle;
using sandbox::TrafficPathSpline;
using sandbox::TrafficVehiclePath;
using sandbox::TrafficVehiclePathPoint;
using testing_support::kFrame;
using testing_support::TrafficWorld;

namespace {

using TrafficPath = TrafficWorld;

// The total list holds the normal point first, then the special ones. With weights 100, 50 and 50
// the running sums are 100, 150 and 200, and a draw takes the first point whose sum is greater
// than it: 99 gives the first, 100 the second, 150 the third. A draw beyond the total, such as
// 500, falls back to the first point.
TEST_F(TrafficPath, APointPicksItsNextPointByRunningWeightSums) {
  GameObject* go = Make("Point");
  auto* point = go->AddComponent<TrafficVehiclePathPoint>();
  EXPECT_EQ(point->GetRandomPathPoint(), nullptr);  // nowhere to go
  std::vector<TrafficVehiclePathPoint*> next;
  for (int weight : {100, 50, 50}) {
    next.push_back(Make("Next")->AddComponent<TrafficVehiclePathPoint>());
    next.back()->probability = weight;
  }
  point->LinkedNormalPathPoint = next[0];
  // The null entry in the middle must be left out of the total list and add no weight, which is
  // why the size below is 3 and the sum 200.
  point->LinkedSpecialTrafficVehiclePathPointList = {next[1], nullptr, next[2]};
  point->BuildTotalList();
  ASSERT_EQ(point->LinkedTotalTrafficVehiclePathPointList.size(), 3u);
  EXPECT_EQ(point->totalProbability, 200);
  const std::vector<std::pair<int, int>> draws = {{0, 0}, {99, 0}, {100, 1}, {120, 1},
                                                  {149, 1}, {150, 2}, {199, 2}, {500, 0}};
  for (auto [r, expected] : draws) EXPECT_EQ(point->PickPathPoint(r), next[expected]) << r;
  std::set<TrafficVehiclePathPoint*> drawn;
  // With a quarter of the weight, a point is missed by all 200 draws with a chance of 0.75^200,
  // about 1e-25, so the random test does not fail by bad luck.
  for (int i = 0; i < 200; ++i) drawn.insert(point->GetRandomPathPoint());
  EXPECT_EQ(drawn.size(), 3u);
}

// Slot k of n starts at total * k / n, measured in samples rather than metres. A curve of 1000
// samples has length 999, so four slots start at 0, 249.75, 499.5 and 749.25. The division is by n
// and not n - 1 because the curve is closed: its end is its start, and a slot there would sit on
// the first one.
TEST_F(TrafficPath, DensityFourOnTenPointsPutsSlotsAtQuartersOfTheCurveAndDensityZeroNone) {
  log::Capture capture;
  auto four = Lay("Four", Circle(10, 30.0f));
  auto none = Lay("None", Circle(10, 50.0f), [](auto& laid) { laid.path->pathVehicledensity = 0; });
  TrafficPathSpline& spline = *four.path->TrafficPathSpline;
  // Ten points and the first again: ten segments of 100 samples.
  ASSERT_EQ(spline.movementSpline->pathCount(), 1000);
  const float total = spline.movementSpline->totalLength();
  ASSERT_EQ(spline.slots().size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(spline.slots()[k].lengthList, total * static_cast<float>(k) / 4.0f) << k;
    EXPECT_EQ(spline.slots()[k].positionListTransform->name(),
              "Four_pathVehicledensity_" + std::to_string(k + 1));
  }
  EXPECT_EQ(spline.slots()[0].positionListTransform->transform().parent()->name(), "Four_debug");
  EXPECT_TRUE(none.path->TrafficPathSpline->slots().empty());
  EXPECT_TRUE(capture.Contains("has no vehicle templates"));
  EXPECT_EQ(TrafficVehiclePath::PATH_INDEX, 2);
}

TEST_F(TrafficPath, PathsSharingATemplateShareOnePoolThatNeverExceedsMaxPool) {
  // Has to be set before the first Lay, since the pool is filled while the path is laid.
  handler->maxPool = 3;
  // One prefab is handed to both paths because a pool belongs to a template. Two paths with 8
  // slots each then compete for the same 3 cars, and 13 slots stay empty.
  const Prefab car = Car("Car", false);
  auto setUp = [&](auto& laid) {
    laid.path->vehicleTemplates = {car};
    laid.path->pathVehicledensity = 8;
  };
  auto first = Lay("First", Circle(8, 40.0f), setUp);
  auto second = Lay("Second", Circle(8, 80.0f), setUp);
  ASSERT_EQ(TrafficVehiclePath::GenericTrafficVehiclePoolList.size(), 1u);
  auto& pool = *TrafficVehiclePath::GenericTrafficVehiclePoolList[0];
  EXPECT_EQ(pool.linkedTrafficVehiclePath.size(), 2u);
  ASSERT_EQ(pool.GenericTrafficVehicleList.size(), 3u);
  EXPECT_EQ(pool.container->name(), "Car_Pool_1");
  EXPECT_EQ(pool.container->transform().parent()->name(), "TRAFFIC_VEHICLES_CONTAINER");
  EXPECT_EQ(pool.GenericTrafficVehicleList[2]->gameObject()->name(), "Car_3");
  Step(20);
  int held = 0;
  for (auto* laid : {&first, &second}) {
    for (const auto& slot : laid->path->TrafficPathSpline->slots()) held += slot.linkedGenericTrafficVehicleList ? 1 : 0;
  }
  EXPECT_EQ(held, 3);
  EXPECT_EQ(first.path->GetFreeGenericTrafficVehiclePool(), nullptr);
  // A path whose templates have no pool of their own finds nothing in the shared pools.
  auto other = Lay("Other", Circle(4, 120.0f), [](auto& laid) { laid.path->vehicleTemplates = {Car("Bus", false)}; });
  // The first pool is used up by now, so the car found in this slot can only come from the new
  // pool made for the Bus template.
  EXPECT_EQ(TrafficVehiclePath::GenericTrafficVehiclePoolList.size(), 2u);
  EXPECT_NE(other.path->TrafficPathSpline->slots()[0].linkedGenericTrafficVehicleList.get(), nullptr);
}

TEST_F(TrafficPath, TheFreeVehicleSearchTriesTheSharedPoolsInAShuffledOrder) {
  auto laid = Lay("Ring", Circle(8, 40.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Red", false), Car("Blue", false), Car("Green", false)};
    // Without slots nothing takes a car out of the pools, so the first car of each stays free for
    // the whole test.
    l.path->pathVehicledensity = 0;
  });
  ASSERT_EQ(TrafficVehiclePath::GenericTrafficVehiclePoolList.size(), 3u);
  std::map<std::string, int> firsts;
  for (int i = 0; i < 300; ++i) {
    // The search only finds a car and does not reserve it, so repeated calls may return the same
    // one.
    GenericTrafficVehicle* v = laid.path->GetFreeGenericTrafficVehiclePool();
    ASSERT_NE(v, nullptr);
    ++firsts[v->gameObject()->name()];
  }
  // Every pool comes first about a third of the time, always with its first free car.
  ASSERT_EQ(firsts.size(), 3u);
  for (const auto& [name, count] : firsts) {
    EXPECT_TRUE(name == "Red_1" || name == "Blue_1" || name == "Green_1") << name;
    // About 100 of the 300 draws are expected per pool, with a standard deviation near 8. The
    // bound of 60 leaves almost five deviations of room, yet a fixed search order would still fail
    // it.
    EXPECT_GT(count, 60) << name;
  }
}

TEST_F(TrafficPath, SlotsLetGoOfTheirCarsBeyondTheWorkingDistanceOfTheCurrentMainCamera) {
  handler->workingDistance = 100.0f;
  auto laid = Lay("Ring", Circle(8, 30.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->pathVehicledensity = 2;
  });
  Step(5);
  auto& slots = laid.path->TrafficPathSpline->slots();
  ASSERT_TRUE(slots[0].linkedGenericTrafficVehicleList);
  // The pointer is kept because the slot drops its link below, while the car itself goes back to
  // its pool switched off and can still be inspected.
  GenericTrafficVehicle* car = slots[0].linkedGenericTrafficVehicleList.get();
  // The camera dies; a new main camera far away takes its place.
  Destroy(camera->gameObject());
  GameObject* far = Make("FarCamera");
  far->SetTag("MainCamera");
  far->AddComponent<Camera>();
  // 1000 m is far beyond the working distance of 100 m for every point of a ring of radius 30. The
  // slot can only let go if the path looks up the main camera again instead of keeping the
  // destroyed one.
  far->transform().SetPosition({1000.0f, 0.0f, 0.0f});
  Step(2);
  EXPECT_FALSE(slots[0].linkedGenericTrafficVehicleList);
  EXPECT_FALSE(car->gameObject()->activeSelf());
  EXPECT_FALSE(car->canBeEnabled);
  far->transform().SetPosition({0.0f, 10.0f, 0.0f});
  Step(2);
  EXPECT_TRUE(slots[0].linkedGenericTrafficVehicleList);
}

// One slot carrying a car on a long straight road; the car's detection is set by hand.
class SlotUpdate : public TrafficWorld {
 protected:
  Laid laid;
  GenericTrafficVehicle* car = nullptr;
  TrafficPathSpline::Slot* slot = nullptr;
  GameObject* thing = nullptr;

  // Density 1 gives a single slot, and it has its car as soon as Lay returns, before any step. If
  // the assertion on the car fails, GoogleTest skips the test body, so the tests may use the
  // pointers unchecked.
  void SetUp() override {
    TrafficWorld::SetUp();
    laid = Lay("Road", Straight(20, 20.0f), [](auto& l) {
      l.path->vehicleTemplates = {Car("Car", false)};
      l.path->pathVehicledensity = 1;
    });
    slot = &laid.path->TrafficPathSpline->slots()[0];
    car = slot->linkedGenericTrafficVehicleList.get();
    ASSERT_NE(car, nullptr);
    Step(100);  // up to full speed
    thing = Make("Thing");
  }
  // Something `metres` ahead that stops the car now.
  void Detect(float metres) {
    thing->transform().SetPosition(car->transform()->position() + car->moveDirection * metres);
    car->lastDetectedThing = thing;
    // A full counter holds the car from the next step on, while the distance to lastDetectedThing
    // decides how hard it brakes. Both have to be set for a detection to work.
    car->canotBeMovedBySplineCounter = car->timeBeforeContinueInTheSpline;
  }
};

TEST_F(SlotUpdate, ACarAcceleratesWhileFreeAndBrakesOrStopsAtOnceForWhatItDetects) {
  EXPECT_FLOAT_EQ(slot->speedListMultiplier, 1.0f);
  // 25 samples per second, which is half a sample per step.
  EXPECT_FLOAT_EQ(car->actualImpostorSpeed, 0.025f * 50.0f * 20.0f);
  struct Case {
    float metres;
    float multiplierAfterOneStep;
  };
  // Super brake below 5.5 m (the car's own distance), the deceleration of 4 per second above.
  for (const Case& c : {Case{5.0f, 0.0f}, Case{20.0f, 1.0f - 4.0f * kFrame}}) {
    // Back to full speed, because the case before may have left the car standing.
    slot->speedListMultiplier = 1.0f;
    Detect(c.metres);
    const float before = slot->lengthList;
    Step(1);
    // For the thing 20 m ahead, one step of braking gives 1 - 4 * 0.02 = 0.92.
    EXPECT_NEAR(slot->speedListMultiplier, c.multiplierAfterOneStep, 1e-4f) << c.metres;
    if (c.multiplierAfterOneStep == 0.0f) {
      // The slot must not advance even in the step that stops it, so the multiplier has to drop
      // before the length is moved on.
      EXPECT_FLOAT_EQ(slot->lengthList, before);
    }
  }
  // The handler's super-brake distance, when it is the one in use.
  handler->useGlobalSuperBrake = true;
  // 8 m lies beyond the car's own 5.5 m, where it would only ease off to 0.92. A full stop
  // therefore shows that the handler's distance has replaced the car's.
  slot->speedListMultiplier = 1.0f;
  Detect(8.0f);
  Step(1);
  EXPECT_FLOAT_EQ(slot->speedListMultiplier, 0.0f);
}

TEST_F(SlotUpdate, AStoppedCarWaitsOneSecondAfterTheThingAheadHasGone) {
  // 4 m is inside the super-brake distance, so one step is enough to stop. After that the counter
  // alone keeps the car standing: still held after 0.9 s, moving again after 1.1 s.
  Detect(4.0f);
  Step(1);
  ASSERT_FLOAT_EQ(slot->speedListMultiplier, 0.0f);
  Destroy(thing);
  RunFor(0.9f);
  EXPECT_FLOAT_EQ(slot->speedListMultiplier, 0.0f);
  RunFor(0.2f);
  EXPECT_GT(slot->speedListMultiplier, 0.0f);
}

TEST_F(SlotUpdate, LengthsPastTheEndOfTheCurveContinueFromItsStart) {
  const float total = laid.path->TrafficPathSpline->movementSpline->totalLength();
  // At half a sample per step the next length would be total + 0.25, which has to wrap. Any place
  // from 0 up to one step's travel is accepted.
  slot->lengthList = total - 0.25f;
  Step(1);
  EXPECT_LT(slot->lengthList, car->actualImpostorSpeed * kFrame);
  EXPECT_GE(slot->lengthList, 0.0f);
}

TEST_F(SlotUpdate, TheCarSitsOnTheGroundUnderItsSlotAndTiltsWithTheSlope) {
  // Flat ground: the car stands on it, 1.5 m under its marker, facing along the road.
  const Vector3 marker = slot->positionListTransform->transform().position();
  EXPECT_NEAR(car->transform()->position().y, 0.0f, 0.02f);
  EXPECT_NEAR(car->transform()->position().x, marker.x, 1e-3f);
  EXPECT_NEAR(car->transform()->position().z, marker.z, 1e-3f);
  EXPECT_GT(Dot(car->transform()->forward(), vec3::kForward), 0.99f);
  // A ramp under the whole road, rising 1 m per 10 m along z.
  GameObject* ramp = Make("Ramp");
  const Quaternion tilt = quat::LookRotation({0.0f, 1.0f, 10.0f});
  // The box is 1 m thick, so its centre goes half a metre down along its own tilted up axis. That
  // puts the top face through the origin, and the surface height at z is simply z / 10.
  ramp->transform().SetPositionAndRotation(tilt * Vector3(0.0f, -0.5f, 0.0f), tilt);
  ramp->AddComponent<BoxCollider>()->SetSize({30.0f, 1.0f, 2000.0f});
  RunFor(0.3f);
  const Vector3 p = car->transform()->position();
  // Near z = 0 the ramp and the flat ground are almost level with each other. From z = 5 they are
  // half a metre apart, well over the tolerance of 0.1 m, so the height check can tell them apart.
  ASSERT_GT(p.z, 5.0f);
  EXPECT_NEAR(p.y, p.z / 10.0f, 0.1f);
  EXPECT_NEAR(Angle(car->transform()->up(), ramp->transform().up()), 0.0f, 1.0f);
}

TEST_F(SlotUpdate, TheGroundRayTakesTheHighestSurfaceItAcceptsLookingThroughTheCarsOwnBody) {
  // Under the road, a kerb 0.4 m high over a strip of road surface 0.2 m high; the car's own
  // body lies between them and the marker.
  auto slab = [&](const std::string& name, float top, bool road) {
    GameObject* go = Make(name);
    // The slab is 0.2 m thick, so its centre lies 0.1 m below the wanted top.
    go->transform().SetPosition({0.0f, top - 0.1f, 200.0f});
    go->AddComponent<BoxCollider>()->SetSize({40.0f, 0.2f, 1000.0f});
    if (road) go->AddComponent<sandbox::TrafficRoad>();
  };
  slab("Kerb", 0.4f, false);
  slab("Tarmac", 0.2f, true);
  struct Case {
    bool roadsOnly;
    float carHeight;
  };
  for (const Case& c : {Case{false, 0.4f}, Case{true, 0.2f}}) {
    // With the flag off the kerb, being highest, carries the car at 0.4 m. With it on, the ray has
    // to pass through the kerb, which has no TrafficRoad, and take the road surface at 0.2 m.
    laid.path->useTrafficRoadComponent = c.roadsOnly;
    Step(2);
    EXPECT_NEAR(slot->positionListLastY, c.carHeight, 0.01f) << c.roadsOnly;
    EXPECT_NEAR(car->transform()->position().y, c.carHeight, 0.01f) << c.roadsOnly;
  }
}

TEST_F(SlotUpdate, OnASlopeTheCarsNoseFollowsTheRoadUpOrDownWhicheverWayItDrives) {
  const float total = laid.path->TrafficPathSpline->movementSpline->totalLength();
  struct Case {
    std::string side;
    float length;         // where on the curve
    Vector3 downTheRoad;  // the way the car drives, along the ramp
  };
  for (const Case& c : {Case{"climbing towards +z", total * 0.2f, Normalized(Vector3(0.0f, 1.0f, 10.0f))},
                        Case{"coming down towards -z", total * 0.7f, Normalized(Vector3(0.0f, -1.0f, -10.0f))}}) {
    // The curve runs out along one lane and back along the other, so 20 % of its length lies on
    // the way towards +z and 70 % on the way back.
    slot->lengthList = c.length;
    RunFor(1.0f);  // settled in its heading after the jump
    // A ramp rising 1 m per 10 m along z, 1 m above the ground where the car is.
    GameObject* ramp = Make("Ramp");
    const Quaternion tilt = quat::LookRotation({0.0f, 1.0f, 10.0f});
    const Vector3 at = car->transform()->position();
    // The top face passes 1 m above the ground exactly where the car is now, which is why the ramp
    // is placed only after the car has settled.
    ramp->transform().SetPositionAndRotation(Vector3(at.x, 1.0f, at.z) + tilt * Vector3(0.0f, -0.5f, 0.0f), tilt);
    ramp->AddComponent<BoxCollider>()->SetSize({30.0f, 1.0f, 60.0f});
    RunFor(0.3f);
    EXPECT_NEAR(Angle(car->transform()->up(), ramp->transform().up()), 0.0f, 1.0f) << c.side;
    // The slope is about 5.7 degrees, whose cosine is 0.995. A car that kept its nose level, or
    // pitched it the wrong way, would miss the bound of 0.999.
    EXPECT_GT(Dot(car->transform()->forward(), c.downTheRoad), 0.999f) << c.side;
    Destroy(ramp);
    // Lets the ramp go before the next case, so that the car does not settle on it.
    Step(1);
  }
}

TEST_F(SlotUpdate, GroundRaysRunAtTheHandlersRateAndFarSlotsArePlacedLessOften) {
  GameObject* ramp = Make("Ramp");
  const Quaternion tilt = quat::LookRotation({0.0f, 1.0f, 10.0f});
  ramp->transform().SetPositionAndRotation(tilt * Vector3(0.0f, -0.5f, 0.0f), tilt);
  ramp->AddComponent<BoxCollider>()->SetSize({30.0f, 1.0f, 2000.0f});
  Step(1);
  // Counts the steps in which the car's height changed. On a ramp the height differs from sample
  // to sample, so a change shows that a new ground height has reached the car.
  auto heightChanges = [&](float seconds) {
    int changes = 0;
    float y = car->transform()->position().y;
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      Step(1);
      if (car->transform()->position().y != y) ++changes;
      y = car->transform()->position().y;
    }
    return changes;
  };
  // A ray every step: the height follows the marker, which moves to a new sample every
  // other step at this speed.
  EXPECT_GE(heightChanges(1.0f), 20);
  handler->timeRangeBetweenRayCasting = 0.5f;
  // With half a second between rays, one second holds about two of them, or three at the edges.
  EXPECT_LE(heightChanges(1.0f), 3);
  // Beyond 75 % of the car's 400 m the slot places its car every timeRangeBetweenUpdates.y.
  handler->timeRangeBetweenUpdates = {0.0f, 0.5f};
  struct Case {
    float cameraDistance;
    bool placedEveryStep;
  };
  for (const Case& c : {Case{100.0f, true}, Case{350.0f, false}}) {
    // 75 % of 400 m is 300 m. A camera 100 m away is well inside that; one at 350 m is beyond it
    // but still within 400 m, so the car is placed less often without being released.
    camera->transform()->SetPosition(car->transform()->position() + Vector3(c.cameraDistance, 0.0f, 0.0f));
    // 0.6 s, longer than the 0.5 s between far updates, so the count below starts after the new
    // rate has taken hold.
    Step(30);
    int lagging = 0;
    for (int i = 0; i < 25; ++i) {
      Step(1);
      const Vector3 marker = slot->positionListTransform->transform().position();
      const Vector3 p = car->transform()->position();
      // The marker moves on while a far car waits for its next placing, so a gap along z betrays a
      // skipped update. Near the camera not one step may show a gap.
      if (std::abs(p.z - marker.z) > 1e-3f) ++lagging;
    }
    EXPECT_EQ(lagging == 0, c.placedEveryStep) << c.cameraDistance << " " << lagging;
  }
}

// Points laid by hand are unevenly spaced, so a fixed rate of samples gives a varying speed in
// metres. Evenly spread step points fix the metres per sample: the car covers 20 * 0.5 = 10 m in
// half a second.
TEST_F(TrafficPath, StepPointsMakeTheCurveSpeedTheCarsMaximumSpeedInMetresPerSecond) {
  auto laid = Lay("Ring", Circle(12, 60.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->pathVehicledensity = 1;
    l.path->useStepSplinePoints = true;
    l.path->subStepPointsNumber = 40;
    l.path->showDebugStepPoints = true;
  });
  TrafficPathSpline& spline = *laid.path->TrafficPathSpline;
  // Twelve points and the first again to close the ring.
  EXPECT_EQ(spline.numPoints, 13);
  EXPECT_EQ(spline.stepPointMarkers().size(), 40u);
  EXPECT_EQ(spline.stepPointMarkers()[3]->name(), "StepPoint_3");
  EXPECT_EQ(spline.stepPointMarkers()[3]->transform().parent()->name(), "Ring_StepSpline");
  // Catmull-Rom step points of a regular polygon lie close to its circle.
  for (const Vector3& p : spline.movementSpline->keyPoints()) {
    EXPECT_NEAR(Magnitude(Vector3(p.x, 0.0f, p.z)), 60.0f, 1.0f);
  }
  // Without smoothing the step points lie on the polygon's straight sides.
  auto polygon = Lay("Polygon", Circle(12, 60.0f), [](auto& l) { l.path->useStepSplinePoints = true; });
  TrafficPathSpline& sides = *polygon.path->TrafficPathSpline;
  // smoothRoute belongs to the spline that Lay creates, so it can only be changed afterwards, and
  // the curve must be built again for it to count.
  sides.smoothRoute = false;
  polygon.path->CreatePathSpline(false);
  // The middle of a side is the polygon's nearest place to the centre: 60 * cos(15°), about 57.96
  // m. Corners lie at 60 m, so a step point under 59 m proves that points fall along the sides and
  // not just on the corners.
  const float inscribed = 60.0f * std::cos(mathf::kPi / 12.0f);
  bool insideTheCircle = false;
  for (const Vector3& p : sides.movementSpline->keyPoints()) {
    const float r = Magnitude(Vector3(p.x, 0.0f, p.z));
    EXPECT_GE(r, inscribed - 0.01f);
    EXPECT_LE(r, 60.01f);
    insideTheCircle = insideTheCircle || r < 59.0f;
  }
  EXPECT_TRUE(insideTheCircle);
  Step(100);
  auto* car = spline.slots()[0].linkedGenericTrafficVehicleList.get();
  const Vector3 before = car->transform()->position();
  RunFor(0.5f);
  EXPECT_NEAR(Distance(before, car->transform()->position()), 20.0f * 0.5f, 0.5f);
}

TEST_F(TrafficPath, BrokenChainsOfPointsEndTheCurveWithALogLineInsteadOfLoopingForever) {
  log::Capture capture;
  // 1 -> 2 -> 3 -> 4 -> 2: the walk never comes back to its start.
  auto loop = Lay("Loop", Straight(2, 10.0f), [](auto& l) {
    // Straight(2) lays four points, two out and two back. Linking the last to the second leaves
    // the first out of the cycle, so a walk that only watched for its start would never end.
    l.points[3]->LinkedNormalPathPoint = l.points[1];
  });
  EXPECT_TRUE(capture.Contains("the chain of LinkedNormalPathPoint returns to Loop_2"));
  EXPECT_GT(loop.path->TrafficPathSpline->movementSpline->pathCount(), 0);
  // A missing link, a missing opposite-lane point and a lone point.
  auto broken = Lay("Broken", Straight(3, 10.0f), [](auto& l) {
    l.points[1]->LinkedNormalPathPoint = nullptr;
    l.points[5]->LinkedNormalPathPointReverse = nullptr;
  });
  EXPECT_TRUE(capture.Contains("Broken has some problem with the LinkedNormalPathPoint A for Broken_2"));
  EXPECT_TRUE(capture.Contains("Broken has some problem with the LinkedNormalPathPointReverse A for 4"));
  EXPECT_TRUE(capture.Contains("Broken has some problem with the LinkedNormalPathPointReverse B for 5"));
  auto lone = Lay("Lone", {{0.0f, 1.5f, 0.0f}}, [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->useStepSplinePoints = true;
  });
  Step(5);
  EXPECT_TRUE(capture.Contains("Lone: the step points of the route lie on one spot"));
  // A route without length invites a division by zero, so the slot positions are checked for
  // values that are not finite.
  for (const auto& slot : lone.path->TrafficPathSpline->slots()) {
    EXPECT_TRUE(IsFinite(slot.positionList));
  }
  // A child that is not a point.
  {
    // The templates and the Lamp child are set up inside the scope so that they are in place when
    // the path builds itself.
    BuildScope scope;
    GameObject* go = Make("Odd");
    go->AddComponent<TrafficVehiclePath>()->vehicleTemplates = {Car("Car", false)};
    Make("Lamp", &go->transform());
  }
  EXPECT_TRUE(capture.Contains("WARNING: Lamp is not a TrafficVehiclePathPoint but it's inside a TrafficVehiclePath Odd"));
  // Without a curve its slots carry no car.
  Step(2);
  auto* odd = GameObject::Find("Odd")->GetComponent<TrafficVehiclePath>();
  // The slots exist even without a curve to put them on, so code that walks them must cope with an
  // empty one.
  ASSERT_EQ(odd->TrafficPathSpline->slots().size(), 4u);
  for (const auto& slot : odd->TrafficPathSpline->slots()) EXPECT_FALSE(slot.linkedGenericTrafficVehicleList);
}

TEST_F(TrafficPath, MovingAPointAfterItsGraceTimeRebuildsThePathKeepingTheSlots) {
  auto laid = Lay("Ring", Circle(8, 30.0f), [](auto& l) { l.path->vehicleTemplates = {Car("Car", false)}; });
  TrafficPathSpline& spline = *laid.path->TrafficPathSpline;
  const Vector3 far{0.0f, 1.5f, 60.0f};
  // Searches the samples anew at each call, since a rebuild replaces them. At first no sample is
  // near: the ring has a radius of 30 m and the target lies 60 m from its centre.
  auto reaches = [&] {
    for (const Vector3& p : spline.movementSpline->pathVector()) if (Distance(p, far) < 0.5f) return true;
    return false;
  };
  laid.points[2]->transform()->SetPosition(far);
  Step(10);
  EXPECT_FALSE(reaches());  // still in its 2 s of grace
  // Together with the 10 steps above this makes 2.2 s, just past the grace time. The move made
  // during the grace time is not lost, only picked up later.
  RunFor(2.0f);
  EXPECT_TRUE(reaches());
  EXPECT_EQ(spline.slots().size(), 4u);
}

}  // namespace

namespace {

TEST_F(TrafficPath, EmptySlotsKeepTheirPlaceInTheFlowAndStopShortOfTheSlotAhead) {
  handler->maxPool = 0;  // pools without cars: every slot stays empty
  auto laid = Lay("Loop", Circle(12, 60.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->pathVehicledensity = 2;
  });
  TrafficPathSpline& spline = *laid.path->TrafficPathSpline;
  auto& slots = spline.slots();
  ASSERT_EQ(slots.size(), 2u);
  const float total = spline.movementSpline->totalLength();
  // Far from the camera or not, an empty slot drives on.
  camera->transform()->SetPosition({0.0f, 0.0f, 100000.0f});
  const float start = slots[0].lengthList;
  RunFor(3.0f);
  EXPECT_FALSE(slots[0].linkedGenericTrafficVehicleList);
  EXPECT_GT(slots[0].lengthList, start + 1.0f);
  // Right behind the other slot, the second one stands until it has room again.
  slots[1].lengthList = std::fmod(slots[0].lengthList + total - 1.0f, total);
  Step(2);
  const float behind = slots[1].lengthList;
  Step(10);
  EXPECT_FLOAT_EQ(slots[1].lengthList, behind);
  EXPECT_FLOAT_EQ(slots[1].speedListMultiplier, 0.0f);
  RunFor(5.0f);
  // The same wrap measures how far the slot has come, even if it crossed the end of the curve on
  // the way.
  EXPECT_GT(std::fmod(slots[1].lengthList - behind + total, total), 1.0f);
  EXPECT_GE(Distance(slots[0].positionList, slots[1].positionList), spline.emptySlotGap - 1.0f);
}

// A slot checks the lane around its place before it takes a car, and cars of other paths count
// too. The first path is laid first and gets its car, so the second slot has to stay empty.
TEST_F(TrafficPath, ASlotPutsACarOnlyOnAFreeStretchOfLane) {
  // Two lanes laid on the same points: their first slots lie on one spot.
  auto first = Lay("First", Straight(10, 20.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->pathVehicledensity = 1;
  });
  auto second = Lay("Second", Straight(10, 20.0f), [](auto& l) {
    l.path->vehicleTemplates = {Car("Car", false)};
    l.path->pathVehicledensity = 1;
  });
  auto& a = first.path->TrafficPathSpline->slots()[0];
  auto& b = second.path->TrafficPathSpline->slots()[0];
  ASSERT_TRUE(a.linkedGenericTrafficVehicleList);
  EXPECT_FALSE(b.linkedGenericTrafficVehicleList);
  EXPECT_FALSE(second.path->TrafficPathSpline->IsLaneFreeAt(b.lengthList));
  Step(10);
  EXPECT_EQ(handler->stats.overlapFrames, 0);
  // With the first car well ahead, the second slot takes a car where it is.
  a.lengthList = first.path->TrafficPathSpline->movementSpline->totalLength() * 0.25f;
  Step(2);
  EXPECT_TRUE(b.linkedGenericTrafficVehicleList);
}

}  // namespace
