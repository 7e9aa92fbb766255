/*
 * Pushes a struck body part, then passes the multiplied damage to the owner set by SetOwner.
 */
#include "platform/squadai/hit_box.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"

namespace platform {

void HitBox::SetOwner(Component* ownerComponent, HitBoxOwner* owner) {
  // The tracked reference guards the raw owner_ pointer, which Damage uses after checking both.
  ownerComponent_ = Ref<Component>(ownerComponent);
  owner_ = owner;
}

void HitBox::Damage(float amount, float force, const Vector3& direction, bool shotByPlayer,
                    bool causedByGrenade) {
  if (!std::isfinite(amount) || !std::isfinite(force)) {
    log::Error("HitBox '{}': damage {} with force {} is not a number; ignored",
               gameObject()->name(), amount, force);
    return;
  }
  Vector3 dir = Normalized(direction);
  if (Rigidbody* body = GetComponent<Rigidbody>(); body && force != 0.0f) {
    body->AddForce(dir * force, ForceMode::kImpulse);
  }
  if (!ownerComponent_ || !owner_) return;
  HitBoxDamage hit;
  // The multiplier scales health points, not the push: 20 points at multiplier 2 become 40 with
  // the force unchanged.
  hit.amount = amount * damageMultiplier;
  hit.force = force;
  hit.direction = dir;
  hit.shotByPlayer = shotByPlayer;
  hit.causedByGrenade = causedByGrenade;
  owner_->OnHitBoxDamage(*this, hit);
}

}  // namespace platform
