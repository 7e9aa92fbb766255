// A bot's gun and the bullets it fires. The gun keeps the fire cadence (bursts of shots, a pause
// between bursts), sends `pellets` bullets per shot from its spawn point with a random spread,
// and takes its bullets and muzzle flash from the game's pool through the hooks.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/squadai/squad_hooks.h"

namespace platform {

class AITarget;
struct RaycastHit;

class AIGun : public Component {
 public:
  float fireInterval = 0.4f;  // seconds between shots of a burst
  int burstShots = 3;         // shots per burst (>= 1)
  float burstPause = 1.2f;    // seconds between bursts
  int pellets = 1;            // bullets per shot (>= 0)
  float spread = 2.0f;        // degrees of random deviation of each pellet
  float range = 45.0f;        // metres: the bot fires only at enemies this close
  float bulletSpeed = 90.0f;  // metres per second given to each bullet
  bool homing = false;        // bullets turn towards the target (rockets)
  int muzzleFlashEntry = -1;  // pool entry of the muzzle flash, -1 for none
  Ref<GameObject> bulletSpawnPoint;  // shots leave along its forward axis
  Ref<GameObject> flashPoint;        // the muzzle flash is attached here

  // Game fields: the pool entry of the bullets, the game's bot component, the AI-team flag
  // and the damage of each bullet and of a shot that hits the player.
  int Bullettypevalue = 0;
  Ref<Component> AIpropertiesref;
  bool IsAITeam = false;
  float Applydamagevalue = 5.0f;
  float Applydamagetoplayer = 1.0f;

  void SetHooks(Component* owner, SquadHooks* hooks) { hooks_.Set(owner, hooks); }
  SquadHooks* hooks() const { return hooks_.get(); }
  const SquadHooksLink& hooksLink() const { return hooks_; }

  // Fires one shot at `target` when the cadence allows; returns whether it did. Nothing while
  // the gun is disabled.
  bool TryFire(AITarget* target);
  // One shot now: the hooks' shot step, then the pellets and the muzzle flash.
  void Shoot(AITarget* target);
  int shotsFired() const { return shotsFired_; }

 private:
  SquadHooksLink hooks_;
  float nextShotTime_ = 0.0f;
  int shotInBurst_ = 0;
  int shotsFired_ = 0;
};

// A flying bot bullet (on the pool's bullet templates). It moves by ray steps, so it cannot
// pass through thin walls, and switches its object off `disableDelay` seconds after it struck
// something or after `lifetime` seconds of flight.
class AIBullet : public Component {
 public:
  std::string hitTag = "HitBox";  // bodies with this tag can be hurt by it
  float lifetime = 2.0f;          // seconds of flight before it expires
  float disableDelay = 0.05f;     // seconds from impact to switching off
  float homingTurnRate = 90.0f;   // degrees per second while homing

  // Working state, set by the gun at launch.
  float damage = 0.0f;
  bool IsAITeam = false;
  Ref<AIGun> gun;
  Ref<AITarget> homingTarget;

  void Launch(const Vector3& origin, const Vector3& direction, float speed, AIGun& from,
              AITarget* homeOn);
  // Switches the bullet's object off.
  void Disableitnow();
  bool flying() const { return flying_; }
  // The direction of flight (unit).
  const Vector3& direction() const { return direction_; }

 protected:
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  void Strike(const RaycastHit& hit);
  SquadHooksLink hooks_;
  Vector3 direction_{0, 0, 1};
  // The direction the object's rotation was last set from (its rotation is LookRotation of it).
  Vector3 rotatedFor_{0, 0, 0};
  float speed_ = 0.0f;
  float flown_ = 0.0f;
  bool flying_ = false;
};

}  // namespace platform
