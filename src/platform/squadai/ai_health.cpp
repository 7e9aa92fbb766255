/*
 * Takes damage reported by the bot's hit boxes, spends shields before health, and carries out the
 * death. A lethal hit goes to the hooks if there are any, otherwise to Die, which runs the ragdoll
 * and then marks the bot dead. With hooks present, Die only notifies them and leaves the remaining
 * death steps to them.
 */
#include "platform/squadai/ai_health.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/squadai/ai_base.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_target.h"

namespace platform {

void AIHealth::Awake() {
  // Colliders are gathered only when none were assigned, inactive children included.
  if (bodyColliders.empty()) {
    for (HitBox* box : GetComponentsInChildren<HitBox>(true)) {
      if (auto* c = box->GetComponent<Collider>()) bodyColliders.emplace_back(c);
    }
  }
  for (const Ref<Collider>& c : bodyColliders) {
    if (!c) continue;
    if (HitBox* box = c->GetComponent<HitBox>()) {
      box->SetOwner(this, this);
    } else {
      log::Error("AIHealth '{}': body collider '{}' has no hit box; it takes no damage",
                 gameObject()->name(), c->gameObject()->name());
    }
  }
}

void AIHealth::OnHitBoxDamage(HitBox&, const HitBoxDamage& damage) {
  if (Isdead || !enabled() || !(damage.amount > 0.0f)) return;
  lastDamageTime_ = Time::time();
  lastHitDirection_ = damage.direction;
  float amount = damage.amount;
  // With 30 shields, a hit of 50 takes all 30 and the remaining 20 comes off health.
  const float absorbed = std::min(shields, amount);
  shields -= absorbed;
  amount -= absorbed;
  health -= amount;
  AIBase* base = GetComponent<AIBase>();
  if (health > 0.0f) {
    if (base) base->OnDamaged(damage.direction);
    return;
  }
  if (SquadHooks* hooks = hooks_.get()) {
    hooks->OnLethalDamage(*this, damage);
  } else {
    Die(damage.causedByGrenade);
  }
  // The built-in death has disabled the AIBase by now, so this reaches only a bot whose behaviour
  // is still running after the lethal hit.
  if (base && base->isActiveAndEnabled()) base->OnDamaged(damage.direction);
}

void AIHealth::Die(bool causedByGrenade) {
  if (Isdead) return;
  if (SquadHooks* hooks = hooks_.get()) {
    hooks->OnDeath(*this, causedByGrenade);
    return;
  }
  RunPackageDeath();
  FinishDeath();
}

// Behaviour, navigation, guns and aiming stop first, so they no longer steer the bot once physics
// takes over its parts.
void AIHealth::RunPackageDeath() {
  GameObject* bot = gameObject();
  if (auto* base = bot->GetComponent<AIBase>()) base->SetEnabled(false);
  if (auto* agent = bot->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
  for (auto* gun : GetComponentsInChildren<AIGun>(true)) gun->SetEnabled(false);
  for (auto* rotate : GetComponentsInChildren<AIRotateToAim>(true)) rotate->SetEnabled(false);
  if (auto* target = bot->GetComponent<AITarget>()) target->SetEnabled(false);
  if (auto* sound = bot->GetComponent<AISound>()) sound->PlayDeath();
  // The ragdoll: every body part becomes a free body that falls where the bot stood, knocked
  // over along the last hit (a stack of parts would otherwise stay standing).
  Vector3 push = Normalized(Vector3(lastHitDirection_.x, 0.0f, lastHitDirection_.z));
  // With no horizontal hit direction, the bot falls backwards.
  if (SqrMagnitude(push) < 1e-6f) push = -transform()->forward();
  for (const Ref<Collider>& c : bodyColliders) {
    if (!c) continue;
    c->SetEnabled(true);
    if (Rigidbody* body = c->attachedRigidbody(); body && body->gameObject() != bot) {
      body->SetIsKinematic(false);
      body->SetUseGravity(true);
      const float height = c->transform()->position().y - transform()->position().y;
      // Higher parts get more speed, which topples the body: 0.5 m/s at the bot's origin, 2.9 m/s
      // at 1.6 m above it. A velocity change acts the same whatever the part's mass.
      body->AddForce(push * (0.5f + 1.5f * std::max(0.0f, height)), ForceMode::kVelocityChange);
    }
  }
}

void AIHealth::FinishDeath() {
  Isdead = true;
  SetEnabled(false);
}

float AIHealth::SinceLastDamage() const { return Time::time() - lastDamageTime_; }

void AIHealth::Update() {
  // Every accepted hit restarts the delay, even one that shields absorb completely.
  if (Isdead || shields >= maxShields || SinceLastDamage() < shieldRegenDelay) return;
  shields = std::min(maxShields, shields + shieldRegenRate * Time::deltaTime());
}

}  // namespace platform
