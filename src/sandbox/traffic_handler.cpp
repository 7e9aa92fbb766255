/*
 * Publishes one handler through Instance and spreads the distance checks of registered objects
 * over frames. The first Update that finds a camera handles them all, and later ones take one
 * batch each, passing on the camera position. Without a camera nothing is handled and the batch
 * index stays put.
 */
#include "sandbox/traffic_handler.h"

#include "sandbox/traffic_objects.h"

namespace sandbox {

using platform::Camera;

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

}  // namespace sandbox
