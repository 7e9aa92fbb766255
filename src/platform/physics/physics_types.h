// Value types of the physics layer: force modes, constraints, query results and contact
// records. Distances in metres, velocities in metres per second, angles in degrees unless a
// name says radians.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class Collider;
class Rigidbody;
class GameObject;
class Transform;
class CharacterController;

// How AddForce/AddTorque turn their vector into a velocity change at the next physics step
// (dt = the step length, m = the body's mass):
//   kForce          Δv = F·dt/m       kAcceleration   Δv = F·dt
//   kImpulse        Δv = F/m          kVelocityChange Δv = F
// Torques use the inverse inertia tensor in place of 1/m.
enum class ForceMode { kForce, kAcceleration, kImpulse, kVelocityChange };

// Freezing of a body's motion along world axes; combine with |.
enum class RigidbodyConstraints : uint32_t {
  kNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  kFreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  kFreezeAll = 0x7Eu,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

// kContinuous sweeps the body along its motion each step so it cannot pass through thin
// walls (bullets, rockets, grenades).
enum class CollisionDetectionMode { kDiscrete, kContinuous };

// Whether a query reports trigger colliders. kUseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { kUseGlobal, kIgnore, kCollide };

// Every layer except layer 2 ("ignore ray casts"), as the engine's default query mask.
inline constexpr LayerMask kDefaultRaycastLayers{0xFFFFFFFFu & ~(1u << 2)};

// What a ray or sphere cast hit. The handles test false once their target is destroyed.
struct RaycastHit {
  Ref<Collider> collider;
  // The body the collider belongs to (its own object's or the nearest ancestor's), if any.
  Ref<Rigidbody> rigidbody;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // surface normal at the point, unit length, facing the ray
  float distance = 0.0f;  // from the ray origin (sphere casts: how far the sphere travelled)
  int triangleIndex = -1;  // hit triangle of a mesh collider, -1 otherwise

  // The collider's object.
  GameObject* gameObject() const;
  // The body's transform when the collider belongs to a body, else the collider's.
  Transform* transform() const;
};

struct ContactPoint {
  Vector3 point{0.0f};
  // Points from the other collider towards this one (away from the surface that was hit).
  Vector3 normal{0.0f};
  float separation = 0.0f;  // negative when the shapes overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

// Delivered to OnCollisionEnter/Stay/Exit; describes the other side of the contact.
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other collider's body, if any
  Ref<GameObject> gameObjectRef;  // the other collider's object
  // Velocity of the other side minus this side's, before the step that made the contact.
  Vector3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;  // empty on Exit

  GameObject* gameObject() const { return gameObjectRef.get(); }
  // The other body's transform when it has a body, else the other collider's.
  Transform* transform() const;
};

// Which sides of a character controller touched something during its last Move.
enum CollisionFlags : uint32_t {
  kCollisionNone = 0,
  kCollisionSides = 1u << 0,
  kCollisionAbove = 1u << 1,
  kCollisionBelow = 1u << 2,
};

// Delivered to OnControllerColliderHit on the controller's object for each surface a Move
// touched.
struct ControllerColliderHit {
  Ref<CharacterController> controller;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  Vector3 moveDirection{0.0f};  // unit direction of the Move
  float moveLength = 0.0f;      // length of the Move's displacement

  GameObject* gameObject() const;
  Transform* transform() const;
};

}  // namespace platform
