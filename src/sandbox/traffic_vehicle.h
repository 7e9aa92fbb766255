// Traffic vehicles. A traffic car has two bodies: a light kinematic "Impostor" that a path
// slot carries along its curve, and an optional "Real" physics car that a small steering
// controller drives towards path points. The impostor watches a trigger volume in front of it
// and stops for traffic, obstacles and red lights; a real car touching it turns it real (or,
// without a real body, into a loose physical body).
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "sandbox/traffic_clearance.h"
#include "sandbox/traffic_objects.h"

namespace sandbox {

class TrafficVehiclePath;
class TrafficVehiclePathPoint;
class TrafficCarController;

class GenericTrafficVehicle : public GenericObject {
 public:
  // Curve speed factor in the slot's speed formula, and the speed multiplier's gain and loss
  // per second.
  float impostorMaxSpeed = 20.0f;
  float impostorAceleration = 1.0f;
  float impostorDeceleration = 4.0f;
  // Metres to the detected thing below which the slot stops at once.
  float maxDistanceBeforeEnableSuperBrake = 5.5f;
  // Seconds it waits after a stopping detection.
  float timeBeforeContinueInTheSpline = 1.0f;
  // Metres the ground ray starts behind the slot's marker.
  float offsetToFaceNormals = 0.0f;
  bool speedControledByKeys = false;
  platform::KeyCode keyToIncreaseAcceleration = platform::KeyCode::kW;
  platform::KeyCode keyToDecreaseAcceleration = platform::KeyCode::kS;
  platform::KeyCode keyToIncreaseMaxSpeed = platform::KeyCode::kM;
  platform::KeyCode keyToDecreaseMaxSpeed = platform::KeyCode::kN;

  // Set by the slot that holds the vehicle.
  bool canBeEnabled = false;
  platform::Ref<TrafficVehiclePath> linkedTrafficVehiclePath;
  // Written by the slot update: samples per second, multiplier 0..1, world direction.
  float actualImpostorSpeed = 0.0f;
  float actualImpostorAcceleration = 0.0f;
  platform::Vector3 moveDirection{0.0f};
  // Seconds left before the vehicle may accelerate again.
  float canotBeMovedBySplineCounter = 1.0f;
  platform::Ref<platform::GameObject> lastDetectedThing;
  // The path point the real car drives to, and the metres to it when it was set.
  platform::Ref<TrafficVehiclePathPoint> AITarget;
  float totalDistanceToNextTarget = 0.0f;

  bool CanBeEnabled() const override { return canBeEnabled; }
  void Resurrect(const std::string& reason) override;
  // Whether the slot may move it now.
  virtual bool GetSplineMovementAllowed() const { return !forceImpostorStoppedIfExists; }
  // Whether it is free to accelerate.
  bool CanBeMovedBySpline() const { return canotBeMovedBySplineCounter <= 0.0f; }
  // Leaves impostor mode; `reason` is only for diagnosis.
  virtual void MakeItReal(const std::string& reason);
  // A hit by a weapon or a killer: speed in metres per second. Plain vehicles ignore it.
  virtual void ReceiveHit(const platform::Vector3& origin, const platform::Vector3& direction,
                          float damage, float speed);
  // The world box of the body it drives with now; false when it has none. The plain vehicle
  // takes its first solid box that is switched on.
  virtual bool BodyBox(OrientedBox* box) const;
  // Whether it is held by a light ahead that reads red.
  bool WaitsAtRedLight() const;

  // Kept by the traffic handler: where the vehicle began to stand and for how many seconds it
  // has stood there, time held by a red light left out.
  platform::Vector3 standingSpot{0.0f};
  float standingTime = 0.0f;
  bool standingWatched = false;

 protected:
  bool vehicleRegistered_ = false;
  void OnEnable() override;
  void Update() override;
};

// The driver of a real traffic car: steers its body towards the target point on the ground
// plane and holds a cruising speed.
class TrafficCarController : public platform::Component {
 public:
  float cruiseSpeed = 10.0f;      // metres per second
  float maxTurnRate = 70.0f;      // degrees per second
  float acceleration = 6.0f;      // metres per second squared
  float arrivalDistance = 4.0f;   // metres; a target closer than this counts as reached
  // Metres ahead of its front within which another vehicle's body makes it brake to a stop,
  // and how hard it brakes (metres per second squared).
  float brakeDistance = 6.0f;
  float brakeDeceleration = 12.0f;

  void SetTarget(const platform::Vector3& point);
  bool hasTarget() const { return hasTarget_; }
  const platform::Vector3& target() const { return target_; }
  // True when the body is within arrivalDistance of the target on the ground plane.
  bool Arrived() const;
  // True when another vehicle's body lies within brakeDistance ahead of its front.
  bool VehicleAhead() const;

 protected:
  void FixedUpdate() override;

 private:
  platform::Vector3 target_{0.0f};
  bool hasTarget_ = false;
};

class CarTrafficVehicle : public GenericTrafficVehicle {
 public:
  platform::Ref<platform::GameObject> Real;
  platform::Ref<TrafficCarController> carController;
  platform::Ref<platform::GameObject> Impostor;
  platform::Ref<platform::GameObject> ImpostorCarBody;
  // Seconds at the start of the car's life during which only path points are detected.
  float firstDetectionTime = 2.0f;
  // Seconds a real car drives before it may take up its path again, and how close (metres)
  // to the curve it must be then.
  float timeBeforeReturnToImpostor = 6.0f;
  float returnToImpostorDistance = 3.0f;
  // Seconds a loose body lies at rest (below restSpeed metres per second) before it goes
  // back to its pool and its slot drives on without it.
  float timeAtRestBeforeReturnToPool = 5.0f;
  float restSpeed = 0.2f;

  enum class Mode { kImpostor, kReal, kLoose };
  Mode mode() const { return mode_; }

  bool GetSplineMovementAllowed() const override;
  void MakeItReal(const std::string& reason) override;
  // The impostor's body (also when loose) or the physics car.
  bool BodyBox(OrientedBox* box) const override;
  // Back from the real car to the impostor where the real car stands; its slot takes up the
  // curve at the nearest sample.
  void MakeItImpostor();
  // What the impostor's trigger reports, each step while `other` stays in it.
  void Detect(platform::Collider& other);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void ImpostorMode();
  void ReturnToPoolWhenAtRest(float dt);
  // Whether `waiting` is held by `other`.
  static bool WaitsFor(const GenericTrafficVehicle& waiting, const GenericTrafficVehicle& other);
  // Whether this car's body, pushed ahead by its super-brake distance, misses `other`'s body.
  bool WayClearOf(const GenericTrafficVehicle& other) const;
  float realTime_ = 0.0f;
  float restTime_ = 0.0f;
  float nextReturnCheck_ = 0.0f;
  Mode mode_ = Mode::kImpostor;
  platform::Ref<TrafficVehiclePathPoint> lastPointSeen_;
  // The impostor's recent speed (metres per second), handed to the real car.
  platform::Vector3 impostorVelocity_{0.0f};
  platform::Vector3 lastPosition_{0.0f};
  float sampleTime_ = 0.0f;
  bool hasLastPosition_ = false;
};

// On each impostor part: relays the trigger to its car and reacts to killers and the main
// character touching it.
class ImpostorCollisionHandler : public platform::Component {
 public:
  platform::Ref<CarTrafficVehicle> vehicle;

  void OnTriggerStay(platform::Collider& other) override;
  void OnCollisionEnter(const platform::Collision& collision) override;
};

// Forces a vehicle out of impostor mode when it hits it.
class GenericTrafficVehicleKiller : public platform::Component {
 public:
  float damage = 100.0f;
};

// Four inactive heavy spheres carrying killers; Throw launches the next one. With
// autoThrowInterval > 0 it throws at the nearest traffic car on its own, and takes back a
// sphere that rolls out of autoThrowRange: left to roll, a sphere crossed the whole town for
// half a minute and knocked cars loose far from the thrower, into wrecks lying ahead of them.
class TrafficVehicleKillerThrower : public platform::Component {
 public:
  static constexpr int kSpheres = 4;
  float sphereMass = 100.0f;     // kilograms
  float killerDamage = 25.0f;
  float throwSpeed = 30.0f;      // metres per second
  float autoThrowInterval = 0.0f;  // seconds, 0 = only on request
  float autoThrowRange = 60.0f;    // metres
  platform::KeyCode keyToThrow = platform::KeyCode::kK;
  int thrown = 0;

  // Launches the next sphere from `origin` along `direction` (need not be unit length).
  void Throw(const platform::Vector3& origin, const platform::Vector3& direction);
  const std::vector<platform::Ref<platform::GameObject>>& spheres() const { return spheres_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  std::vector<platform::Ref<platform::GameObject>> spheres_;
  int next_ = 0;
  float autoTimer_ = 0.0f;
  platform::Ref<CarTrafficVehicle> aimedCar_;
  platform::Vector3 aimedFrom_{0.0f};
};

// Turns one wheel while its vehicle moves on the curve and is free to go.
class CarTrafficVehicleWheelsRotator : public platform::Component {
 public:
  // Front wheels also steer with the move direction.
  bool forward = false;
  float wheelAngle = 0.0f;  // degrees, 0..360

 protected:
  void Awake() override;
  void Update() override;

 private:
  platform::Ref<GenericTrafficVehicle> vehicle_;
  platform::Quaternion baseRotation_{1, 0, 0, 0};
};

}  // namespace sandbox
