// Small effect and target components of the first-person gun set.
#pragma once

#include "platform/core/core.h"
#include "platform/core/resources.h"

namespace platform {
class Light;
}

namespace weapons {

// A particle emitter as state: counts the particles asked for (the front end draws puffs).
class SmokeEmitter : public platform::Component {
 public:
  void Emit(int count) { emitted_ += count; }
  int emitted() const { return emitted_; }

 private:
  int emitted_ = 0;
};

// Throws a casing while the primary pointer button is held, at most one per `fireRate` seconds.
class ShellEject : public platform::Component {
 public:
  platform::Prefab bulletCasing;  // a physics-body template; its root's Rigidbody gets the speed
  int ejectSpeed = 20;            // kept for the scene data; the throw uses fixed speeds
  float fireRate = 0.1f;          // seconds between casings
  float nextFire = 0.0f;          // game time of the next allowed casing

 protected:
  void Update() override;
};

// The reflex sight: off until the gun shows it.
class Collimator : public platform::Component {
 protected:
  void Start() override;
};

// Toggles the light of its own object after waits drawn in [minWaitTime, maxWaitTime] seconds,
// for as long as the component is enabled and its object active.
class LightFlickering : public platform::Component {
 public:
  float minWaitTime = 0.05f, maxWaitTime = 0.2f;
  platform::Ref<platform::Light> MuzzleFlashLight;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Routine Flicker();
  platform::RoutineHandle routine_;
};

// A target that breaks after enough damage: it leaves `destroyedObject` in its place.
class DestructibleObject : public platform::Component {
 public:
  platform::Prefab destroyedObject;
  float health = 100.0f;

  // Subtracts `amount`; at 0 or below the debris is made and the object removed (once, even
  // when more hits land in the same frame).
  void TakeDamage(float amount);
  bool destroyed() const { return destroyed_; }

 private:
  bool destroyed_ = false;
};

// Launches an explosive body each time its object is switched on (the gun set's hand grenade
// and grenade-launcher objects): from the object's position along its forward axis.
class ExplosiveLauncher : public platform::Component {
 public:
  float speed = 12.0f;    // metres per second along the forward axis
  float upSpeed = 3.0f;   // metres per second upwards
  float fuse = 2.5f;      // seconds until it goes off
  float radius = 5.0f;    // metres reached by the blast
  float damage = 100.0f;  // dealt to every DestructibleObject and GunTarget in reach
  bool explodeOnContact = false;
  int launched = 0;       // bodies launched so far

 protected:
  void OnEnable() override;
};

// The launched body: goes off after its fuse (or at its first contact) and is removed.
class LaunchedExplosive : public platform::Component {
 public:
  float fuse = 2.5f, radius = 5.0f, damage = 100.0f;
  bool explodeOnContact = false;

  void Explode();
  void OnCollisionEnter(const platform::Collision&) override;

 protected:
  void Update() override;

 private:
  bool exploded_ = false;
};

}  // namespace weapons
