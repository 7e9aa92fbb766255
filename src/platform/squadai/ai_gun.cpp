/*
 * Paces a bot's shots into bursts and flies the resulting bullets by ray steps until they hit or
 * expire. Each shot announces itself to the hooks, the animation and the sound, then takes pooled
 * objects and launches those that carry a bullet component. A launched bullet copies the gun's
 * damage, team flag and hooks link, so later changes to the gun's values do not alter it in
 * flight. Launch must come before any movement, since it alone sets the flying flag that the fixed
 * step checks.
 */
#include "platform/squadai/ai_gun.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/nearest_ray.h"
#include "platform/physics/physics.h"
#include "platform/squadai/ai_base.h"
#include "platform/squadai/ai_target.h"
#include "platform/squadai/hit_box.h"

namespace platform {

namespace {
// `direction` turned by a random angle of up to `degrees`.
Vector3 Spread(const Vector3& direction, float degrees) {
  // The negated comparison also catches NaN, not just zero and negative spreads.
  if (!(degrees > 0.0f)) return direction;
  const float t = std::tan(std::min(degrees, 60.0f) * mathf::kDeg2Rad);
  return Normalized(direction + Random::insideUnitSphere() * t);
}
}  // namespace

// With the defaults (interval 0.4, burst 3, pause 1.2) the earliest shots fall at 0, 0.4, 0.8 and
// then 2.0 seconds. Times count from the actual shot, so a late call shifts the schedule instead
// of catching up. Range and aim are not checked here.
bool AIGun::TryFire(AITarget* target) {
  if (!isActiveAndEnabled()) return false;
  const float now = Time::time();
  if (now < nextShotTime_) return false;
  Shoot(target);
  if (++shotInBurst_ >= std::max(1, burstShots)) {
    shotInBurst_ = 0;
    nextShotTime_ = now + burstPause;
  } else {
    nextShotTime_ = now + fireInterval;
  }
  return true;
}

void AIGun::Shoot(AITarget* target) {
  ++shotsFired_;
  SquadHooks* hooks = hooks_.get();
  if (hooks) hooks->OnShot(*this);
  if (auto* animation = GetComponentInParent<AIAnimation>()) animation->OnShot();
  if (auto* sound = GetComponentInParent<AISound>()) sound->PlayFire();
  if (!hooks) return;  // the bullets come from the game's pool
  Transform& spawn = bulletSpawnPoint ? bulletSpawnPoint->transform() : *transform();
  const Vector3 origin = spawn.position();
  Vector3 aim = spawn.forward();
  if (target) aim = Normalized(target->AimPoint() - origin);
  // A target right at the muzzle gives no usable direction, so the shot leaves along the spawn
  // point's forward axis.
  if (SqrMagnitude(aim) < 1e-6f) aim = spawn.forward();
  for (int i = 0; i < pellets; ++i) {
    GameObject* object = hooks->TakePooled(*this, Bullettypevalue);
    if (!object) continue;
    const Vector3 direction = Spread(aim, spread);
    if (auto* bullet = object->GetComponent<AIBullet>()) {
      bullet->Launch(origin, direction, bulletSpeed, *this, homing ? target : nullptr);
    } else {
      object->transform().SetPositionAndRotation(origin, quat::LookRotation(direction));
    }
  }
  if (muzzleFlashEntry >= 0) {
    if (GameObject* flash = hooks->TakePooled(*this, muzzleFlashEntry)) {
      Transform& at = flashPoint ? flashPoint->transform() : spawn;
      flash->transform().SetParent(&at, false);
      flash->transform().SetLocalPosition(vec3::kZero);
      flash->transform().SetLocalRotation(quat::kIdentity);
    }
  }
}

void AIBullet::Launch(const Vector3& origin, const Vector3& direction, float speed, AIGun& from,
                      AITarget* homeOn) {
  // Bullets are reused, so a switch-off still pending from an earlier flight would cut this one
  // short.
  CancelInvoke(&AIBullet::Disableitnow);
  hooks_ = from.hooksLink();
  gun = &from;
  homingTarget = homeOn;
  damage = from.Applydamagevalue;
  IsAITeam = from.IsAITeam;
  direction_ = Normalized(direction);
  if (SqrMagnitude(direction_) < 1e-6f) direction_ = vec3::kForward;
  speed_ = std::max(0.0f, speed);
  flown_ = 0.0f;
  flying_ = true;
  transform()->SetPositionAndRotation(origin, quat::LookRotation(direction_));
  rotatedFor_ = direction_;
}

void AIBullet::Disableitnow() { gameObject()->SetActive(false); }

// An object switched on again stays still until the next Launch.
void AIBullet::OnDisable() { flying_ = false; }

void AIBullet::FixedUpdate() {
  if (!flying_) return;
  const float dt = Time::deltaTime();
  bool turned = false;
  if (AITarget* target = homingTarget.get(); target && target->isActiveAndEnabled()) {
    const Vector3 want = Normalized(target->AimPoint() - transform()->position());
    // The turn is capped per step: 90 degrees per second over a 0.02 s step allows 1.8 degrees.
    const Quaternion turn = quat::RotateTowards(quat::LookRotation(direction_),
                                                quat::LookRotation(want), homingTurnRate * dt);
    direction_ = turn * vec3::kForward;
    turned = true;
  }
  const Vector3 from = transform()->position();
  // The ray covers exactly this step's travel, for example 1.8 m at 90 m/s and 0.02 s, so
  // consecutive steps leave no gap.
  const float step = speed_ * dt;
  AITarget* own = gun ? gun->GetComponentInParent<AITarget>() : nullptr;
  // The nearest hit that is not the shooter's own body; the rest of the line does not matter.
  const auto notOwn = [own](const Collider& c) { return !own || c.GetComponentInParent<AITarget>() != own; };
  RaycastHit hit;
  if (RaycastNearestAccepted(from, direction_, step, kDefaultRaycastLayers, QueryTriggerInteraction::kIgnore,
                             notOwn, &hit)) {
    transform()->SetPosition(hit.point);
    Strike(hit);
    return;
  }
  // The bullet keeps the rotation it was given along an unchanged direction.
  if (turned || rotatedFor_ != direction_) {
    transform()->SetPositionAndRotation(from + direction_ * step, quat::LookRotation(direction_));
    rotatedFor_ = direction_;
  } else {
    transform()->SetPosition(from + direction_ * step);
  }
  flown_ += dt;
  if (flown_ >= lifetime) {
    flying_ = false;
    Invoke(&AIBullet::Disableitnow, disableDelay);
  }
}

void AIBullet::Strike(const RaycastHit& hit) {
  // Cleared first so that no further step moves the bullet or strikes again during disableDelay.
  flying_ = false;
  if (SquadHooks* hooks = hooks_.get()) {
    // Hooks replace the default damage entirely; without them, only a body carrying hitTag is
    // hurt.
    hooks->OnBulletHit(*this, hit);
  } else if (GameObject* body = hit.rigidbody ? hit.rigidbody->gameObject() : hit.gameObject();
             body && body->CompareTag(hitTag)) {
    if (auto* box = body->GetComponent<HitBox>()) box->Damage(damage, 5.0f, direction_, false, false);
  }
  Invoke(&AIBullet::Disableitnow, disableDelay);
}

}  // namespace platform
