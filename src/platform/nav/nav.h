// Navigation: a nav mesh baked from the scene's static colliders and agents that walk on it.
//
// Bake: NavMesh::Bake() reads every static solid collider in the physics world. Colliders
// marked walkable (Collider::SetWalkable: terrain, floors, roofs) give the ground; every
// other static solid collider is an obstacle whose volume is carved out of the ground
// (agents keep their radius away from it). Bake once per scene after building it; baking
// again replaces the mesh and re-seats the agents. The same input (settings and geometry)
// always gives the same mesh, so it is built once per process and kept (see SaveBakes).
//
// Agents: NavMeshAgent components, moved by one crowd (DetourCrowd) updated once per frame
// after Update. An agent writes its position (on the mesh, plus baseOffset) and, with
// updateRotation, its heading to its transform. A transform moved by code is taken as a
// Warp. Agents whose destination cannot be reached stop where they are.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace platform {

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;   // metres kept from walls and obstacles
  float agentHeight = 2.0f;   // clearance needed under overhangs
  float agentMaxClimb = 0.4f;  // highest step walked up
  float agentMaxSlope = 45.0f;  // degrees
  float cellSize = 0.3f;      // horizontal resolution, metres
  float cellHeight = 0.2f;    // vertical resolution, metres
  // Bake only inside these bounds (world space) when min < max on every axis; otherwise the
  // bounds of the walkable colliders.
  Vector3 boundsMin{0.0f};
  Vector3 boundsMax{0.0f};
  int maxAgents = 128;
  float maxAgentRadius = 2.0f;  // largest agent radius the crowd supports
};

struct NavMeshHit {
  Vector3 position{0.0f};
  float distance = 0.0f;
  bool hit = false;
};

enum class NavMeshPathStatus { kPathComplete, kPathPartial, kPathInvalid };

struct NavMeshPath {
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::kPathInvalid;
};

class NavMeshAgent;

// One per engine, an EngineSystem created on first use (NavWorld::Get()).
class NavWorld : public EngineSystem {
 public:
  NavWorld();
  ~NavWorld() override;
  static NavWorld* Get();

  void AfterUpdate(float dt) override;
  void SceneUnloading() override;

  bool Bake(const NavMeshBuildSettings& settings);
  void Clear();
  bool hasNavMesh() const;
  int polygonCount() const;
  bool SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance) const;
  bool CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath* path) const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Static facade in the engine's vocabulary.
class NavMesh {
 public:
  // Bakes from the running engine's physics world. False (with a log line) when nothing
  // walkable was found or the bounds are too large for the cell size.
  static bool Bake(const NavMeshBuildSettings& settings = {});
  static void Clear();
  static bool hasNavMesh();
  // The nearest point of the mesh within maxDistance of `source`.
  static bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance);
  static bool CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path);

  // Baked meshes are kept by the process, keyed by a digest of the whole bake input (settings
  // and world geometry): a bake whose input matches a kept one uses its mesh instead of
  // building it again. A file of them lets a program ship its levels' meshes.
  static size_t storedBakeCount();
  // Meshes this process has built with Recast (bakes not served by a kept mesh).
  static int builtBakeCount();
  // Drops every kept mesh (the current one stays in use).
  static void ForgetStoredBakes();
  // Writes every kept mesh to `file` (through a temporary beside it). False with a log line.
  static bool SaveBakes(const std::filesystem::path& file);
  // Keeps the meshes of a file written by SaveBakes. False, with a log line naming the file
  // and what is wrong, when it cannot be read or is damaged; then none of it is kept.
  static bool LoadBakes(const std::filesystem::path& file);
};

namespace detail {
struct AgentState;
}  // namespace detail

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  // Metres per second, metres per second squared, degrees per second, metres.
  float speed() const { return speed_; }
  void SetSpeed(float v);
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float a);
  float angularSpeed() const { return angularSpeed_; }
  void SetAngularSpeed(float degreesPerSecond);
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float d);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  // Height of the transform above the mesh surface.
  float baseOffset() const { return baseOffset_; }
  void SetBaseOffset(float y) { baseOffset_ = y; }
  bool updateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool update) { updateRotation_ = update; }

  // Asks for a path to the nearest mesh point to `target`. False (and the agent stops) when
  // the target is off the mesh or the agent is not on it.
  bool SetDestination(const Vector3& target);
  Vector3 destination() const;
  // Stops moving and forgets the destination.
  void ResetPath();
  // True between SetDestination and the path being computed (at the next crowd update).
  bool pathPending() const;
  // True while the agent follows a path that has not yet been finished.
  bool hasPath() const;
  // Distance left along the path; infinity while the path is pending, 0 without a path.
  float remainingDistance() const;
  Vector3 velocity() const;
  Vector3 desiredVelocity() const;
  // Stop keeps the destination; Resume walks on towards it.
  bool isStopped() const { return isStopped_; }
  void SetIsStopped(bool stopped);
  void Stop() { SetIsStopped(true); }
  void Resume() { SetIsStopped(false); }
  // Moves the agent to the mesh point nearest `position` at once. False when there is none.
  bool Warp(const Vector3& position);
  bool isOnNavMesh() const;

  detail::AgentState& state() const { return *state_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct NavWorld::Impl;
  float speed_ = 3.5f;
  float acceleration_ = 8.0f;
  float angularSpeed_ = 120.0f;
  float stoppingDistance_ = 0.0f;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  float baseOffset_ = 0.0f;
  bool updateRotation_ = true;
  bool isStopped_ = false;
  std::unique_ptr<detail::AgentState> state_;
};

}  // namespace platform
