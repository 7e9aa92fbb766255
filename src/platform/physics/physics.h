// The physics layer: world, queries and the layer collision matrix.
//
// One PhysicsWorld per engine, an EngineSystem. Game code may add it explicitly with
// engine.AddSystem<PhysicsWorld>(); otherwise the first collider, body or query creates it
// (PhysicsWorld::Get()). Each fixed step it: applies structural changes (colliders and
// bodies that came or went), syncs transforms moved by code into the world, applies gravity,
// forces and drag, steps the simulation, writes dynamic bodies back to their transforms and
// then delivers contact calls.
//
// Contact rules: collision calls need a dynamic body on one side; trigger calls need a
// trigger on one side and a body (kinematic or dynamic; a character controller counts as
// kinematic) on either side — a static trigger never reports a static collider. Calls go to
// every component of the collider's object and, when the collider is a child of its body, of
// the body's object too (disabled components included, as the engine does). Pairs whose
// collider leaves the world end without an Exit call.
//
// Queries see the world as of the last step or SyncTransforms(): objects moved by code
// between steps are found at their new place once a step (or SyncTransforms) has run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigidbody.h"

namespace platform {

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The running engine's world, created on first use; nullptr (with a log line) when no
  // engine runs.
  static PhysicsWorld* Get();

  void PhysicsStep(float dt) override;
  void SceneUnloading() override {}

  // Brings every pending change (new or removed colliders, transforms moved by code) into the
  // world now.
  void SyncTransforms();
  // Bodies built and added to the Bullet world since it was made: one when a body first gets
  // its colliders and one more each time its colliders, mass, kind or layer change. Moving a
  // body or its colliders by their transforms builds nothing.
  uint64_t bodyBuildCount() const;
  // Steps Bullet has worked out since the world was made. A step with no body or moving
  // collider awake, nothing moved and nothing added or taken out leaves Bullet as it is and is
  // not counted.
  uint64_t simulatedStepCount() const;

  Vector3 gravity() const;
  void SetGravity(const Vector3& g);
  bool queriesHitTriggers() const;
  void SetQueriesHitTriggers(bool hit);
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;

  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
               LayerMask mask, QueryTriggerInteraction triggers);
  std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                     float maxDistance, LayerMask mask,
                                     QueryTriggerInteraction triggers);
  bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                  float maxDistance, LayerMask mask, QueryTriggerInteraction triggers);
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                       QueryTriggerInteraction triggers);

  // Static solid colliders in the world (no body, not a trigger, not a character
  // controller); the navigation bake reads them.
  std::vector<Collider*> StaticColliders();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Static facade over the running engine's physics world, in the engine's vocabulary.
// `direction` need not be unit length; maxDistance defaults to "unlimited" (100 km).
class Physics {
 public:
  static constexpr float kInfinity = 1e5f;

  static bool Raycast(const Vector3& origin, const Vector3& direction,
                      float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
      LayerMask mask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  // Sweeps a sphere of `radius` along the ray; colliders the sphere starts inside are missed.
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance = kInfinity,
                         LayerMask mask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  // Every collider touching or inside the sphere, each once.
  static std::vector<Collider*> OverlapSphere(
      const Vector3& center, float radius, LayerMask mask = LayerMask::All(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);

  // Layer collision matrix: ignored pairs of layers neither collide nor report contacts.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  // Default true.
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  static void SyncTransforms();
};

}  // namespace platform
