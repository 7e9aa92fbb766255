#include "sandbox/traffic_clearance.h"

#include <gtest/gtest.h>

#include "sandbox/traffic_lights.h"
#include "sandbox/zones.h"
#include "traffic_world.h"

using namespace platform;
using sandbox::CarTrafficVehicle;
using sandbox::OrientedBox;
using testing_support::TrafficWorld;

namespace {

OrientedBox Box(const Vector3& centre, const Vector3& half, float yawDegrees = 0.0f) {
  OrientedBox box;
  const Quaternion q = quat::AngleAxis(yawDegrees, vec3::kUp);
  box.centre = centre;
  box.axes[0] = q * vec3::kRight;
  box.axes[1] = q * vec3::kUp;
  box.axes[2] = q * vec3::kForward;
  box.half = half;
  return box;
}

TEST(TrafficClearance, BoxesOverlapOnlyWhereTheyShareRoomBeyondTheTolerance) {
  const OrientedBox car = Box({0.0f, 1.0f, 0.0f}, {1.0f, 0.7f, 2.0f});
  struct Case {
    std::string what;
    OrientedBox other;
    float tolerance;
    bool overlaps;
  };
  const std::vector<Case> cases = {
      {"bumper to bumper, 0.5 m apart", Box({0.0f, 1.0f, 4.5f}, {1.0f, 0.7f, 2.0f}), 0.0f, false},
      {"0.5 m into each other", Box({0.0f, 1.0f, 3.5f}, {1.0f, 0.7f, 2.0f}), 0.0f, true},
      {"0.1 m into each other, a crash contact", Box({0.0f, 1.0f, 3.9f}, {1.0f, 0.7f, 2.0f}), 0.1f, false},
      {"side by side in the next lane", Box({6.0f, 1.0f, 0.0f}, {1.0f, 0.7f, 2.0f}), 0.0f, false},
      {"on the deck above", Box({0.0f, 7.0f, 0.0f}, {1.0f, 0.7f, 2.0f}), 0.0f, false},
      // Turned 45 degrees, its corner reaches x = 1.2 + 2.12 = 3.3 at most on the centre line:
      // clear of the car's side at x = 1 only when its centre is far enough out.
      {"turned across, corner short of the side", Box({3.2f, 1.0f, 0.0f}, {1.0f, 0.7f, 0.5f}, 45.0f), 0.0f, false},
      {"turned across, corner in the side", Box({1.8f, 1.0f, 0.0f}, {1.0f, 0.7f, 0.5f}, 45.0f), 0.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sandbox::BoxesOverlap(car, c.other, c.tolerance), c.overlaps) << c.what;
    EXPECT_EQ(sandbox::BoxesOverlap(c.other, car, c.tolerance), c.overlaps) << c.what;
  }
}

// Two cars outside every slot, put in place by hand.
class VehicleWatch : public TrafficWorld {
 protected:
  std::vector<CarTrafficVehicle*> cars;
  void SetUp() override {
    TrafficWorld::SetUp();
    for (const char* name : {"One", "Two"}) {
      GameObject* go = nullptr;
      {
        BuildScope scope;
        go = Instantiate(Car(name, false));
      }
      cars.push_back(go->GetComponent<CarTrafficVehicle>());
      cars.back()->canBeEnabled = true;  // the handler keeps it on
    }
  }
  void Put(CarTrafficVehicle* car, const Vector3& at) {
    car->transform()->SetPositionAndRotation(at, quat::kIdentity);
  }
};

TEST_F(VehicleWatch, TheHandlerCountsFramesWithOverlappingCarsAndTheLongestStandApartFromRedLights) {
  Put(cars[0], {50.0f, 0.0f, 0.0f});
  Put(cars[1], {50.0f, 0.0f, 8.0f});
  Step(50);
  EXPECT_EQ(handler->stats.overlapFrames, 0);
  EXPECT_NEAR(handler->stats.longestWait, 1.0, 0.05);  // both stood a second
  Put(cars[1], {50.0f, 0.0f, 2.0f});
  Step(3);
  EXPECT_EQ(handler->stats.overlapFrames, 3);
  Put(cars[1], {50.0f, 0.0f, 30.0f});
  // Held by a light that reads red, a car's stand does not count.
  GameObject* go = Make("Light");
  auto* light = go->AddComponent<sandbox::GenericTrafficLight>();
  light->state = 0;
  light->actualStateTime = 30.0f;
  cars[1]->lastDetectedThing = go;
  const double before = handler->stats.longestWait;
  for (int frame = 0; frame < 150; ++frame) {
    cars[1]->canotBeMovedBySplineCounter = 1.0f;
    cars[0]->transform()->Translate({0.0f, 0.0f, 0.002f});  // creeping 2 mm a frame still stands
    Step(1);
  }
  EXPECT_NEAR(handler->stats.longestWait, before + 3.0, 0.05);  // the creeping one
  EXPECT_EQ(cars[1]->standingTime, 0.0f);
}

}  // namespace
