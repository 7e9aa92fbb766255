/*
 * Runs the sandbox scene frame by frame and checks how its traffic, missions, screen texts and
 * weapon overlay behave together. The fixture loads the scene, then collects the traffic paths and
 * the mission kit that the tests work from. Tests advance time with Step or RunFor, then read the
 * cars through the paths' slots and the running totals through the traffic handler's shared
 * instance. Several move a camera, the character or a car by hand and give the traffic a few
 * frames to react before they look again.
 */
#include "scenes/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/gui.h"
#include "sandbox/catchable_items.h"
#include "sandbox/fp_character.h"
#include "sandbox/mission_kinds.h"
#include "sandbox/mission_kit.h"
#include "sandbox/mission_pilot.h"
#include "sandbox/pedestrian.h"
#include "sandbox/sandbox_fixture.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_lights.h"
#include "sandbox/traffic_path.h"
#include "sandbox/traffic_vehicle.h"
#include "scenes/build_list.h"
#include "support/test_world.h"
#include "weapons/crosshair.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_controller.h"
#include "weapons/gun_effects.h"
#include "weapons/weapon_selection.h"

using namespace platform;
using sandbox_test::SandboxWorld;

namespace {

// The scene as a level loads it, with its mission files in a fresh data folder.
class SandboxScene : public SandboxWorld {
 protected:
  // Plain pointers into the loaded scene, gathered once in SetUp; a test that loads another scene
  // has to gather them again.
  std::vector<sandbox::TrafficPathSpline*> paths;
  const sandbox::MissionKit* kit = nullptr;

  // The order matters: physics and the scene list have to be in place before the load, and a frame
  // runs before the objects are searched. A fatal assertion here keeps the test body from running,
  // so the tests use `kit` and its character without checking them again.
  void SetUp() override {
    engine.AddSystem<PhysicsWorld>();
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::kSandbox);
    Step(1);
    for (GameObject* go : engine.AllObjects()) {
      if (auto* spline = go->GetComponent<sandbox::TrafficPathSpline>()) paths.push_back(spline);
    }
    kit = scenes::SandboxMissionKit();
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(kit->character);
  }
  // Metres from `at` to the nearest lane's curve.
  float LaneClearance(const Vector3& at) const {
    // Starts far above real distances so that the first path replaces it; with no paths the result
    // stays at 1e9.
    float nearest = 1e9f;
    for (auto* path : paths) {
      float metres = 0.0f;
      // The distance comes back through the second argument; the return value is not needed here.
      path->NearestLength(at, &metres);
      nearest = std::min(nearest, metres);
    }
    return nearest;
  }
  int CarsOnPaths() const {
    int cars = 0;
    for (auto* path : paths) {
      // An empty slot holds a null pointer and adds nothing, so the sum is the number of occupied
      // slots over the gathered paths.
      for (const auto& slot : path->slots()) cars += slot.linkedGenericTrafficVehicleList ? 1 : 0;
    }
    return cars;
  }
};

TEST_F(SandboxScene, ComesAfterTheLevelSceneAndItsTrafficDrivesStopsAndRunsItsLightsCleanly) {
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Sandbox");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 3);
  ASSERT_EQ(paths.size(), 4u);
  // Slots beyond 190 m of the character's camera hold no car.
  EXPECT_GE(CarsOnPaths(), 8);
  // Capturing starts after the scene has loaded, so the check below covers only what is logged
  // during the 40 seconds of driving.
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
      // The cast gives null for an empty slot and for a vehicle of another kind. Both are skipped,
      // as are cars not in impostor mode, so the height and tilt limits apply to impostors alone.
      auto* car = dynamic_cast<sandbox::CarTrafficVehicle*>(slot.linkedGenericTrafficVehicleList.get());
      if (!car || car->mode() != sandbox::CarTrafficVehicle::Mode::kImpostor) continue;
      const Vector3 p = car->transform()->position();
      EXPECT_GT(p.y, -0.2f) << car->gameObject()->name();
      EXPECT_LT(p.y, scenes::kOverpassHeight + 0.2f) << car->gameObject()->name();
      // The dot product of two unit vectors is the cosine of the angle between them, so 0.9 allows
      // a tilt of about 25 degrees.
      EXPECT_GT(Dot(car->transform()->up(), vec3::kUp), 0.9f) << car->gameObject()->name();
    }
  }
}

TEST_F(SandboxScene, TheMoneyStandsInTheTopRightCornerAndTheMissionTextsApartAboveAndBelow) {
  const float w = static_cast<float>(ViewSize::width()), h = static_cast<float>(ViewSize::height());
  // Takes the midpoint of two opposite corners of the first object with that name. An unknown name
  // is recorded as a failure and gives (0, 0), so the remaining checks still run.
  auto centre = [this](const std::string& name) {
    for (GameObject* go : engine.AllObjects()) {  // shown or not
      if (go->name() != name) continue;
      const auto c = RectTransform::Of(go)->GetWorldCorners();
      return Vector2((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2);
    }
    ADD_FAILURE() << name;
    return Vector2(0.0f);
  };
  const Vector2 money = centre("ScoreText");
  // World corners grow upwards in y, so a large y is high on the screen: in a 1280 x 720 view the
  // money's centre must lie right of 960 and above 612.
  EXPECT_GT(money.x, w * 0.75f);
  EXPECT_GT(money.y, h * 0.85f);
  EXPECT_LT(centre("MissionDescriptionText").y, h * 0.3f) << "low on the screen";
  EXPECT_GT(centre("MissionMinimalInformationText").y, h * 0.7f) << "high on the screen";
}

TEST_F(SandboxScene, TheTrafficFollowsWhateverCameraIsTheMainCameraAtTheTime) {
  Step(10);
  ASSERT_GT(CarsOnPaths(), 0);
  // Another camera takes over from the character's, far away from every road.
  kit->mainCamera->SetTag("Untagged");
  // The old camera has lost its tag by now, so this one is the only candidate when the traffic
  // next looks for the main camera.
  GameObject* eye = CreateGameObject("PlayerCamera");
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>();
  eye->transform().SetPosition({-2000.0f, 2.0f, -2000.0f});
  Step(3);
  // At this distance every slot is out of range, so the cars already on the paths must be taken
  // off too, not merely no new ones added.
  EXPECT_EQ(CarsOnPaths(), 0);
  // It walks to the crossing: the slots nearby take cars again.
  eye->transform().SetPosition(scenes::kSandboxCrossing + Vector3(0.0f, 2.0f, 0.0f));
  Step(3);
  EXPECT_GT(CarsOnPaths(), 4);
}

TEST_F(SandboxScene, SomeCarsBecomeRealOrLooseUnderTheKillerTowerAndComeBack) {
  RunFor(90.0f);
  const sandbox::TrafficStats& stats = sandbox::TrafficVehicleHandler::Instance->stats;
  // Either outcome counts, since which one a car meets depends on how the run unfolds.
  EXPECT_GE(stats.madeReal + stats.madeLoose, 1);
  // A car has to be made real before it can turn back into an impostor: with 3 made real, at most
  // 3 returns are possible.
  EXPECT_LE(stats.madeImpostor, stats.madeReal);
}

TEST_F(SandboxScene, TheMissionKitStandsOnOpenGroundOffTheLanesAndItsCameraIsTheOnlyMainCamera) {
  int mainCameras = 0;
  for (Camera* camera : Camera::allCameras()) mainCameras += camera->CompareTag("MainCamera") ? 1 : 0;
  EXPECT_EQ(mainCameras, 1);
  ASSERT_NE(Camera::main(), nullptr);
  EXPECT_EQ(Camera::main()->gameObject(), kit->mainCamera.get());
  EXPECT_EQ(sandbox::TrafficVehicleHandler::Instance->ActiveCamera(), Camera::main());

  // What the player walks to, shoots or picks up: on solid ground, clear of every lane (a lane
  // is 6 m wide on either side of its curve).
  struct Spot {
    std::string what;
    Vector3 at;
  };
  std::vector<Spot> spots = {{"character", kit->character->transform()->position()},
                             {"car", kit->car->transform()->position()}};
  // The missions have different classes, so each pointer is cast to the shared base to fit in one
  // list.
  for (sandbox::GenericMission* m : {static_cast<sandbox::GenericMission*>(kit->drive.get()),
                                     static_cast<sandbox::GenericMission*>(kit->cash.get()),
                                     static_cast<sandbox::GenericMission*>(kit->kill.get()),
                                     static_cast<sandbox::GenericMission*>(kit->story.get())}) {
    spots.push_back({m->gameObject()->name(), m->transform()->position()});
  }
  for (const auto& e : kit->enemies) spots.push_back({e->gameObject()->name(), e->transform()->position()});
  for (const auto& c : kit->crates) spots.push_back({c->gameObject()->name(), c->transform()->position()});
  for (const auto& p : kit->placedPickups) spots.push_back({p->gameObject()->name(), p->transform()->position()});
  for (const auto* people : {&kit->bystanders, &kit->pedestrians}) {
    for (const auto& p : *people) {
      // A walker is judged by the corners of its route, not by where it happens to stand now.
      for (const Vector3& corner : p->walkPoints) spots.push_back({p->gameObject()->name(), corner});
    }
  }
  for (const Spot& spot : spots) {
    // The 6 m half width of a lane plus 2 m to spare.
    EXPECT_GT(LaneClearance(spot.at), 8.0f) << spot.what;
    RaycastHit hit;
    // The ray starts half a metre up whatever the spot's own height, so anything higher overhead
    // cannot be hit in place of the ground.
    ASSERT_TRUE(Physics::Raycast({spot.at.x, 0.5f, spot.at.z}, vec3::kDown, hit, 5.0f)) << spot.what;
    EXPECT_TRUE(hit.collider->CompareTag("Ground")) << spot.what << " stands on " << hit.collider->name();
  }
  // The drive ends at the avenue's kerb.
  const float kerb = LaneClearance(kit->drive->placeToGo->transform().position());
  // The destination is the exception to the 8 m rule above: it must be close enough to the road to
  // drive up to, yet not in the middle of the lane.
  EXPECT_GT(kerb, 3.0f);
  EXPECT_LT(kerb, 8.0f);
}

TEST_F(SandboxScene, TheTrafficKeepsDrivingAroundTheCharacterAndStopsForItAndItsCarOnALane) {
  RunFor(5.0f);
  // A reference to the live totals, so the distance has to be copied into `before` for the
  // difference to mean anything.
  sandbox::TrafficStats& stats = sandbox::TrafficVehicleHandler::Instance->stats;
  const double before = stats.metresTravelled;
  RunFor(20.0f);
  EXPECT_GT(stats.metresTravelled - before, 1000.0);

  struct Case {
    std::string what;
    GameObject* thing;
    float height;  // of its origin above the road
  };
  const std::vector<Case> cases = {{"the character on foot", kit->character->gameObject(), 0.05f},
                                   {"the player's car", kit->car->gameObject(), 0.75f}};
  for (const Case& c : cases) {
    // It turns up on the ring's lane a few metres ahead of a car driving there.
    sandbox::CarTrafficVehicle* car = nullptr;
    for (auto* path : paths) {
      // Finding "Ring" at position 0 means the name starts with it; other paths are skipped.
      if (path->gameObject()->name().rfind("Ring", 0) != 0) continue;
      for (const auto& slot : path->slots()) {
        auto* v = dynamic_cast<sandbox::CarTrafficVehicle*>(slot.linkedGenericTrafficVehicleList.get());
        // Only a car that is moving now will do, because the test has to see it stop. The search
        // does not break off, so the last match is used.
        if (v && v->mode() == sandbox::CarTrafficVehicle::Mode::kImpostor && v->CanBeMovedBySpline()) car = v;
      }
    }
    ASSERT_NE(car, nullptr) << c.what;
    const Vector3 home = c.thing->transform().position();
    Vector3 ahead = car->transform()->position() + car->moveDirection * 5.0f;
    // The height is set per thing because the origins differ: 0.05 m for the character, 0.75 m for
    // the car.
    ahead.y = c.height;
    c.thing->transform().SetPosition(ahead);
    Step(5);
    EXPECT_EQ(car->lastDetectedThing.get(), c.thing) << c.what;
    EXPECT_FALSE(car->CanBeMovedBySpline()) << c.what;
    // Back off the road, the car drives on.
    c.thing->transform().SetPosition(home);
    // Gives the car time to notice that the lane is clear. Moving the thing home also keeps the
    // first case from blocking the road in the second.
    RunFor(1.5f);
    EXPECT_TRUE(car->CanBeMovedBySpline()) << c.what;
  }
}

TEST_F(SandboxScene, TheScriptedPlayerDrivesThroughTheTrafficAndIsPaidForTheDriveMission) {
  auto* pilot = Make("Pilot")->AddComponent<sandbox::MissionPilot>();
  pilot->kit = *kit;
  // Ends as soon as the mission is done; the limit of 3000 frames turns a stuck pilot into a
  // failed check instead of an endless loop. The joined events then tell how far it got.
  for (int frame = 0; frame < 3000 && kit->drive->state != sandbox::cState::done; ++frame) Step();
  const auto& report = pilot->report();
  std::string events;
  for (const std::string& e : report.events) events += e + "; ";
  EXPECT_EQ(kit->drive->state, sandbox::cState::done) << events;
  EXPECT_GE(report.missionsPaid, 1) << events;
  EXPECT_EQ(report.missionsFailed, 0) << events;
  EXPECT_GT(report.money, report.moneyAtStart);
  // Finding the text at position 0 means the saved file begins with exactly this line; what
  // follows it is left open.
  EXPECT_EQ(sandbox_test::ReadFile(sandbox::MissionDiskSaver::FilePath()).rfind("Mission_1 = 0\n", 0), 0u);
  // Parked at the target, the car leaves the lanes free.
  EXPECT_GT(LaneClearance(kit->car->transform()->position()), 4.0f);
}

}  // namespace

TEST_F(SandboxScene, WithTheRifleOutTheFramesDrawTheCrossAtTheScreenCentreAndTheAmmunitionAndGrenadeCounts) {
  ScriptedInput input;
  input.TapKey(KeyCode::kAlpha1);
  // Time for the switch to finish; the overlay is read only once the rifle is selected and active.
  RunFor(0.8f);
  ASSERT_EQ(kit->weapons->selectedWeapon, 1);
  const weapons::Gun_Controller& rifle = *kit->guns[1];
  ASSERT_TRUE(rifle.gameObject()->activeInHierarchy());

  std::vector<Rect> boxes;
  std::vector<std::string> labels;
  std::vector<Rect> labelRects;
  // Boxes are taken as the cross and everything else as text. Each text and its rectangle are
  // added together, so one index fits both lists.
  for (const GuiCommand& command : Gui::Commands()) {
    if (command.kind == GuiCommand::Kind::kBox) {
      boxes.push_back(command.rect);
    } else {
      labels.push_back(command.text);
      labelRects.push_back(command.rect);
    }
  }
  // Each box lies on one arm of the cross, the four around the centre of the view.
  const Vector2 centre{ViewSize::width() / 2.0f, ViewSize::height() / 2.0f};
  ASSERT_EQ(boxes.size(), 4u);
  Vector2 sum{0.0f, 0.0f};
  for (const Rect& box : boxes) {
    sum += box.center();
    EXPECT_FALSE(box.Contains(centre)) << "the cross leaves its centre open";
  }
  // The average of the four box centres must be the view's centre, so an arm shifted to one side
  // fails even though no box covers the middle.
  EXPECT_NEAR(sum.x / 4.0f, centre.x, 0.01f);
  EXPECT_NEAR(sum.y / 4.0f, centre.y, 0.01f);
  EXPECT_NEAR(boxes[0].center().x, centre.x, 0.01f);
  EXPECT_LT(boxes[0].center().y, centre.y) << "the first box is above the centre, top-left origin";

  const std::string ammo = std::to_string(rifle.clip) + "/" + std::to_string(rifle.AmmoReserve);
  const std::vector<std::string> expected{ammo, std::to_string(kit->grenadeSlot->grenadeQuantity)};
  // Sorting copies makes the drawing order irrelevant, while any extra or absent text still fails.
  // `labels` itself stays unsorted because its positions are needed to look up the rectangle
  // below.
  std::vector<std::string> sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(sorted, sortedExpected);
  const auto at = std::find(labels.begin(), labels.end(), ammo);
  ASSERT_NE(at, labels.end());
  EXPECT_EQ(labelRects[static_cast<size_t>(at - labels.begin())],
            (Rect{20.0f, ViewSize::height() - 40.0f, 100.0f, 50.0f}))
      << "the ammunition count sits at the bottom-left corner";
}
