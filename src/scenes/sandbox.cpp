#include "scenes/sandbox.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "sandbox/fp_character.h"
#include "sandbox/mission_kit.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_lights.h"
#include "sandbox/traffic_path.h"
#include "sandbox/traffic_vehicle.h"
#include "sandbox/zones.h"

namespace scenes {

using namespace platform;
using sandbox::SandboxSite;
using sandbox::TrafficVehiclePath;
using sandbox::TrafficVehiclePathPoint;

namespace {

constexpr float kMarkerHeight = 1.5f;  // path points float this far above the road
constexpr float kRampStart = 45.0f, kDeckStart = 70.0f, kDeckEnd = 90.0f, kRampEnd = 115.0f;

// Keeps the placed mission kit's handles on the scene's root, so code that did not build the
// scene (a headless run, a test) finds them; they go with the scene.
class SandboxMissions : public Component {
 public:
  sandbox::MissionKit kit;
};

std::shared_ptr<Material> Paint(const std::string& name, Color color) {
  auto material = std::make_shared<Material>();
  material->name = name;
  material->color = color;
  return material;
}

GameObject* Box(Transform* parent, const std::string& name, const Vector3& centre,
                const Vector3& size, const Quaternion& rotation, Color color, bool solid) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform().SetPositionAndRotation(centre, rotation);
  if (solid) go->AddComponent<BoxCollider>()->SetSize(size);
  auto* renderer = go->AddComponent<MeshRenderer>();
  renderer->SetShape(PrimitiveType::kCube, size);
  renderer->SetSharedMaterial(Paint(name, color));
  return go;
}

// Height of the avenue's surface at z on its west side (the overpass over the ring's north).
float AvenueHeight(float x, float z) {
  if (x > 10.0f || z <= kRampStart || z >= kRampEnd) return 0.0f;
  if (z < kDeckStart) return kOverpassHeight * (z - kRampStart) / (kDeckStart - kRampStart);
  if (z <= kDeckEnd) return kOverpassHeight;
  return kOverpassHeight * (kRampEnd - z) / (kRampEnd - kDeckEnd);
}

float FlatGround(float, float) { return 0.0f; }

void BuildGround(SandboxSite& site) {
  Transform* world = &site.root->transform();
  GameObject* ground = Box(world, "Ground", {0.0f, -1.0f, 0.0f},
                           {kSandboxGroundSize, 2.0f, kSandboxGroundSize}, quat::kIdentity,
                           {0.35f, 0.55f, 0.3f, 1.0f}, true);
  ground->SetTag("Ground");
  ground->GetComponent<BoxCollider>()->SetWalkable(true);
  // The overpass: a ramp up, the deck, a ramp down, all road surface.
  const Color concrete{0.6f, 0.6f, 0.62f, 1.0f};
  const float width = 14.0f, thickness = 0.5f;
  auto ramp = [&](const std::string& name, float z0, float y0, float z1, float y1) {
    const Vector3 a{0.0f, y0, z0}, b{0.0f, y1, z1};
    const Quaternion rotation = quat::LookRotation(b - a);
    const Vector3 centre = (a + b) * 0.5f - rotation * vec3::kUp * (thickness * 0.5f);
    Box(world, name, centre, {width, thickness, Distance(a, b)}, rotation, concrete, true)
        ->AddComponent<sandbox::TrafficRoad>();
  };
  ramp("OverpassRampSouth", kRampStart, 0.0f, kDeckStart, kOverpassHeight);
  ramp("OverpassDeck", kDeckStart, kOverpassHeight, kDeckEnd, kOverpassHeight);
  ramp("OverpassRampNorth", kDeckEnd, kOverpassHeight, kRampEnd, 0.0f);
}

struct Lane {
  TrafficVehiclePath* path = nullptr;
  std::vector<TrafficVehiclePathPoint*> points;
};

// A path with one point per position, each linked to the next (the last to the first).
Lane MakeLane(Transform* parent, const std::string& name, const std::vector<Vector3>& positions,
              const std::vector<Prefab>& templates) {
  Lane lane;
  GameObject* go = CreateGameObject(name, parent);
  lane.path = go->AddComponent<TrafficVehiclePath>();
  lane.path->vehicleTemplates = templates;
  for (size_t i = 0; i < positions.size(); ++i) {
    GameObject* p = CreateGameObject(name + "_Point_" + std::to_string(i + 1), &go->transform());
    p->transform().SetPosition(positions[i]);
    auto* point = p->AddComponent<TrafficVehiclePathPoint>();
    point->index = static_cast<int>(i);
    lane.points.push_back(point);
  }
  for (size_t i = 0; i < lane.points.size(); ++i) {
    lane.points[i]->LinkedNormalPathPoint = lane.points[(i + 1) % lane.points.size()];
  }
  return lane;
}

// Two lanes of one road; the second runs the other way. Each point knows its neighbour on the
// opposite lane.
std::pair<Lane, Lane> MakeRoad(Transform* parent, const std::string& name,
                               const std::vector<Vector3>& centreLine,
                               const std::vector<Prefab>& templates,
                               float (*surfaceHeight)(float x, float z)) {
  const size_t n = centreLine.size();
  std::vector<Vector3> forward(n), backward(n);
  for (size_t i = 0; i < n; ++i) {
    Vector3 d = centreLine[(i + 1) % n] - centreLine[(i + n - 1) % n];
    d.y = 0.0f;
    d = Normalized(d);
    const Vector3 right{d.z, 0.0f, -d.x};
    forward[i] = centreLine[i] + right * kLaneOffset;
    backward[n - 1 - i] = centreLine[i] - right * kLaneOffset;
  }
  for (Vector3& p : forward) p.y += surfaceHeight(p.x, p.z);
  for (Vector3& p : backward) p.y += surfaceHeight(p.x, p.z);
  std::pair<Lane, Lane> road{MakeLane(parent, name + "LaneA", forward, templates),
                             MakeLane(parent, name + "LaneB", backward, templates)};
  for (size_t i = 0; i < n; ++i) {
    road.first.points[i]->LinkedNormalPathPointReverse = road.second.points[n - 1 - i];
    road.second.points[n - 1 - i]->LinkedNormalPathPointReverse = road.first.points[i];
  }
  return road;
}

GameObject* BuildCarBody(Transform* parent, const std::string& name, const Vector3& size,
                         Color color) {
  GameObject* body = CreateGameObject(name, parent);
  auto* box = body->AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetCenter({0.0f, size.y * 0.5f + 0.3f, 0.0f});
  auto* shell = CreateGameObject(name + "Shell", &body->transform());
  shell->transform().SetLocalPosition({0.0f, size.y * 0.5f + 0.3f, 0.0f});
  auto* renderer = shell->AddComponent<MeshRenderer>();
  renderer->SetShape(PrimitiveType::kCube, size);
  renderer->SetSharedMaterial(Paint(name, color));
  return body;
}

// A traffic car template: the impostor (with its body and turning wheels) and, when asked,
// the physics car with its driver.
Prefab CarTemplate(const std::string& name, const Vector3& size, Color color, float maxSpeed,
                   bool withRealBody) {
  return Prefab(name, [=]() {
    GameObject* root = CreateGameObject(name);
    auto* car = root->AddComponent<sandbox::CarTrafficVehicle>();
    car->impostorMaxSpeed = maxSpeed;
    car->hudName = name;
    GameObject* impostor = CreateGameObject("Impostor", &root->transform());
    GameObject* body = BuildCarBody(&impostor->transform(), "CarBody", size, color);
    const float wx = size.x * 0.5f, wz = size.z * 0.35f;
    const Vector3 wheels[4] = {{-wx, 0.35f, wz}, {wx, 0.35f, wz}, {-wx, 0.35f, -wz}, {wx, 0.35f, -wz}};
    for (int w = 0; w < 4; ++w) {
      GameObject* wheel = CreateGameObject("Wheel_" + std::to_string(w + 1), &body->transform());
      wheel->transform().SetLocalPosition(wheels[w]);
      wheel->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCylinder, {0.7f, 0.25f, 0.7f});
      wheel->AddComponent<sandbox::CarTrafficVehicleWheelsRotator>()->forward = w < 2;
    }
    if (withRealBody) {
      GameObject* real = BuildCarBody(&root->transform(), "Real", size, color);
      auto* rb = real->AddComponent<Rigidbody>();
      rb->SetMass(1200.0f);
      rb->SetConstraints(RigidbodyConstraints::kFreezeRotationX |
                         RigidbodyConstraints::kFreezeRotationZ);
      real->AddComponent<sandbox::TrafficCarController>();
    }
    return root;
  });
}

void BuildRoads(SandboxSite& site) {
  Transform* roads = &CreateGameObject("Roads", &site.root->transform())->transform();
  const std::vector<Prefab> templates = {
      CarTemplate("Sedan", {1.9f, 1.3f, 4.2f}, {0.8f, 0.15f, 0.1f, 1.0f}, 20.0f, true),
      CarTemplate("Van", {2.1f, 1.9f, 5.0f}, {0.9f, 0.9f, 0.85f, 1.0f}, 16.0f, false)};

  // The ring: sixteen points on a circle, the curve drawn through evenly spaced step points.
  std::vector<Vector3> ring;
  for (int k = 0; k < 16; ++k) {
    const float a = static_cast<float>(k) * 22.5f * mathf::kDeg2Rad;
    ring.emplace_back(std::cos(a) * kRingRadius, kMarkerHeight, std::sin(a) * kRingRadius);
  }
  auto [ringA, ringB] = MakeRoad(roads, "Ring", ring, templates, FlatGround);
  for (Lane* lane : {&ringA, &ringB}) {
    lane->path->useStepSplinePoints = true;
    lane->path->CarsSpeedMultiplier = 0.6f;
  }

  // The avenue: a rectangle through the crossing, over the overpass, round its far side; the
  // curve goes straight through its points every 25 m.
  std::vector<Vector3> avenue;
  const float step = 25.0f;
  for (float z = -kAvenueHalfLength; z < kAvenueHalfLength; z += step) avenue.emplace_back(0.0f, kMarkerHeight, z);
  for (float x = 0.0f; x < kAvenueEast; x += step) avenue.emplace_back(x, kMarkerHeight, kAvenueHalfLength);
  for (float z = kAvenueHalfLength; z > -kAvenueHalfLength; z -= step) avenue.emplace_back(kAvenueEast, kMarkerHeight, z);
  for (float x = kAvenueEast; x > 0.0f; x -= step) avenue.emplace_back(x, kMarkerHeight, -kAvenueHalfLength);
  auto [avenueA, avenueB] = MakeRoad(roads, "Avenue", avenue, templates, AvenueHeight);
  for (Lane* lane : {&avenueA, &avenueB}) lane->path->CarsSpeedMultiplier = 1.6f;

  // A driveway off the avenue's east side, back onto it two points further on.
  size_t from = 0;
  for (size_t i = 0; i < avenueA.points.size(); ++i) {
    const Vector3 p = avenueA.points[i]->transform()->position();
    if (p.x > kAvenueEast - 10.0f && std::abs(p.z - 25.0f) < 1.0f) from = i;
  }
  GameObject* drive = CreateGameObject("AvenueLaneA_Driveway", avenueA.path->transform());
  drive->transform().SetPosition({kAvenueEast - 30.0f, kMarkerHeight, 0.0f});
  auto* driveway = drive->AddComponent<TrafficVehiclePathPoint>();
  driveway->type = TrafficVehiclePathPoint::cType::special;
  driveway->probability = 40;
  driveway->LinkedNormalPathPoint = avenueA.points[(from + 2) % avenueA.points.size()];
  avenueA.points[from]->LinkedSpecialTrafficVehiclePathPointList.emplace_back(driveway);

  // Road surfaces to look at (the ground carries the cars).
  const Color asphalt{0.2f, 0.2f, 0.22f, 1.0f};
  auto paint = [&](const std::vector<Vector3>& line, const std::string& name) {
    for (size_t i = 0; i < line.size(); ++i) {
      Vector3 a = line[i], b = line[(i + 1) % line.size()];
      a.y = b.y = 0.02f;
      if (name == "Avenue" && (AvenueHeight(a.x, a.z) > 0.0f || AvenueHeight(b.x, b.z) > 0.0f)) continue;
      Box(roads, name + "Surface_" + std::to_string(i + 1), (a + b) * 0.5f,
          {4.0f * kLaneOffset, 0.02f, Distance(a, b) + 2.0f}, quat::LookRotation(b - a), asphalt, false);
    }
  };
  paint(ring, "Ring");
  paint(avenue, "Avenue");
}

sandbox::ComplexTrafficLight* MakeLight(Transform* parent, const std::string& name,
                                        const Vector3& stopLine) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform().SetPosition(stopLine);
  auto* trigger = go->AddComponent<BoxCollider>();
  trigger->SetIsTrigger(true);
  trigger->SetSize({3.5f, 3.0f, 3.5f});
  auto* light = go->AddComponent<sandbox::ComplexTrafficLight>();
  GameObject* lamp = CreateGameObject(name + "_Lamp", &go->transform());
  lamp->transform().SetLocalPosition({0.0f, 3.5f, 0.0f});
  auto* renderer = lamp->AddComponent<MeshRenderer>();
  renderer->SetShape(PrimitiveType::kCube, {0.6f, 0.6f, 0.6f});
  light->actualRenderer = renderer;
  GameObject* text = CreateGameObject("TimeText", &go->transform());
  text->transform().SetLocalPosition({0.0f, 4.5f, 0.0f});
  light->TimeText = text->AddComponent<Text>();
  return light;
}

void BuildCrossingLights(SandboxSite& site) {
  GameObject* zoneObject = CreateGameObject("CrossingLightsZone", &site.root->transform());
  zoneObject->transform().SetPosition(site.crossing);
  auto* zone = zoneObject->AddComponent<sandbox::ComplexTrafficLightsZone>();
  const float y = kMarkerHeight;
  const float c = site.crossing.z;
  auto group = [&](const std::string& name, bool inversed,
                   std::vector<std::pair<std::string, Vector3>> lights) {
    GameObject* go = CreateGameObject(name, &zoneObject->transform());
    auto* g = go->AddComponent<sandbox::ComplexTrafficLightsGroup>();
    g->inversed = inversed;
    for (auto& [lightName, at] : lights) g->lights.emplace_back(MakeLight(&go->transform(), lightName, at));
    zone->groups.emplace_back(g);
  };
  // Avenue traffic first; the ring waits, then they swap.
  group("AvenueLights", false,
        {{"AvenueNorthbound", {kLaneOffset, y, c - 12.0f}},
         {"AvenueSouthbound", {-kLaneOffset, y, c + 12.0f}}});
  const float outer = kRingRadius + kLaneOffset, inner = kRingRadius - kLaneOffset;
  group("RingLights", true,
        {{"RingEastbound", {-10.0f, y, -std::sqrt(outer * outer - 100.0f)}},
         {"RingWestbound", {10.0f, y, -std::sqrt(inner * inner - 100.0f)}}});
}

void BuildZones(SandboxSite& site) {
  // Traffic does not stop on the overpass.
  GameObject* overpass = CreateGameObject("OverpassNonStopZone", &site.root->transform());
  overpass->transform().SetPosition({0.0f, kOverpassHeight + 1.5f, (kDeckStart + kDeckEnd) * 0.5f});
  auto* box = overpass->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({14.0f, 3.0f, kDeckEnd - kDeckStart});
  overpass->AddComponent<sandbox::NonStopZone>();
  // The square where pickups lie frightens people when cars race past.
  GameObject* square = CreateGameObject("SquareScaryZone", &site.root->transform());
  square->transform().SetPosition(site.pickupSpot + Vector3(0.0f, 1.5f, 0.0f));
  auto* sphere = square->AddComponent<SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(12.0f);
  square->AddComponent<sandbox::ScaryZone>();
  // A tower by the ring that throws vehicle killers at passing cars.
  GameObject* tower = Box(&site.root->transform(), "KillerTower", {-62.0f, 3.0f, -40.0f},
                          {3.0f, 6.0f, 3.0f}, quat::kIdentity, {0.4f, 0.3f, 0.3f, 1.0f}, true);
  GameObject* thrower = CreateGameObject("KillerThrower", &tower->transform());
  thrower->transform().SetLocalPosition({0.0f, 4.0f, 0.0f});
  auto* throws = thrower->AddComponent<sandbox::TrafficVehicleKillerThrower>();
  throws->autoThrowInterval = 5.0f;
  throws->autoThrowRange = 40.0f;
}

void BuildTrafficHandler(SandboxSite& site) {
  GameObject* go = CreateGameObject("TrafficVehicleHandler", &site.root->transform());
  auto* handler = go->AddComponent<sandbox::TrafficVehicleHandler>();
  // Slots far from the camera give their cars back to the pools.
  handler->workingDistance = 190.0f;
}

constexpr float kKerbFromLane = 5.0f;  // metres from a lane's centre to the drive's target

// The mission kit on the west side of the ring's inside, between the ring and the avenue: the
// markers a few steps from the player's start, money on the square, the gang, a bystander and
// the pedestrians on open ground off every lane; the drive ends by the avenue's far side.
void PlaceMissionKit(const SandboxSite& site) {
  const Vector3 start = site.playerStart;
  sandbox::MissionSite m;
  m.playerStart = start;
  m.playerYaw = 0.0f;
  m.carSpot = start + Vector3(5.0f, 0.0f, 0.0f);
  m.driveMarker = start + Vector3(0.0f, 0.0f, 6.0f);
  // At the kerb beside the road point, on the player's side: a car parked there leaves the lane
  // free (the traffic stops for the player's car and cannot pass it).
  Vector3 toStart = start - site.roadPoint;
  toStart.y = 0.0f;
  m.driveTarget = site.roadPoint + Normalized(toStart) * kKerbFromLane;
  m.cashMarker = start + Vector3(6.0f, 0.0f, 6.0f);
  m.killMarker = start + Vector3(-6.0f, 0.0f, 6.0f);
  m.storyMarker = start + Vector3(0.0f, 0.0f, -6.0f);
  m.enemySpots = {start + Vector3(-12.0f, 0.0f, 20.0f), start + Vector3(-16.0f, 0.0f, 22.0f)};
  m.bystanderSpots = {start + Vector3(-26.0f, 0.0f, 8.0f)};  // well clear of the line of fire
  m.pickupSpots.clear();
  for (int k = 0; k < 8; ++k) {
    m.pickupSpots.push_back(site.pickupSpot + Vector3(static_cast<float>(k) - 3.5f, 0.0f, 0.0f));
  }
  m.pedestrianSpots = {site.pickupSpot + Vector3(-5.0f, 0.0f, -8.0f),
                       start + Vector3(10.0f, 0.0f, -20.0f)};
  m.crateSpots = {start + Vector3(0.0f, 0.0f, 15.0f), start + Vector3(3.0f, 0.0f, 15.0f)};
  sandbox::MissionKit kit = sandbox::BuildMissionKit(m);
  // The player's car, driven or parked, is something the traffic stops for.
  if (kit.car) kit.car->gameObject()->AddComponent<sandbox::TrafficObstacle>();
  site.root->AddComponent<SandboxMissions>()->kit = std::move(kit);
}

}  // namespace

SandboxSite BuildSandbox() {
  TrafficVehiclePath::ResetShared();
  RenderSettings::Reset();
  SandboxSite site;
  site.root = CreateGameObject("Sandbox");
  site.roadPoint = kSandboxRoadPoint;
  site.pickupSpot = kSandboxPickupSpot;
  site.crossing = kSandboxCrossing;
  site.playerStart = kSandboxPlayerStart;
  // Order matters: the handler and the camera (the mission kit's character brings it) exist
  // before the paths start, and the ground before the paths snap their cars onto it.
  BuildTrafficHandler(site);
  PlaceMissionKit(site);
  BuildGround(site);
  BuildRoads(site);
  BuildCrossingLights(site);
  BuildZones(site);
  return site;
}

const sandbox::MissionKit* SandboxMissionKit() {
  GameObject* root = GameObject::Find(kSandbox);
  auto* missions = root ? root->GetComponent<SandboxMissions>() : nullptr;
  return missions ? &missions->kit : nullptr;
}

}  // namespace scenes
