// A moving body. All solid colliders on its object and on descendants without a body of
// their own make up its shape. Dynamic bodies fall and collide; kinematic ones are moved
// by code (transform or MovePosition) and push dynamic ones without being pushed.
//
// Each step, for a dynamic body: v ← (v + g·dt + Δv_forces) × max(0, 1 − drag·dt), and
// ω ← (ω + Δω_torques) × max(0, 1 − angularDrag·dt), with g = Physics::gravity() when
// useGravity. The solver then resolves contacts and the pose is written back to the
// transform.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

namespace detail {
struct BodyState;
}  // namespace detail

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Kilograms, > 0 (others rejected with a log line). Default 1.
  float mass() const { return mass_; }
  void SetMass(float mass);
  // Per second, >= 0. Defaults: drag 0, angular drag 0.05.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  // Switching gravity wakes a sleeping body, so one resting in the air falls.
  void SetUseGravity(bool use);
  // Kinematic bodies ignore gravity, forces and contacts.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);

  // Metres per second, world space.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  // Radians per second, world space.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  bool freezeRotation() const { return HasFlag(constraints_, RigidbodyConstraints::kFreezeRotation); }
  void SetFreezeRotation(bool freeze);

  CollisionDetectionMode collisionDetectionMode() const { return detection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);

  // Applied at the next physics step (see ForceMode). Ignored on kinematic bodies.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::kForce);
  // The force in the body's local axes.
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::kForce);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::kForce);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::kForce);

  // The body's pose; setting it teleports the body (and its transform) at once.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  // Kinematic bodies move there during the next step (pushing what is in the way); dynamic
  // ones are placed there at the next step.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  // A dynamic body that has rested (below about 0.1 m/s and 0.1 rad/s) for 2 s sleeps: steps
  // skip it until a force, a velocity or pose set, a contact with a moving body, a moved
  // collider of its own, or a change to the scenery under it wakes it.
  // Kinematic bodies sleep inside the engine too, one step after they stop being moved; moving
  // them (or WakeUp) wakes them, and IsSleeping reports them as never asleep.
  bool IsSleeping() const;
  void WakeUp();

  detail::BodyState& state() const { return *state_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Changed();  // a mass, flag or mode change: the body is rebuilt before the next step

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::kNone;
  CollisionDetectionMode detection_ = CollisionDetectionMode::kDiscrete;
  std::unique_ptr<detail::BodyState> state_;
};

}  // namespace platform
