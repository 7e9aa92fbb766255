// Rigidbody: parameters, velocities and forces. The step itself lives in physics_world.cpp.
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::BodyState;
using detail::FromBt;
using detail::ToBt;

namespace {


// Gives a factor per world axis, 0 where frozen and 1 where free. With only kFreezePositionY set
// the mask is (1, 0, 1), and a velocity of (2, 5, 3) multiplied by it becomes (2, 0, 3).
Vector3 LinearMask(RigidbodyConstraints c) {
  return {HasFlag(c, RigidbodyConstraints::kFreezePositionX) ? 0.0f : 1.0f,
          HasFlag(c, RigidbodyConstraints::kFreezePositionY) ? 0.0f : 1.0f,
          HasFlag(c, RigidbodyConstraints::kFreezePositionZ) ? 0.0f : 1.0f};
}
Vector3 AngularMask(RigidbodyConstraints c) {
  return {HasFlag(c, RigidbodyConstraints::kFreezeRotationX) ? 0.0f : 1.0f,
          HasFlag(c, RigidbodyConstraints::kFreezeRotationY) ? 0.0f : 1.0f,
          HasFlag(c, RigidbodyConstraints::kFreezeRotationZ) ? 0.0f : 1.0f};
}

}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}

Rigidbody::~Rigidbody() {
  // The pointer is null if the physics world was torn down first; its destructor clears it.
  if (state_->world) state_->world->UnregisterBody(*this);
}

void Rigidbody::OnEnable() {
  // With no engine running there is no world to join. The component then has no body, and the
  // setters and getters work on the values stored in state_.
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->impl().RegisterBody(*this);
}
void Rigidbody::OnDisable() {
  if (state_->world) state_->world->UnregisterBody(*this);
}
void Rigidbody::OnDestroy() {
  if (state_->world) state_->world->UnregisterBody(*this);
}

// Marks the body for a later rebuild instead of touching Bullet at once. It serves the settings
// that need a rebuilt body: mass, the kinematic switch and the detection mode. Outside a world it
// does nothing, as the fields already hold the new value.
void Rigidbody::Changed() {
  if (state_->world) state_->world->MarkBodyDirty(*this);
}

void Rigidbody::SetMass(float mass) {
  // Written as a negated comparison so that NaN is refused too, since every comparison with NaN is
  // false. Zero must not get through because AddForce divides by the mass.
  if (!(mass > 0) || !std::isfinite(mass)) {
    log::Error("physics: rigidbody on '{}': mass {} must be positive", gameObject()->name(), mass);
    return;
  }
  mass_ = mass;
  Changed();
}

void Rigidbody::SetDrag(float drag) {
  if (!(drag >= 0) || !std::isfinite(drag)) {
    log::Error("physics: rigidbody on '{}': drag {} must be zero or more", gameObject()->name(), drag);
    return;
  }
  // No rebuild is needed: drag is applied by the layer's own damping before each step and not by
  // Bullet.
  drag_ = drag;
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!(drag >= 0) || !std::isfinite(drag)) {
    log::Error("physics: rigidbody on '{}': angular drag {} must be zero or more",
               gameObject()->name(), drag);
    return;
  }
  angularDrag_ = drag;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (kinematic) {
    // Both copies are cleared, the stored one and the one in Bullet, because velocity() reads the
    // body when there is one and the stored value otherwise. Old motion thus does not return when
    // the body becomes dynamic again.
    state_->linearVelocity = state_->angularVelocity = Vector3(0.0f);
    if (state_->body) {
      state_->body->setLinearVelocity(btVector3(0, 0, 0));
      state_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  Changed();
}

Vector3 Rigidbody::velocity() const {
  return state_->body ? FromBt(state_->body->getLinearVelocity()) : state_->linearVelocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (!IsFinite(v)) {
    log::Error("physics: rigidbody on '{}': velocity {} is not finite", gameObject()->name(), ToString(v));
    return;
  }
  // Frozen axes are dropped here, so a caller cannot set a body moving along an axis its
  // constraints hold.
  const Vector3 masked = v * LinearMask(constraints_);
  state_->linearVelocity = masked;
  if (state_->body) {
    state_->body->setLinearVelocity(ToBt(masked));
    // Bullet does not move a sleeping body, so without this the new velocity would have no visible
    // effect.
    WakeUp();
  }
}

Vector3 Rigidbody::angularVelocity() const {
  return state_->body ? FromBt(state_->body->getAngularVelocity()) : state_->angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (!IsFinite(w)) {
    log::Error("physics: rigidbody on '{}': angular velocity {} is not finite", gameObject()->name(),
               ToString(w));
    return;
  }
  const Vector3 masked = w * AngularMask(constraints_);
  state_->angularVelocity = masked;
  if (state_->body) {
    state_->body->setAngularVelocity(ToBt(masked));
    WakeUp();
  }
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints_ = c;
  if (state_->body) {
    // The factors limit what later forces and contacts can add but leave existing velocity alone.
    // That is why the current velocities are masked as well; otherwise a body would keep drifting
    // along an axis that was just frozen.
    state_->body->setLinearFactor(ToBt(LinearMask(c)));
    state_->body->setAngularFactor(ToBt(AngularMask(c)));
    state_->body->setLinearVelocity(state_->body->getLinearVelocity() * ToBt(LinearMask(c)));
    state_->body->setAngularVelocity(state_->body->getAngularVelocity() * ToBt(AngularMask(c)));
  }
  state_->linearVelocity *= LinearMask(c);
  state_->angularVelocity *= AngularMask(c);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  const uint32_t rot = static_cast<uint32_t>(RigidbodyConstraints::kFreezeRotation);
  uint32_t bits = static_cast<uint32_t>(constraints_);
  // The three rotation bits, 0x70 together, change as a group and the position bits stay. From
  // 0x04 (Y position frozen), true gives 0x74 and false gives 0x04. Passing false also releases a
  // rotation axis that was frozen singly.
  bits = freeze ? (bits | rot) : (bits & ~rot);
  SetConstraints(static_cast<RigidbodyConstraints>(bits));
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  if (mode == detection_) return;
  detection_ = mode;
  Changed();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!IsFinite(force)) {
    log::Error("physics: rigidbody on '{}': force {} is not finite", gameObject()->name(), ToString(force));
    return;
  }
  // A force on a kinematic body is dropped, not saved for when it turns dynamic.
  if (isKinematic_) return;
  const float dt = Time::fixedDeltaTime();
  switch (mode) {
    // Every mode is turned into a velocity change at the moment of the call and summed with
    // earlier ones, using the mass and step length of that moment. A force of 10 on a mass of 2
    // with a step of 0.02 adds 0.1.
    case ForceMode::kForce: state_->pendingLinear += force * dt / mass_; break;
    case ForceMode::kAcceleration: state_->pendingLinear += force * dt; break;
    case ForceMode::kImpulse: state_->pendingLinear += force / mass_; break;
    case ForceMode::kVelocityChange: state_->pendingLinear += force; break;
  }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  // The vector is turned into world space with the rotation at the time of the call; turning the
  // body afterwards does not redirect it.
  AddForce(rotation() * force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!IsFinite(torque)) {
    log::Error("physics: rigidbody on '{}': torque {} is not finite", gameObject()->name(), ToString(torque));
    return;
  }
  if (isKinematic_) return;
  switch (mode) {
    // Torque and torque impulse depend on the inertia tensor, which is not applied here, so they
    // are summed unconverted. They need separate sums because the first has not yet been
    // multiplied by the step length. The other two modes ignore inertia and go straight into the
    // pending angular velocity.
    case ForceMode::kForce: state_->pendingTorqueForce += torque; break;
    case ForceMode::kAcceleration: state_->pendingAngular += torque * Time::fixedDeltaTime(); break;
    case ForceMode::kImpulse: state_->pendingTorqueImpulse += torque; break;
    case ForceMode::kVelocityChange: state_->pendingAngular += torque; break;
  }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  AddTorque(rotation() * torque, mode);
}

Vector3 Rigidbody::position() const {
  // Bullet's pose is the answer while a body exists. If code moves the transform directly, the
  // change shows here only after a sync has carried it over.
  if (state_->body) return FromBt(state_->body->getWorldTransform().getOrigin());
  return transform()->position();
}

Quaternion Rigidbody::rotation() const {
  if (state_->body) return FromBt(state_->body->getWorldTransform().getRotation());
  return transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
  if (!IsFinite(p)) {
    log::Error("physics: rigidbody on '{}': position {} is not finite", gameObject()->name(), ToString(p));
    return;
  }
  transform()->SetPosition(p);
  if (state_->body) {
    btTransform t = state_->body->getWorldTransform();
    t.setOrigin(ToBt(p));
    state_->body->setWorldTransform(t);
    // Bullet keeps a second pose for interpolation, which would otherwise still hold the old place
    // after this jump.
    state_->body->setInterpolationWorldTransform(t);
    // Refreshes the bounds now, so queries made before the next step find the body at its new
    // place.
    if (state_->world) state_->world->world->updateSingleAabb(state_->body.get());
    WakeUp();
  }
  // Records the move as already applied, so Sync does not treat it as a change made from outside.
  // The children's values change with their parent and are stored too; otherwise Sync would work
  // out again local poses that have not changed.
  state_->chainHash = detail::ChainHash(*transform());
  for (Collider* c : state_->children) c->state().chainHash = detail::ChainHash(*c->transform());
}

void Rigidbody::SetRotation(const Quaternion& q) {
  transform()->SetRotation(q);
  if (state_->body) {
    btTransform t = state_->body->getWorldTransform();
    // The rotation is read back from the transform instead of taken from q, so the body matches
    // what the transform actually holds. The origin in t stays as Bullet had it.
    t.setRotation(ToBt(transform()->rotation()));
    state_->body->setWorldTransform(t);
    state_->body->setInterpolationWorldTransform(t);
    if (state_->world) state_->world->world->updateSingleAabb(state_->body.get());
    WakeUp();
  }
  state_->chainHash = detail::ChainHash(*transform());
  for (Collider* c : state_->children) c->state().chainHash = detail::ChainHash(*c->transform());
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  WakeUp();
}

bool Rigidbody::IsSleeping() const {
  // A kinematic body is never reported as sleeping, whatever its activation state, and neither is
  // one without a Bullet body.
  return state_->body && !isKinematic_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (!state_->body) return;
  // The argument forces activation; without it Bullet ignores the call for kinematic objects.
  state_->body->activate(true);
  if (isKinematic_) state_->kinematicMoved = true;
}

void Rigidbody::MovePosition(const Vector3& p) {
  if (!IsFinite(p)) {
    log::Error("physics: rigidbody on '{}': MovePosition {} is not finite", gameObject()->name(), ToString(p));
    return;
  }
  // Only the target is noted, so position() keeps its old value after this call. A second call
  // before the target is used replaces the first.
  state_->hasMovePosition = true;
  state_->movePosition = p;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  state_->hasMoveRotation = true;
  // Only a unit quaternion is a pure rotation, so the length is removed here: (w 2, x 0, y 0, z 0)
  // is stored as w 1, no rotation.
  state_->moveRotation = glm::normalize(q);
}

}  // namespace platform
