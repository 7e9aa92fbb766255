// The shooters of the player's guns: they turn the fire and zoom controls into shots, keep the
// clip and reserve counts, pace the shots, reload, move the gun between the hip and the aiming
// position, drive both camera fields of view, play the gun's sounds and animations and eject
// cases. What a shot hits is the hit scanner's business (the "fire" message to `rayfirer`).
//
//   genericShooter          the scoped rifles: legacy clips on the gun pace it; aiming hides
//                           the gun and shows the full-screen scope
//   GenericShooter_Assault  assault guns, machine guns (IsMachinegun) and the rocket launcher
//                           (IsLauncher): an animator integer "AnimCount" (0 idle, 1 firing,
//                           2 reloading, 3 clip going in) and timers pace it
//
// Guns are never disabled when the player switches: the ground controller scales the hidden
// ones to 0, sets Weapondeselected and mutes them, so counts persist within a level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace platform {
class AudioSource;
struct AudioClip;
class Camera;
class Animation;
class Animator;
}  // namespace platform

namespace weapons {

class Projectile;
class weaponSway;

// The fields and steps both shooter classes share. Distances in metres, angles in degrees,
// times in game seconds.
class Shooter : public platform::Component {
 public:
  platform::Vector3 normalposition{0.0f};  // local position at the hip
  platform::Vector3 aimposition{0.0f};     // local position while aiming
  float aimFOV = 45.0f;                    // main camera while aiming
  float normalFOV = 65.0f;                 // main camera at the hip
  float weaponnormalFOV = 32.0f;           // gun camera at the hip
  float weaponaimFOV = 20.0f;              // gun camera while aiming
  float speed = 1.0f;                      // hip <-> aim movement, metres per second
  platform::Ref<platform::Transform> player;      // its ground controller is found on enable
  platform::Ref<platform::Transform> weaponRoot;  // the arms' animator (bool "twohanded")
  bool twohanded = false;
  platform::Ref<platform::AudioSource> myAudioSource;    // ready, reload, empty sounds
  platform::Ref<platform::AudioSource> fireAudioSource;  // fire sound
  std::shared_ptr<platform::AudioClip> emptySound, fireSound, readySound, reloadSound;
  int ammoToReload = 20;    // clip size (>= 1); lowered by a reload that finds less in reserve
  int projectilecount = 1;  // rays per shot, handed to the hit scanner
  platform::Prefab shell;   // the ejected case
  platform::Ref<platform::Transform> shellPos;  // where cases appear
  float shellejectdelay = 0.0f;  // seconds from a shot to its case
  int ammo = 200;         // rounds in reserve
  int currentammo = 20;   // rounds in the clip
  platform::Ref<platform::Transform> muzzle;    // flash: off when enabled, on at each shot
  platform::Ref<platform::Transform> clipShell; // magazine, hidden during part of a reload
  platform::Vector3 retractPos{0.0f};           // local position of the retracted gun
  platform::Ref<platform::Camera> weaponcamera;  // draws the gun
  platform::Ref<platform::Camera> Cam;           // the main camera
  float nextField = 0.0f, weaponnextfield = 0.0f;  // working: target fields of view
  bool canaim = true;
  bool retract = false;
  bool canfire = true;
  bool canreload = true;
  bool isreloading = false;
  platform::Ref<platform::Transform> rayfirer;  // carries the hit scanner
  float audioTime = 0.0f;      // working: playback position of myAudioSource
  bool Is_Fire = false;        // held-fire request (CheckFire)
  bool Is_ReadyShoot = false;  // set by OnShoot after each shot
  float DelayForShoot = 0.0f;  // seconds from a shot to OnShoot
  platform::Ref<platform::GameObject> Hands;               // the arms model
  std::vector<platform::Ref<platform::GameObject>> GunMesh; // the gun's model parts
  std::vector<platform::Ref<platform::GameObject>> Bulletshells;  // working: at most 10 cases
  bool Ignorenow = false;
  bool Weapondeselected = false;  // set by the ground controller on hidden guns
  // The player's ground controller (a player::playercontroller), found through `player`.
  platform::Ref<platform::Component> playerscript;

  static constexpr int kMaxShells = 10;

  // Re-arms the gun (also run by doNormal).
  void onstart();
  // One shot and one reload; each class has its own.
  virtual void fire() = 0;
  virtual void reload() = 0;
  // The reload key (R) with rounds left in the clip: the clip's rounds go back to the reserve
  // and the gun's own reload runs, so a top-up loses none. Nothing while reloading, with the
  // clip full or the reserve empty, or when the gun's reload refuses (a clip still playing).
  // True when a reload started.
  bool Reloadnow();
  // Called by name DelayForShoot seconds after each shot.
  virtual void OnShoot();
  // Held fire: while Is_Fire and Is_ReadyShoot are set every frame fires.
  void CheckFire(bool Is_FireInput);
  void SetZoom(bool Is_ZoomState);
  void doRetract();
  void doNormal();
  // Mutes (true) or unmutes both audio sources; the ground controller calls it on hide/show.
  void Muteallsounds(bool mutestaus);
  // Writes "twohanded" and this gun's ray count into the hit scanner; called by the ground
  // controller whenever it shows the gun.
  virtual void Checkweaponrootanimtype();

  // The stored Z-zoom flag (nothing reads it).
  bool zoomState() const { return zoomState_; }

 protected:
  void OnEnable() override;
  void Update() override;

  // Class-specific parts of the shared steps.
  virtual void StopGunAnimation() = 0;    // onstart step 4
  virtual void PlayReadyAnimation() {}    // onstart step 6
  virtual void SampleAnimation() {}       // Update step 1
  virtual float WeaponFovRate() const = 0;  // Update step 2
  virtual float AimSpeedFactor() const { return 1.0f; }
  virtual bool AimCamState() const { return false; }
  virtual bool MayReloadWhenEmpty() const { return true; }
  virtual void StartCamSwitching(bool state) = 0;
  virtual void SetSway(bool doaim);

  // Sends "fire" to the hit scanner and plays the fire sound with its pitch jitter.
  void SendFireToScanner();
  // projectilecount into the hit scanner under rayfirer.
  void WriteRayCount();
  void PlayFireSound();
  void PlayOnMyAudioSource(const std::shared_ptr<platform::AudioClip>& clip, float fromTime);
  void ShowMuzzle();
  void AdvanceTutorial();
  void SetScopeShown(bool shown);

  platform::Routine ejectshell(float waitTime);
  platform::Routine deactivateShell(float waitTime);

 private:
  bool zoomState_ = false;
};

// The scoped-rifle shooter.
class genericShooter : public Shooter {
 public:
  static platform::Ref<genericShooter> myScript;  // the instance created last

  std::string fireAnim, reloadAnim, readyAnim;  // clip names on the gun's Animation
  float fireAnimSpeed = 1.1f;
  bool isBulletMoving = false;  // the bullet-follow camera runs
  platform::Ref<platform::GameObject> obj_BullettoFollow;
  float frame = 0.0f;  // working: normalized time of the reload clip
  platform::Vector3 scalevalues{1.0f};  // scale the ground controller gives the shown gun

  void fire() override;
  void reload() override;
  void OnShoot() override;
  // Starts the bullet-follow camera (posToMove is not used).
  void CreateBullet(const platform::Vector3& posToMove);
  void SetToMoveCamera();

 protected:
  void Awake() override;
  void OnEnable() override;
  void StopGunAnimation() override;
  void PlayReadyAnimation() override;
  void SampleAnimation() override;
  float WeaponFovRate() const override { return 2.0f; }
  bool AimCamState() const override { return isBulletMoving; }
  bool MayReloadWhenEmpty() const override { return !isBulletMoving; }
  void StartCamSwitching(bool state) override;

 private:
  platform::Animation* Clips() const;
  platform::Routine CamSwitching(bool Is_CamState, bool Is_ScopeState);
  platform::Routine setreload(float waitTime);
};

// The assault, machine-gun and launcher shooter.
class GenericShooter_Assault : public Shooter {
 public:
  static platform::Ref<GenericShooter_Assault> myScript;  // the instance created last

  float reloadcliptimeval = 0.75f;  // seconds from reload start to the clip-in step
  float reloadtimevalue = 1.35f;    // seconds a reload blocks firing and aiming
  platform::Ref<weaponSway> swayer;
  float step = 0.0f, newField = 0.0f, newfieldweapon = 0.0f;  // working
  bool Is_ReadyToFire = false;  // the pacing timer has elapsed
  float Shootdelay = 0.1f;      // minimum seconds between shots (never below 0.1 in effect)
  bool IsLauncher = false;
  bool IsMachinegun = false;
  platform::Ref<Projectile> _Launcherprojectileref;
  platform::Vector3 Scalevalues{1.0f};

  void fire() override;
  void reload() override;
  void Checkweaponrootanimtype() override;
  void MakeReady();
  void AnimExit();
  void Stopkickback();
  void ReloadClip();
  void CheckZoom();
  void CheckMove() {}

  // The stored rocket count rose outside the launcher's own shots (a purchase): every
  // launcher takes the new count into its reserve the next frame it is shown.
  static void RocketsStocked();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void StopGunAnimation() override;
  float WeaponFovRate() const override { return 5.0f; }
  float AimSpeedFactor() const override { return 2.0f; }
  void StartCamSwitching(bool state) override;
  void SetSway(bool doaim) override;

 private:
  platform::Animator* GunAnimator() const;
  platform::Routine CamSwitching(bool Is_CamState, bool Is_ScopeState);
  platform::Routine setreload(float waitTime);
  void TakeStoredRockets();

  static unsigned rocketStock_;      // bumped by RocketsStocked
  unsigned seenRocketStock_ = 0;     // the value this launcher has taken in
};

// Makes the gun lag behind fast camera turns.
class weaponSway : public platform::Component {
 public:
  float maxrotate = 15.0f;  // degrees
  platform::Ref<platform::Camera> myCamera;
  platform::Vector3 originalLocalRot{0.0f};  // Euler angles
  bool doaim = false;
  float speed = 2.0f;
  float smooth = 0.3f;
  float Ytilt = 0.0f, Xtilt = 0.0f, clamp = 0.0f;  // working
  platform::Vector3 prevRotation{0.0f};           // working: camera Euler angles

 protected:
  void Awake() override;
  void LateUpdate() override;
};

}  // namespace weapons
