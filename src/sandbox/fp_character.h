// The sandbox's first-person character and the vehicles it can drive. Only what the missions and
// the gun set read: what the character controls (on foot or a kind of vehicle), crouching and
// jumping, footsteps, and its position.
//
// Keys: W A S D / arrows walk (or drive), Left Shift run, C crouch, Space jump, E get into the
// nearest vehicle within reach or out of the one driven. Mouse look is the camera's
// CameraController.
#pragma once

#include "platform/core/core.h"
#include "weapons/gun_controller.h"

namespace platform {
class AudioSource;
class CharacterController;
}  // namespace platform

namespace sandbox {

// What the main character controls right now.
enum class ControllableType { human = 0, land = 1, air = 2, sea = 3 };

class FPCharacter;

// A vehicle the character can drive: moved by code along the ground, turning on the spot.
class DrivableVehicle : public platform::Component {
 public:
  ControllableType type = ControllableType::land;  // never human
  float speed = 14.0f;     // metres per second at full throttle
  float turnRate = 90.0f;  // degrees per second
  float seatHeight = 1.2f;  // metres above the vehicle's origin where the driver's eyes are
  platform::Ref<FPCharacter> driver;  // set while driven

 protected:
  void Update() override;
};

class FPCharacter : public weapons::FirstPersonMovement {
 public:
  // The main character of the scene (the one the missions and pickups react to).
  static platform::Ref<FPCharacter> main;

  float walkSpeed = 4.0f, runSpeed = 7.0f, crouchSpeed = 2.0f;  // metres per second
  float jumpSpeed = 5.0f;                                         // metres per second upwards
  float enterDistance = 4.0f;  // metres within which E gets into a vehicle
  platform::Ref<platform::AudioSource> footstepSound;
  int footsteps = 0;  // footsteps played so far

  ControllableType controllableType() const;
  DrivableVehicle* vehicle() const { return vehicle_.get(); }
  // Gets into `vehicle` (the body stops colliding and rides along) or out of the one driven.
  void EnterVehicle(DrivableVehicle* vehicle);
  void ExitVehicle();

  void PlayFootsteps() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  platform::Ref<platform::CharacterController> body_;
  platform::Ref<DrivableVehicle> vehicle_;
  float verticalSpeed_ = 0.0f;
};

}  // namespace sandbox
