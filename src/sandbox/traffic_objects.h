// Bases of the traffic kit's scene objects: the flags every kit object carries, and the
// distance-managed object that the traffic handler switches on near the camera and off
// beyond its working distance, a few objects per frame.
#pragma once

#include <string>

#include "platform/core/core.h"

namespace sandbox {

class GenericBaseOfAll : public platform::Component {
 public:
  // Keeps a vehicle's slot from moving it (a loose body) until Resurrect clears it.
  bool forceImpostorStoppedIfExists = false;
  // Whether a vehicle may turn into its physics car.
  bool makeItRealAllowed = true;
  // A vehicle that no slot releases by distance.
  bool outofPathVehicle = false;
};

class GenericObjectBase : public GenericBaseOfAll {
 public:
  // Values of workingState.
  static constexpr int kUndecided = 0, kOn = 1, kOff = 2;

  std::string hudName = "GENERIC OBJECT";
  // Metres from the camera within which the object is on.
  float manualWorkingDistance = 40.0f;
  // World heights (metres) strictly between which the object may be on.
  platform::Vector2 heightWorkingRange{-99999.0f, 99999.0f};
  // The next working-distance query answers "infinite" once, then the flag clears.
  bool temporalInfiniteWorkingDistance = false;
  int workingState = kUndecided;

  // Whether the object may be on at all (vehicles: while a slot holds them).
  virtual bool CanBeEnabled() const { return true; }
  // Metres; see GenericObject for the traffic rule.
  virtual float GetWorkingDistance();
  // Called when the object comes into range again; `reason` is only for diagnosis.
  virtual void Resurrect(const std::string& reason);
  // Decides on/off for one object from its distance to `cameraPosition`.
  void HandleWorkingState(const platform::Vector3& cameraPosition);
};

// The traffic variant: registers itself with the scene's traffic handler when first enabled.
class GenericObject : public GenericObjectBase {
 public:
  // Once after temporalInfiniteWorkingDistance: 999999. Without a traffic handler:
  // manualWorkingDistance. With one: its carsWorkingDistance when it forces that distance or
  // manualWorkingDistance is 0, otherwise manualWorkingDistance.
  float GetWorkingDistance() override;

 protected:
  void OnEnable() override;
  // Objects that the handler should not switch answer false (plain traffic lights).
  virtual bool RegistersForDistance() const { return true; }

 private:
  bool registered_ = false;
};

}  // namespace sandbox
