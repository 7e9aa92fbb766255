// Hit boxes of the squad-combat package: one per body part of a bot. Every weapon harms a bot
// through HitBox::Damage; the bot's health component (or whatever owns the box) receives the
// multiplied damage through the HitBoxOwner interface and runs its damage and death steps
// synchronously, before the caller goes on.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class HitBox;

// One hit on a hit box, after the box's multiplier.
struct HitBoxDamage {
  float amount = 0;                // health points taken (already multiplied)
  float force = 0;                 // push on the body part, in the direction below
  Vector3 direction{0, 0, 1};      // unit direction of the hit
  bool shotByPlayer = false;       // a bullet fired by the player
  bool causedByGrenade = false;    // an explosion set off by the player (grenade or rocket)
};

// Implemented by the component that owns a bot's health.
class HitBoxOwner {
 public:
  virtual ~HitBoxOwner() = default;
  virtual void OnHitBoxDamage(HitBox& box, const HitBoxDamage& damage) = 0;
};

class HitBox : public Component {
 public:
  // Multiplies every amount that reaches this box (a head takes more than a leg). >= 0.
  float damageMultiplier = 1.0f;
  // The box belongs to an AI-team bot (bot bullets of the AI team only hurt such boxes).
  bool IsAITeam = false;

  // Who receives the damage; the owner component's death clears the link by itself.
  void SetOwner(Component* ownerComponent, HitBoxOwner* owner);
  bool HasOwner() const { return static_cast<bool>(ownerComponent_); }

  // The damage entry point of every weapon: `amount` × damageMultiplier health points, a push
  // of `force` along `direction` on the body part's rigid body (when it has one), and the two
  // flags the kill accounting needs. A box without an owner takes the push only.
  void Damage(float amount, float force, const Vector3& direction, bool shotByPlayer,
              bool causedByGrenade);

 private:
  Ref<Component> ownerComponent_;
  HitBoxOwner* owner_ = nullptr;
};

}  // namespace platform
