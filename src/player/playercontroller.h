// The player on foot: a capsule moved by the character mover, walking relative to the look
// camera's heading, with its own gravity and jump, the arms-and-gun animation values,
// footsteps, health and death, the guns shown and hidden by scale, the launcher swap and the
// grenade throw, and the map camera and marker kept over the player.
#pragma once

#include <memory>
#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"

namespace platform {
class CharacterController;
class Animator;
class AudioSource;
struct AudioClip;
struct ControllerColliderHit;
}  // namespace platform
namespace battle {
class UIcontrol;
}
namespace weapons {
class Shooter;
}

namespace player {

class Virtualjoystick;
class Damagemarks;

// Published to the level controller through battle::GroundPlayerLink; the link is a small
// companion object because the health flag `IsDead` is a field here and an operation there.
class playercontroller : public platform::Component {
 public:
  static platform::Ref<playercontroller> Obj;  // the live ground controller
  static bool IsReloading;        // a gun is reloading (written by the guns)
  static bool Isshootingstopped;  // the fire button is up (written by the level controller)

  // Gun index of the rocket launcher in Allguns and of its scope picture in Allsniperscopes.
  static constexpr int kLauncherIndex = 15;
  static constexpr int kLauncherScopeIndex = 22;

  platform::Ref<platform::GameObject> mycamera;   // the look camera
  platform::Ref<platform::GameObject> reference;  // carries the camera's heading only
  platform::Ref<platform::CharacterController> controller;
  platform::Ref<Virtualjoystick> _Joystickinput;  // the move stick
  platform::Ref<platform::GameObject> weaponRoot;  // the arms-and-gun rig with `animator`
  platform::Ref<platform::Animator> animator;      // floats "speed", bools "grounded", "jump"
  platform::Ref<platform::Animator> Cameranim;     // float "Speed", bools "Shoot", "Kickback"
  platform::Ref<platform::Animator> Playercamanim;  // "Crouchmode", "Normalmode", "Shake"

  float hitpoints = 100.0f;  // health; not clamped, may go below 0
  bool IsDead = false;
  bool Finalbulletnow = false;  // the final-kill camera has started: no more damage
  float jumpHeight = 2.0f;      // upward speed of a jump, metres per second
  float jumpinterval = 1.5f;    // seconds between jumps
  float nextjump = 1.2f;        // game time before which no jump starts
  float gravity = 20.0f;        // metres per second squared
  float speed = 4.0f;           // current walking speed, metres per second
  float runspeed = 8.0f;        // speed when not aiming, crouching or shooting
  float dampTime = 2.0f;        // seconds, damping of the "speed" animation value
  float stepinterval = 0.3f;    // seconds between footsteps
  float nextstep = 0.5f;        // game time of the next possible footstep
  platform::Vector3 forward{0.0f, 0.0f, 1.0f};
  platform::Vector3 right{0.0f};
  platform::Vector3 targetDirection{0.0f};
  platform::Vector3 moveDirection{0.0f};
  float hor = 0.0f, ver = 0.0f;  // stick values of this step
  bool running = false;          // the capsule moved faster than 2 m/s this step
  bool isenabled = true;         // normal movement on
  bool mb_AutoMove = false;      // scripted walk-in
  float _walkspeed = 6.0f;
  bool canrun = true;  // written by the guns while aiming

  platform::Ref<platform::AudioSource> myAudioSource, Hurtsoundsource, Grenadesource;
  using Clips = std::vector<std::shared_ptr<platform::AudioClip>>;
  Clips footSounds, Normalfootsounds, Waterfootsounds, Jumpsounds, Hurtsounds, Grenadeclips;
  bool OnGround = false;  // the last surface touched was not water

  // Gun models by gun index; entry 15 is the rocket launcher.
  std::vector<platform::Ref<platform::GameObject>> Allguns;
  std::vector<int> WeaponDamagevalues;  // damage per gun index
  int Assignweapondamagevalue = 0;      // damage of the selected gun
  bool IsLauncherenabled = false;
  bool IsThrowingGrenade = false;
  float prevfovvalue = 0.0f;
  platform::Vector3 scalevalue{0.0f};
  platform::Ref<platform::GameObject> Grenadeset;        // arms holding a grenade
  platform::Ref<platform::GameObject> Grenadescriptref;  // the grenade thrower: on = throw
  platform::Ref<platform::GameObject> Finalset;          // the final-kill camera rig
  platform::Ref<platform::GameObject> MapCamera, Mapset;  // map camera and map marker
  platform::Ref<battle::UIcontrol> _UIcontrolref;
  platform::Ref<Damagemarks> _Damagemarksref;  // the HUD's marks towards whoever hurts him

  playercontroller();
  ~playercontroller() override;

  // Bots' guns and explosions. Ignored while dead or once the final-kill camera runs.
  void DamagePlayer(float damage);
  // The same, from something at `source` (world position): a hit that hurts also points the
  // HUD's damage mark at it.
  void DamagePlayer(float damage, const platform::Vector3& source);
  // The shooter of the gun in hand (the launcher's while it is taken), or nullptr.
  weapons::Shooter* ShooterInHand() const;
  void Hidegun();
  void Showguns();
  // Starts a throw; false (and nothing happens) while a throw is under way.
  bool EnableGrenadeset();
  void EnableLauncher();
  void DisableLauncher();
  void Thrownow();
  void PlayThrowsound();
  void ResetcamerFieldofview();
  // Freezes the look and starts the final-kill rig; without a rig the victim's death is
  // processed at once and the complete page follows 3 s later.
  void Enablefinalbulletnow(battle::BotLink& victim);

  void OnControllerColliderHit(const platform::ControllerColliderHit& hit) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  class Link;
  void Footstep();
  bool firstEnable_ = true;
  std::unique_ptr<Link> link_;
};

}  // namespace player
