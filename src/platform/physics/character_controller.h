// The character mover: an upright capsule moved only by explicit displacements. Move slides
// along walls, climbs slopes up to slopeLimit and steps up ledges up to stepOffset; it
// applies no gravity of its own (the caller adds it to the displacement). The capsule is
// also a collider: ray casts hit it, triggers report it (it counts as a kinematic body),
// and dynamic bodies bounce off it while detectCollisions is on.
#pragma once

#include "platform/physics/collider.h"

namespace platform {

class CharacterController : public Collider {
 public:
  CharacterController() : Collider(Type::kCharacter) {}

  // Moves by `motion` (metres, world space) and returns which sides touched something.
  // Calls OnControllerColliderHit on the object's components for each surface touched.
  // Does nothing (with a log line) while the controller is disabled or inactive.
  CollisionFlags Move(const Vector3& motion);

  // True when the last Move touched something below.
  bool isGrounded() const { return (flags_ & kCollisionBelow) != 0; }
  CollisionFlags collisionFlags() const { return flags_; }
  // Displacement actually made by the last Move divided by that frame's deltaTime.
  Vector3 velocity() const { return velocity_; }

  // Metres; height is the full capsule length (>= 2 × radius), center is local.
  float height() const { return height_; }
  void SetHeight(float h);
  float radius() const { return radius_; }
  void SetRadius(float r);
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  // Steepest walkable slope, degrees (0..90).
  float slopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees);
  // Highest ledge stepped onto while walking, metres.
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float metres);
  // Gap kept between the capsule and what it touches, metres (> 0).
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float metres);
  // Moves shorter than this are skipped.
  float minMoveDistance() const { return minMoveDistance_; }
  void SetMinMoveDistance(float metres) { minMoveDistance_ = metres; }

  // When false, bodies and other controllers pass through this one (Move still collides).
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool detect);

 private:
  float height_ = 2.0f;
  float radius_ = 0.5f;
  Vector3 center_{0.0f};
  float slopeLimit_ = 45.0f;
  float stepOffset_ = 0.3f;
  float skinWidth_ = 0.08f;
  float minMoveDistance_ = 0.001f;
  bool detectCollisions_ = true;
  CollisionFlags flags_ = kCollisionNone;
  Vector3 velocity_{0.0f};
};

}  // namespace platform
