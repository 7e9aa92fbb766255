#include "sandbox/traffic_handler.h"

#include <algorithm>

#include "sandbox/traffic_clearance.h"
#include "sandbox/traffic_objects.h"
#include "sandbox/traffic_vehicle.h"

namespace sandbox {

using platform::Camera;

namespace {
// Metres each body gives up before two count as overlapping: physics bodies that crash (a
// real car braking too late, a loose body sliding into a car) sink up to about 0.2 m into
// each other for a few frames before the contact pushes them apart; cars driving through
// each other go far deeper. And how far a vehicle may creep while it still counts as
// standing.
constexpr float kContactTolerance = 0.1f;
constexpr float kStandingRadius = 0.5f;
}  // namespace

platform::Ref<TrafficVehicleHandler> TrafficVehicleHandler::Instance;

void TrafficVehicleHandler::Awake() {
  if (Instance && Instance.get() != this) {
    platform::log::Warning("TrafficVehicleHandler: a second handler on {} replaces the one on {}",
                           gameObject()->name(), Instance->gameObject()->name());
  }
  Instance = this;
  // A jump of 0 would give empty batches forever, and a negative one would become huge as size_t.
  if (jumpForGenericObjectCounter < 1) {
    platform::log::Warning("TrafficVehicleHandler: jumpForGenericObjectCounter {} handles "
                           "nothing; using 1",
                           jumpForGenericObjectCounter);
    jumpForGenericObjectCounter = 1;
  }
}

void TrafficVehicleHandler::OnDestroy() {
  // A handler that was already replaced must not clear its successor.
  if (Instance.get() == this) Instance.Reset();
}

Camera* TrafficVehicleHandler::ActiveCamera() const {
  // A disabled camera stays registered and takes over again once enabled.
  if (Camera* registered = registeredCamera_.get();
      registered && registered->isActiveAndEnabled()) {
    return registered;
  }
  return Camera::main();
}

void TrafficVehicleHandler::RegisterGenericObject(GenericObjectBase* object) {
  genericObjects_.emplace_back(object);
}

void TrafficVehicleHandler::RegisterVehicle(GenericTrafficVehicle* vehicle) {
  // Forget the vehicles that are gone, so the list stays as long as the live ones.
  std::erase_if(vehicles_, [](const platform::Ref<GenericTrafficVehicle>& v) { return !v; });
  vehicles_.emplace_back(vehicle);
}

void TrafficVehicleHandler::HandleAllObjects() {
  Camera* camera = ActiveCamera();
  if (!camera) return;
  const platform::Vector3 eye = camera->transform()->position();
  for (size_t i = 0; i < genericObjects_.size();) {
    if (GenericObjectBase* object = genericObjects_[i].get()) {
      object->HandleWorkingState(eye);
      ++i;
    } else {
      // i stays put because the next object slides into this slot.
      genericObjects_.erase(genericObjects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TrafficVehicleHandler::Update() {
  Camera* camera = ActiveCamera();
  if (!camera) return;
  if (!firstFrameDone_) {
    firstFrameDone_ = true;
    HandleAllObjects();
    return;
  }
  const platform::Vector3 eye = camera->transform()->position();
  const size_t jump = static_cast<size_t>(jumpForGenericObjectCounter);
  const size_t start = jump * static_cast<size_t>(batch_);
  const size_t end = start + jump;
  for (size_t i = start; i < end && i < genericObjects_.size();) {
    if (GenericObjectBase* object = genericObjects_[i].get()) {
      object->HandleWorkingState(eye);
      ++i;
    } else {
      // The next object moves into this place and is handled in this batch.
      genericObjects_.erase(genericObjects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Uses the size left after removals. With 25 objects and a jump of 10 the batches cover 0-9,
  // 10-19 and 20-24, then start over; with 20 objects the second batch already wraps, so no frame
  // is spent on an empty one.
  if (jump * static_cast<size_t>(batch_ + 1) >= genericObjects_.size()) {
    batch_ = 0;
  } else {
    ++batch_;
  }
}

void TrafficVehicleHandler::LateUpdate() { WatchVehicles(platform::Time::deltaTime()); }

void TrafficVehicleHandler::WatchVehicles(float dt) {
  if (dt <= 0.0f) return;  // paused: nothing moved
  const std::vector<VehicleBody> bodies = SwitchedOnVehicleBodies();
  bool overlap = false;
  for (size_t i = 0; i < bodies.size() && !overlap; ++i) {
    for (size_t j = i + 1; j < bodies.size() && !overlap; ++j) {
      overlap = BoxesOverlap(bodies[i].box, bodies[j].box, kContactTolerance);
    }
  }
  if (overlap) ++stats.overlapFrames;
  for (const VehicleBody& body : bodies) {
    GenericTrafficVehicle& v = *body.vehicle;
    if (!v.standingWatched || platform::Distance(v.standingSpot, body.box.centre) > kStandingRadius) {
      v.standingWatched = true;
      v.standingSpot = body.box.centre;
      v.standingTime = 0.0f;
    } else if (v.WaitsAtRedLight()) {
      v.standingTime = 0.0f;
    } else {
      v.standingTime += dt;
      stats.longestWait = std::max(stats.longestWait, static_cast<double>(v.standingTime));
    }
  }
}

}  // namespace sandbox
