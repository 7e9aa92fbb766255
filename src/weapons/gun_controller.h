// The first-person gun set's gun: turns keyboard and pointer input into state flags, the flags
// into the bool parameters of the gun's animator, and the events of the gun's clips (see
// GunClipPlayer) into sounds, effects, ammunition counts and hits.
//
// Keys: W A S D / arrows move, Left Shift sprint, R reload, X alternate fire mode, primary
// pointer button fire, secondary aim, Left Alt melee, G grenade, 0 put the gun away. The level's
// on-screen fire button (UIcontrol::Enableshoot) fires too.
#pragma once

#include <array>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/resources.h"
#include "weapons/gun_gui.h"
#include "weapons/gun_look.h"

namespace platform {
class Animator;
class Camera;
}  // namespace platform

namespace weapons {

class SmokeEmitter;

// The first-person movement the gun reads: crouching and jumping slow the gun's animation, and
// the walking clips ask for footsteps.
class FirstPersonMovement : public platform::Component {
 public:
  bool isCrouching = false;
  bool isJumping = false;
  virtual void PlayFootsteps() = 0;
};

// Anything besides a DestructibleObject that takes the gun's hits (the sandbox's characters).
class GunTarget {
 public:
  virtual ~GunTarget() = default;
  // `damage` in the gun's damage units, `point` the hit's world position.
  virtual void TakeGunHit(float damage, const platform::Vector3& point) = 0;
};

class Gun_Controller : public platform::Component {
 public:
  platform::Ref<platform::Animator> animator;

  // State flags, in the order the flag table runs.
  bool isZoomed = false, Idle = false, Move = false, Reload = false, Fire = false,
       EmptyReload = false, FastMove = false, ZoomIdle = false, ZoomMove = false,
       ZoomFire = false, MeleeAttack = false, Select = false, PutAway = false, DryFire = false,
       AltToAndFrom = false, AltFire = false, AltZoomFire = false, ReloadLoop = false,
       EndReload = false, AlternateTo = false, AlternateFrom = false, GrenadeThrow = false,
       SwitchToAlt1 = false, SwitchToAlt2 = false;

  int clip = 0;              // rounds in the clip; AmmoQuantity at start
  float CounterSpeed = 2.0f;  // the automatic counter takes a round when this reaches 0
  int AmmoQuantity = 30;      // clip size
  int AmmoReserve = 90;       // rounds in reserve
  float damage = 10.0f;       // per hit
  float range = 100.0f;       // metres a hit ray reaches
  int zoom = 40, normalFOV = 60;  // gun camera field of view, degrees
  float zoomSmooth = 10.0f;       // per second: the lerp factor is frame time × this

  platform::Ref<GunLook> mainCamera;  // origin and direction of hit rays
  platform::Ref<platform::Camera> weaponCamera;
  platform::Ref<FirstPersonMovement> Player;
  platform::Prefab Impact;     // made at a hit for 2 s
  float impactForce = 25.0f;   // push given to a hit body (force mode)
  bool HasAlternateFireMode = false, IsShotgun = false, isUnarmed = false;
  GuiTextStyle mystyle;

  platform::Ref<platform::GameObject> MuzzleFlash1, MuzzleFlash2, heatDistortion,
      MuzzleFlashLight, ShellEjecting;  // on for 0.05 s per shot
  platform::Ref<SmokeEmitter> Smoke;
  platform::Ref<platform::GameObject> Crosshair_, Collimator_, Grenade_, GrenadeSlot_,
      Projectile_, AmmoIcon1, AmmoIcon2;

  platform::Ref<platform::AudioSource> FireSound, DryFireSound, ReloadPart1Sound, ReloadPart2Sound,
      ReloadPart3Sound, ReloadPart4Sound, ReloadPart5Sound, ReloadPart6Sound, ReloadPart7Sound,
      ReloadPart8Sound, CockSound, RetrieveSound, PutawaySound, ZoomSound, MeleeSound,
      SwitchSound, BoltPart1Sound, BoltPart2Sound, FlapPart1Sound, FlapPart2Sound, SlideSound,
      RemovingSafetyPin, Throw;

  // The ammunition text of the last interface pass: clip/reserve at (20, height − 40).
  GuiLabel ammoText;

  // ---- Called by the events of the gun's clips.
  void PlayFireSound();
  void PlayReloadPart1Sound();
  void PlayReloadPart2Sound();
  void PlayReloadPart3Sound();
  void PlayReloadPart4Sound();
  void PlayReloadPart5Sound();
  void PlayReloadPart6Sound();
  void PlayReloadPart7Sound();
  void PlayReloadPart8Sound();
  void PlayCockSound();
  void PlayMeleeSound();
  void PlayPutawaySound();
  void PlayRetrieveSound();
  void PlaySwitchSound();
  void PlayBoltPart1Sound();
  void PlayBoltPart2Sound();
  void PlayFlapPart1Sound();
  void PlayFlapPart2Sound();
  void PlaySlideSound();
  void PlayRemovingSafetyPin();
  void PlayThrow();
  void AddSingleFireEffects();
  void HitTargetWhenZoomed();
  void ThrowGrenade();
  void AddProjectile();
  void AutoFireAmmoCounter();
  void SingleFireAmmoCounter();
  // Full reload: the clip fills 1 s after the call and the reserve pays for it 1 s later. A gun
  // put away in between pays the reserve as it goes, so clip and reserve change together; put
  // away before the clip fills, neither changes.
  void AddAmmo();
  void AddShotgunAmmo();
  void DisableSelectAnim();
  void AltFireToIdle();
  void AltZoomFireToIdle();
  void ReloadToIdle();
  void PlayReloadLoop();
  void EndReloadToIdle();
  void AltToChangeLayerWeight();
  void AltFromChangeLayerWeight();
  void ShowCollimator();
  void HideCollimator();
  void PlayFootsteps();

  // Called by WeaponSelection for every gun that is not selected.
  void Deactivation();

  // The hit ray from the main camera along its forward direction, up to `range`.
  void HitRay();

  void OnGui() override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void ReadInput();
  void FlagsToParameters();
  void SetCrosshair(bool on);
  void SetSight(bool on);
  void StartFireSoundStop();
  void StopFireSound();
  void AlternateDelayDone();
  int GrenadeCount() const;
  static void PlaySound(const platform::Ref<platform::AudioSource>& source);
  platform::Routine SingleFireEffects();
  platform::Routine ZoomedHit();
  platform::Routine GrenadeOff();
  platform::Routine ProjectileOff();
  platform::Routine FillClip(int clipAtStart, int reserveAtStart);
  // Takes from the reserve what a filled clip still owes it, once.
  void PayReserve();
  bool reserveOwed_ = false;     // the clip was filled and the reserve has not paid yet
  bool reserveEmptied_ = false;  // the whole reserve went into the clip
  int reserveDebt_ = 0;          // otherwise the rounds it owes
};

}  // namespace weapons
