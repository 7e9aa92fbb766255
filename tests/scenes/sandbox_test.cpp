#include "scenes/sandbox.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_lights.h"
#include "sandbox/traffic_path.h"
#include "sandbox/traffic_vehicle.h"
#include "scenes/build_list.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

class SandboxScene : public TestWorld {
 protected:
  std::vector<sandbox::TrafficPathSpline*> paths;

  void SetUp() override {
    engine.AddSystem<PhysicsWorld>();
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::kSandbox);
    Step(1);
    for (GameObject* go : engine.AllObjects()) {
      if (auto* spline = go->GetComponent<sandbox::TrafficPathSpline>()) paths.push_back(spline);
    }
  }
  int CarsOnPaths() const {
    int cars = 0;
    for (auto* path : paths) {
      for (const auto& slot : path->slots()) cars += slot.linkedGenericTrafficVehicleList ? 1 : 0;
    }
    return cars;
  }
};

TEST_F(SandboxScene, ComesAfterTheLevelSceneAndItsTrafficDrivesStopsAndRunsItsLightsCleanly) {
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Sandbox");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 3);
  ASSERT_EQ(paths.size(), 4u);
  // Slots beyond 190 m of the observer hold no car.
  EXPECT_GE(CarsOnPaths(), 8);
  log::Capture capture;
  RunFor(40.0f);
  const sandbox::TrafficStats& stats = sandbox::TrafficVehicleHandler::Instance->stats;
  EXPECT_GT(stats.metresTravelled, 2000.0);
  EXPECT_GE(stats.lightPhaseChanges, 4 * 3);
  EXPECT_GE(stats.redLightStops, 1);
  EXPECT_GE(stats.obstacleStops, 1);
  for (const auto& line : capture.lines()) {
    EXPECT_LT(line.level, log::Level::kWarning) << line.text;
  }
  // Every car a slot carries stands on the ground or on the overpass, upright.
  for (auto* path : paths) {
    for (const auto& slot : path->slots()) {
      auto* car = dynamic_cast<sandbox::CarTrafficVehicle*>(slot.linkedGenericTrafficVehicleList.get());
      if (!car || car->mode() != sandbox::CarTrafficVehicle::Mode::kImpostor) continue;
      const Vector3 p = car->transform()->position();
      EXPECT_GT(p.y, -0.2f) << car->gameObject()->name();
      EXPECT_LT(p.y, scenes::kOverpassHeight + 0.2f) << car->gameObject()->name();
      EXPECT_GT(Dot(car->transform()->up(), vec3::kUp), 0.9f) << car->gameObject()->name();
    }
  }
}

TEST_F(SandboxScene, TheTrafficFollowsWhateverCameraIsTheMainCameraAtTheTime) {
  Step(10);
  ASSERT_GT(CarsOnPaths(), 0);
  // A player character's camera replaces the observer, far away from every road.
  Destroy(GameObject::Find("ObserverCamera"));
  GameObject* eye = CreateGameObject("PlayerCamera");
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>();
  eye->transform().SetPosition({-2000.0f, 2.0f, -2000.0f});
  Step(3);
  EXPECT_EQ(CarsOnPaths(), 0);
  // It walks to the crossing: the slots nearby take cars again.
  eye->transform().SetPosition(scenes::kSandboxCrossing + Vector3(0.0f, 2.0f, 0.0f));
  Step(3);
  EXPECT_GT(CarsOnPaths(), 4);
}

TEST_F(SandboxScene, SomeCarsBecomeRealOrLooseUnderTheKillerTowerAndComeBack) {
  RunFor(90.0f);
  const sandbox::TrafficStats& stats = sandbox::TrafficVehicleHandler::Instance->stats;
  EXPECT_GE(stats.madeReal + stats.madeLoose, 1);
  EXPECT_LE(stats.madeImpostor, stats.madeReal);
}

}  // namespace
