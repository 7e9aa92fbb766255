/*
 * Switches scene objects on and off by comparing their distance and height with their limits, and
 * works out which distance applies. The traffic handler only knows objects that registered on
 * first enable; the on/off decision then uses the virtual working distance, so traffic objects
 * follow the handler's settings while others use their own.
 */
#include "sandbox/traffic_objects.h"

#include "sandbox/traffic_handler.h"

namespace sandbox {

using platform::Vector3;

float GenericObjectBase::GetWorkingDistance() {
  if (temporalInfiniteWorkingDistance) {
    temporalInfiniteWorkingDistance = false;
    return 999999.0f;
  }
  return manualWorkingDistance;
}

void GenericObjectBase::Resurrect(const std::string&) {}

void GenericObjectBase::HandleWorkingState(const Vector3& cameraPosition) {
  platform::GameObject* go = gameObject();
  const Vector3 position = transform()->position();
  // The order matters: while CanBeEnabled is false, GetWorkingDistance is not called, so a pending
  // one-time infinite distance is not used up.
  const bool inRange = CanBeEnabled() &&
                       platform::Distance(cameraPosition, position) < GetWorkingDistance() &&
                       position.y > heightWorkingRange.x && position.y < heightWorkingRange.y;
  switch (workingState) {
    case kOn:
      if (!inRange) {
        go->SetActive(false);
        workingState = kOff;
      }
      break;
    case kOff:
      if (inRange) {
        // Runs before activation, so state is restored by the time the object is enabled.
        Resurrect("HandleWorkingState B");
        go->SetActive(true);
        workingState = kOn;
      }
      break;
    // The first decision sets the active flag either way, because the object's current flag is not
    // known to match.
    default:
      if (inRange) {
        Resurrect("HandleWorkingState A");
        go->SetActive(true);
        workingState = kOn;
      } else {
        go->SetActive(false);
        workingState = kOff;
      }
      break;
  }
}

float GenericObject::GetWorkingDistance() {
  if (temporalInfiniteWorkingDistance) {
    temporalInfiniteWorkingDistance = false;
    return 999999.0f;
  }
  TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  if (!handler) return manualWorkingDistance;
  // A manual distance of 0 means "use the handler's"; 40 stays 40 unless the handler forces its
  // own.
  if (handler->forceCarsWorkingDistance || manualWorkingDistance == 0.0f) {
    return handler->carsWorkingDistance;
  }
  return manualWorkingDistance;
}

void GenericObject::OnEnable() {
  if (registered_ || !RegistersForDistance()) return;
  // Set before the handler lookup, so re-enabling neither registers twice nor repeats the warning.
  registered_ = true;
  if (TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get()) {
    handler->RegisterGenericObject(this);
  } else {
    platform::log::Warning("Warning: There is no TrafficVehicleHandler in the scene!");
  }
}

}  // namespace sandbox
