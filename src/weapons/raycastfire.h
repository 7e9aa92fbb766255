// The player's hit scanner, on the player's camera: each shot of the shown gun casts straight
// rays from the camera through the screen centre, and the first thing hit decides what
// follows (bot damage, blood, an impact mark, the headshot count, the final-kill data). It also
// keeps the "shooting" flag that slows the player while firing.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics_types.h"

namespace battle {
class UIcontrol;
}

namespace weapons {

class raycastfire : public platform::Component {
 public:
  static platform::Ref<raycastfire> instance;
  // True from a shot until 1.5 s after the last shot.
  static bool IsShooting;

  int projectilecount = 1;                 // rays per shot (>= 0), written by the shown gun
  platform::Prefab impactnormal;           // impact mark left on scenery
  platform::Prefab impactnormalparticle;   // impact particles on scenery
  platform::Prefab BloodPart2;             // blood on bodies; expected to remove itself
  // Ten pooled marks and ten pooled particle objects, made when the scene starts; each is
  // expected to switch itself off.
  std::vector<platform::Ref<platform::GameObject>> Allbulletshots;
  std::vector<platform::Ref<platform::GameObject>> Allbulletimpactparticle;
  int Damagevalue = 10;  // damage unit of the player's gun
  platform::Ref<battle::UIcontrol> UIcontrolref;
  bool CheckIsLauncher = false;  // the rocket launcher is the shown gun
  float timeval = 0.0f;          // game seconds: the last shot, then counting up
  float Maxtimeval = 0.0f;       // game seconds at which the shooting flag ends
  platform::RaycastHit hit;      // the last hit

  static constexpr int kEffectPoolSize = 10;
  static constexpr float kRange = 1000.0f;  // metres

  // One shot: projectilecount rays, then the shooting flag restarts its 1.5 s.
  void fire();
  // One ray and its consequences.
  void firebullet();
  // The first switched-off impact mark / particle object, or nullptr.
  platform::GameObject* Poolimpactobjs();
  platform::GameObject* Poolimpactparticles();
  // Forwards to the scoped rifle's bullet-follow camera.
  void BulletFired(const platform::Vector3& posToMove);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  bool timerRunning_ = false;  // a shot started the flag's timer and it has not ended yet
};

// A decal-only scanner with random spread: marks scenery and deals no damage.
class RayCastFire_Assault : public platform::Component {
 public:
  int projectilecount = 1;
  float inaccuracy = 0.1f;  // largest offset along the up and right axes, per unit of forward
  platform::Prefab impactnormal;
  static constexpr float kRange = 500.0f;  // metres

  void fire();

 protected:
  void Awake() override;
};

}  // namespace weapons
