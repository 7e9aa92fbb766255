// Marker volumes and surfaces that traffic reacts to: zones where cars keep going, zones that
// scare pedestrians, obstacles that stop cars and road surfaces for ground snapping.
#pragma once

#include "sandbox/traffic_objects.h"

namespace sandbox {

// A volume where traffic does not stop: a car records it and keeps going (a crossing without
// lights, a roundabout entry).
class NonStopZone : public GenericObject {
 public:
  NonStopZone() { hudName = "NON STOP ZONE"; }
};

// A volume that frightens pedestrians (an accident, a fire). It lies on the layer that ray
// casts ignore, so it never hides the ground from them.
class ScaryZone : public GenericObject {
 public:
  ScaryZone() { hudName = "SCARY ZONE"; }
  static constexpr int kIgnoreRaycastLayer = 2;

 protected:
  void Awake() override;
};

// Anything a car must stop for (a road block, a parked truck).
class TrafficObstacle : public platform::Component {};

// Marks a surface as road: paths that accept only roads snap their vehicles to these.
class TrafficRoad : public platform::Component {};

// Names of the main character's colliders; traffic stops for them.
inline constexpr const char* kMainCharacterName = "MainCharacter";
inline constexpr const char* kCharacterRigidBodyName = "CharacterRigidBody";
// True for an object of the main (first-person) character: one of the names above, or the
// tag "Player".
bool IsMainCharacter(const platform::GameObject& object);

}  // namespace sandbox
