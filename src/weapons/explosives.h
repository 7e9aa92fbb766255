// The player's explosive weapons: the grenade thrower and its grenade, the grenade explosion,
// the rocket launcher and its rocket. Grenades, rockets and explosions are physics bodies and
// objects from the pool (entries 18, 15, 19 and 20); they switch themselves off when done.
//
// Explosions hurt the ground player within 11 m (30 points, unless the final-kill camera runs)
// and every live bot whose "NeckHead" hit box lies within reach (10 m for a grenade, 15 m for
// a rocket); a rocket that strikes a bot also damages the struck hit box.
#pragma once

#include "platform/core/core.h"

namespace platform {
class Rigidbody;
}

namespace weapons {

// Throws one grenade each time its object is switched on.
class ThrowGrenade : public platform::Component {
 public:
  platform::Ref<platform::Transform> startPoint;  // release point; forward is the throw
  float throwForce = 15.0f;                       // impulse, newton-seconds
  platform::Ref<platform::GameObject> gren;       // working: the grenade just thrown

  void Disablethisobjnow();

 protected:
  void OnEnable() override;
};

// A grenade's fuse.
class Grenade : public platform::Component {
 public:
  float delay = 3.0f;  // fuse, seconds
  float countdown = 0.0f;
  bool hasExploded = false;
  platform::Ref<platform::GameObject> Expolsionobj;

  void Explode();
  void Disableit();

 protected:
  void OnEnable() override;
  void Update() override;
};

// A grenade explosion: checks the player and the bots 0.01 s after it appears.
class Checkexplosion : public platform::Component {
 public:
  float dist = 0.0f;                   // working: distance to the ground player
  bool CheckDamamagebyplayer = false;  // the explosion comes from the player's grenade

  static constexpr float kPlayerRadius = 11.0f;
  static constexpr float kPlayerDamage = 30.0f;
  static constexpr float kBotRadius = 10.0f;
  static constexpr float kBotDamage = 30.0f;

  void CheckPlayer();

 protected:
  void OnEnable() override;
};

// The rocket launcher: one rocket per launcher shot.
class Projectile : public platform::Component {
 public:
  platform::Ref<platform::Transform> barrelEnd;
  platform::Ref<platform::Rigidbody> rocketInstance;  // working: the rocket just launched
  float Force = 1000.0f;  // newtons, applied for one physics step

  void FireNow();
};

// A rocket: explodes on contact or when its fuse runs out.
class ProjectileDestoy : public platform::Component {
 public:
  float delay = 2.0f;  // fuse, seconds
  float countdown = 0.0f;
  bool hasExploded = false;
  float dist = 0.0f;
  platform::Ref<platform::GameObject> Explosionobj;

  static constexpr float kPlayerRadius = 11.0f;
  static constexpr float kPlayerDamage = 30.0f;
  static constexpr float kAreaRadius = 15.0f;
  static constexpr float kAreaDamage = 100.0f;
  static constexpr float kDirectDamage = 100.0f;

  void Explode();
  void Disableit();

 protected:
  void OnEnable() override;
  void Update() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace weapons
