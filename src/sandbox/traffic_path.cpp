/*
 * Links path points into a weighted graph, rebuilds a path's spline when one of its points moves,
 * and keeps the pools of switched-off vehicles that paths draw from. On its first enable a path
 * sorts its child points, joins or creates a pool for each template, and then builds its spline
 * from the normal points. The pool list and both counters are static and shared by the paths.
 * Pools are filled from the handler's maxPool, so the handler must be awake before the first path
 * is enabled.
 */
#include "sandbox/traffic_path.h"

#include <algorithm>

#include "platform/render/render_state.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_vehicle.h"

namespace sandbox {

using platform::GameObject;
using platform::Ref;
using platform::Transform;
using platform::Vector3;
namespace log = platform::log;

int GenericTrafficVehiclePool::GENERIC_TRAFFIC_VEHICLE_POOL_INDEX = 0;
int TrafficVehiclePath::PATH_INDEX = 0;
std::vector<std::shared_ptr<GenericTrafficVehiclePool>>
    TrafficVehiclePath::GenericTrafficVehiclePoolList;

// With a parent the name is looked up only below it. Without one, a found object counts only if it
// sits at the top of the scene; a nested namesake is passed over and a new container is made.
GameObject* FindOrCreateContainer(const std::string& name, Transform* parent) {
  if (parent) {
    if (Transform* child = parent->Find(name)) return child->gameObject();
  } else if (GameObject* found = GameObject::Find(name); found && !found->transform().parent()) {
    return found;
  }
  return platform::CreateGameObject(name, parent);
}

// ---- path points ----

void TrafficVehiclePathPoint::BuildTotalList() {
  // The normal link goes in first because PickPathPoint falls back to the front entry. Negative
  // probabilities count as 0 here and there, which keeps the total and the running sum in step.
  LinkedTotalTrafficVehiclePathPointList.clear();
  if (LinkedNormalPathPoint) LinkedTotalTrafficVehiclePathPointList.push_back(LinkedNormalPathPoint);
  for (const auto& branch : LinkedSpecialTrafficVehiclePathPointList) {
    if (branch) LinkedTotalTrafficVehiclePathPointList.push_back(branch);
  }
  totalProbability = 0;
  for (const auto& p : LinkedTotalTrafficVehiclePathPointList) {
    totalProbability += std::max(0, p->probability);
  }
}

void TrafficVehiclePathPoint::Awake() {
  // Taken at the start so that the first Update rebuilds the spline only if the point has really
  // moved since.
  basePosition = transform()->position();
  BuildTotalList();
  for (auto* renderer : GetComponents<platform::Renderer>()) renderer->SetEnabled(false);
  if (!GetComponent<platform::Rigidbody>()) {
    gameObject()->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  }
  // Vehicles learn their next point from this volume.
  if (!GetComponent<platform::Collider>()) {
    auto* sphere = gameObject()->AddComponent<platform::SphereCollider>();
    sphere->SetRadius(1.0f);
    sphere->SetIsTrigger(true);
  }
}

void TrafficVehiclePathPoint::OnEnable() {
  // Repeated enabling must not add the point to the handler's list twice.
  if (registered_) return;
  registered_ = true;
  if (TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get()) {
    handler->TrafficVehiclePathPointList.emplace_back(this);
  } else {
    log::Warning("Warning: There is no TrafficVehicleHandler in the scene!");
  }
}

void TrafficVehiclePathPoint::Update() {
  // A move made during the wait is not lost: basePosition stays as it was, so the first check
  // afterwards still sees the difference.
  if (timeBeforeAllowChanges > 0.0f) {
    timeBeforeAllowChanges -= platform::Time::deltaTime();
    return;
  }
  // Folds the version and address of this transform and its ancestors into one number, so an
  // unchanged chain skips the position check. The address matters when the point gets a new parent
  // that happens to have the same version.
  uint64_t chain = 0xcbf29ce484222325ull;
  for (const Transform* t = transform(); t; t = t->parent()) {
    chain = (chain ^ t->version()) * 0x100000001b3ull;
    chain = (chain ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 0x100000001b3ull;
  }
  if (chain == chainVersion_) return;
  chainVersion_ = chain;
  const Vector3 now = transform()->position();
  // A changed chain that leaves the world position alone, such as a turn of the point in place,
  // does not rebuild the spline.
  if (now != basePosition) {
    basePosition = now;
    if (linkedPath) linkedPath->CreatePathSpline(false);
  }
}

// Walks the running sum until it passes r. With probabilities 20, 30 and 50, r from 0 to 19 picks
// the first, 20 to 49 the second and 50 to 99 the third. A link of probability 0 is not picked by
// the sum, but if all are 0 the front entry is returned.
TrafficVehiclePathPoint* TrafficVehiclePathPoint::PickPathPoint(int r) const {
  if (LinkedTotalTrafficVehiclePathPointList.empty()) return nullptr;
  int sum = 0;
  for (const auto& p : LinkedTotalTrafficVehiclePathPointList) {
    if (!p) continue;
    sum += std::max(0, p->probability);
    if (sum > r) return p.get();
  }
  return LinkedTotalTrafficVehiclePathPointList.front().get();
}

TrafficVehiclePathPoint* TrafficVehiclePathPoint::GetRandomPathPoint() {
  if (LinkedTotalTrafficVehiclePathPointList.empty()) return nullptr;
  // The range comes from the last BuildTotalList while PickPathPoint reads the current
  // probabilities, so call BuildTotalList after changing links or probabilities.
  return PickPathPoint(platform::Random::Range(0, totalProbability));
}

// ---- pools and paths ----

bool GenericTrafficVehiclePool::ServesPath(const TrafficVehiclePath* path) const {
  return std::any_of(linkedTrafficVehiclePath.begin(), linkedTrafficVehiclePath.end(),
                     [path](const Ref<TrafficVehiclePath>& p) { return p.get() == path; });
}

// Drops the shared list and restarts the numbering; the containers and vehicles in the scene are
// not destroyed here.
void TrafficVehiclePath::ResetShared() {
  PATH_INDEX = 0;
  GenericTrafficVehiclePoolList.clear();
  // Pool containers are numbered afresh in every scene.
  GenericTrafficVehiclePool::GENERIC_TRAFFIC_VEHICLE_POOL_INDEX = 0;
}

void TrafficVehiclePath::OnEnable() {
  // A second run would link the path to its pools again and add another spline component.
  if (started_) return;
  started_ = true;
  StartPath();
}

void TrafficVehiclePath::OnDestroy() { ResetShared(); }

void TrafficVehiclePath::StartPath() {
  ++PATH_INDEX;
  NormalTrafficVehiclePathPointList.clear();
  SpecialTrafficVehiclePathPointList.clear();
  for (Transform* child : transform()->children()) {
    auto* point = child->gameObject()->GetComponent<TrafficVehiclePathPoint>();
    if (!point) {
      log::Warning("WARNING: {} is not a TrafficVehiclePathPoint but it's inside a "
                   "TrafficVehiclePath {}",
                   child->name(), gameObject()->name());
      continue;
    }
    // The point's Update needs this link to ask for a new spline when it moves.
    point->linkedPath = this;
    (point->type == TrafficVehiclePathPoint::cType::normal ? NormalTrafficVehiclePathPointList
                                                           : SpecialTrafficVehiclePathPointList)
        .emplace_back(point);
  }
  if (vehicleTemplates.empty()) {
    log::Warning("TrafficVehiclePath {} has no vehicle templates; its slots stay empty",
                 gameObject()->name());
  }
  for (const platform::Prefab& vehicleTemplate : vehicleTemplates) {
    if (!vehicleTemplate) {
      log::Warning("TrafficVehiclePath {} has an empty vehicle template; skipped",
                   gameObject()->name());
      continue;
    }
    // Pools are matched by template name alone, so templates of the same name on different paths
    // share one pool and its limited number of vehicles.
    auto existing = std::find_if(
        GenericTrafficVehiclePoolList.begin(), GenericTrafficVehiclePoolList.end(),
        [&](const auto& pool) { return pool->vehicleTemplate.name() == vehicleTemplate.name(); });
    if (existing != GenericTrafficVehiclePoolList.end()) {
      (*existing)->linkedTrafficVehiclePath.emplace_back(this);
    } else {
      CreatePool(vehicleTemplate);
    }
  }
  TrafficPathSpline = gameObject()->AddComponent<sandbox::TrafficPathSpline>();
  // Special points are sorted into their own list but take no part in the spline.
  TrafficPathSpline->Create(true, pathVehicledensity, NormalTrafficVehiclePathPointList);
}

void TrafficVehiclePath::CreatePool(const platform::Prefab& vehicleTemplate) {
  auto pool = std::make_shared<GenericTrafficVehiclePool>();
  pool->vehicleTemplate = vehicleTemplate;
  pool->linkedTrafficVehiclePath.emplace_back(this);
  // Listed before the handler check, so even a pool left empty for want of a handler is found by
  // later paths, which join it instead of creating another.
  GenericTrafficVehiclePoolList.push_back(pool);
  // Counted up before the container is named, so the first pool after a reset ends in "_Pool_1".
  ++GenericTrafficVehiclePool::GENERIC_TRAFFIC_VEHICLE_POOL_INDEX;
  TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  if (!handler) {
    log::Warning("Warning: There is no TrafficVehicleHandler in the scene!");
    return;
  }
  GameObject* root = FindOrCreateContainer("TRAFFIC_VEHICLES_CONTAINER");
  pool->container = FindOrCreateContainer(
      vehicleTemplate.name() + "_Pool_" +
          std::to_string(GenericTrafficVehiclePool::GENERIC_TRAFFIC_VEHICLE_POOL_INDEX),
      &root->transform());
  for (int k = 1; k <= handler->maxPool; ++k) {
    GameObject* instance = platform::Instantiate(vehicleTemplate, Vector3(0.0f),
                                                 platform::quat::kIdentity,
                                                 &pool->container->transform());
    if (!instance) continue;
    instance->SetName(vehicleTemplate.name() + "_" + std::to_string(k));
    // Being switched off is what marks a vehicle as free for GetFreeGenericTrafficVehiclePool.
    instance->SetActive(false);
    if (auto* vehicle = instance->GetComponent<GenericTrafficVehicle>()) {
      pool->GenericTrafficVehicleList.emplace_back(vehicle);
    } else {
      log::Warning("TrafficVehiclePath {}: template {} has no GenericTrafficVehicle; its "
                   "instance is not used",
                   gameObject()->name(), vehicleTemplate.name());
    }
  }
}

GenericTrafficVehicle* TrafficVehiclePath::GetFreeGenericTrafficVehiclePool() {
  // The shuffle reorders the shared list itself, so nothing may rely on a pool keeping its index.
  // It varies which template is tried first.
  auto& pools = GenericTrafficVehiclePoolList;
  // Fisher-Yates: each position swaps with one drawn uniformly from itself to the end.
  for (size_t i = 0; i + 1 < pools.size(); ++i) {
    const size_t j = static_cast<size_t>(
        platform::Random::Range(static_cast<int>(i), static_cast<int>(pools.size())));
    std::swap(pools[i], pools[j]);
  }
  for (const auto& pool : pools) {
    if (!pool->ServesPath(this)) continue;
    for (const auto& vehicle : pool->GenericTrafficVehicleList) {
      // The vehicle is not reserved: until the caller switches it on, another call can return the
      // same one. activeSelf is asked so that a vehicle hidden only by an inactive parent does not
      // count as free.
      if (vehicle && !vehicle->gameObject()->activeSelf()) return vehicle.get();
    }
  }
  return nullptr;
}

void TrafficVehiclePath::CreatePathSpline(bool firstTime) {
  // Points can move before StartPath has added the spline; there is nothing to rebuild then.
  if (!TrafficPathSpline) return;
  TrafficPathSpline->Create(firstTime, pathVehicledensity, NormalTrafficVehiclePathPointList);
}

}  // namespace sandbox
