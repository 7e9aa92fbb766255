/*
 * Moves the player on foot and keeps his guns, health, grenade throw and final kill in step. Each
 * fixed step turns the stick values into a direction relative to the look camera, picks a speed,
 * feeds the animators and moves the capsule; the late update then places the map camera and marker
 * over the result. Weapon changes go through Hidegun and Showguns, and the latter picks what to
 * bring back from IsLauncherenabled, so that flag must be right before it runs. A grenade throw is
 * a chain of timed calls that ends by showing the weapon and allowing the next throw. The level
 * controller reaches the player through Link, published in Awake and withdrawn in OnDestroy.
 */
#include "player/playercontroller.h"

#include <cmath>

#include "battle/finalbullet.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "player/cameras.h"
#include "player/hud_signals.h"
#include "player/sensitivity.h"
#include "player/sticks.h"
#include "player/weapons_side.h"
#include "weapons/raycastfire.h"
#include "weapons/shooter.h"

namespace player {

using namespace platform;
using battle::UIcontrol;

Ref<playercontroller> playercontroller::Obj;

namespace {
// The weapons reach the ground controller and the look camera through their PlayerSide: it is
// installed while the program starts, in every program that holds this controller's code.
[[maybe_unused]] const bool kWeaponsSideInstalled =
    (weapons::playerside::Install(&WeaponsSide()), true);
}  // namespace
bool playercontroller::IsReloading = false;
bool playercontroller::Isshootingstopped = false;

// What the level controller sees of the ground player.
class playercontroller::Link : public battle::GroundPlayerLink {
 public:
  // Holds a plain reference, which stays valid because the player owns the link through link_.
  explicit Link(playercontroller& owner) : owner_(owner) {}
  bool EnableGrenadeset() override { return owner_.EnableGrenadeset(); }
  void EnableLauncher() override { owner_.EnableLauncher(); }
  void DisableLauncher() override { owner_.DisableLauncher(); }
  void Enablefinalbulletnow(battle::BotLink& victim) override {
    owner_.Enablefinalbulletnow(victim);
  }
  bool IsDead() const override { return owner_.IsDead; }
  void SetIsDead(bool dead) override { owner_.IsDead = dead; }
  void SetHitpoints(float hitpoints) override { owner_.hitpoints = hitpoints; }
  void SetCameraTrigger(const char* trigger) override {
    if (owner_.Playercamanim) owner_.Playercamanim->SetTrigger(trigger);
  }
  void SetShootingStopped(bool stopped) override { Isshootingstopped = stopped; }

 private:
  playercontroller& owner_;
};

namespace {

using weapons::GenericShooter_Assault;
using weapons::genericShooter;

// An index out of range and an empty entry both come back as nullptr, so callers need a single
// check.
GameObject* EntryAt(const std::vector<Ref<GameObject>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

GameObject* FirstChild(GameObject* entry) {
  if (!entry || entry->transform().childCount() == 0) return nullptr;
  return entry->transform().GetChild(0)->gameObject();
}

// The shooters an entry may carry, in the order they are handled: an assault shooter on the
// entry, one on its first child, a scoped-rifle shooter on the entry.
struct Shooters {
  GenericShooter_Assault* onEntry = nullptr;
  GenericShooter_Assault* onChild = nullptr;
  genericShooter* rifle = nullptr;
};

// Looks the components up afresh on each call. A missing entry gives three null pointers, which
// Deselect and Select accept.
Shooters ShootersOf(GameObject* entry) {
  Shooters s;
  if (!entry) return s;
  s.onEntry = entry->GetComponent<GenericShooter_Assault>();
  if (GameObject* child = FirstChild(entry)) s.onChild = child->GetComponent<GenericShooter_Assault>();
  s.rifle = entry->GetComponent<genericShooter>();
  return s;
}

void Deselect(weapons::Shooter* shooter) {
  if (!shooter) return;
  shooter->Weapondeselected = true;
  shooter->Muteallsounds(true);
}

void Select(weapons::Shooter* shooter) {
  if (!shooter) return;
  shooter->Weapondeselected = false;
  shooter->Muteallsounds(false);
  shooter->Checkweaponrootanimtype();
}

// A bad index is logged and leaves the previous scope picture in place.
void SetScope(UIcontrol* ui, int index) {
  if (!ui || !ui->Sniperscope) return;
  if (index < 0 || index >= static_cast<int>(ui->Allsniperscopes.size())) {
    log::Error("playercontroller: no scope picture {} in Allsniperscopes ({} entries)", index,
               ui->Allsniperscopes.size());
    return;
  }
  ui->Sniperscope->SetSprite(ui->Allsniperscopes[static_cast<size_t>(index)]);
  ui->Sniperscope->SetNativeSize();
}

weapons::raycastfire* HitDetector(GameObject* camera) {
  return camera ? camera->GetComponent<weapons::raycastfire>() : nullptr;
}

Camera* AimViewCamera() {
  auto* aim = CameraControllesAssaults::myScript.get();
  return aim && aim->_Camera ? aim->_Camera.get() : nullptr;
}

}  // namespace

playercontroller::playercontroller() : link_(std::make_unique<Link>(*this)) {}
// Defaulted here and not in the header because unique_ptr needs the complete Link type to delete
// it, and Link is defined in this file.
playercontroller::~playercontroller() = default;

void playercontroller::Awake() {
  reference = CreateGameObject("reference");
  controller = GetComponent<CharacterController>();
  Obj = this;
  battle::Published<battle::GroundPlayerLink>::Set(this, link_.get());
  const int gun = battle::Upgradepage::Gunindexvalue;
  if (GameObject* entry = EntryAt(Allguns, gun)) entry->SetActive(true);
  // The player starts switched off. This does not leave Awake, so the damage value, the UI
  // reference and the look rate below are still set.
  gameObject()->SetActive(false);
  if (gun >= 0 && gun < static_cast<int>(WeaponDamagevalues.size())) {
    Assignweapondamagevalue = WeaponDamagevalues[static_cast<size_t>(gun)];
  } else {
    log::Error("playercontroller: no damage value for gun {} ({} entries); damage stays {}", gun,
               WeaponDamagevalues.size(), Assignweapondamagevalue);
  }
  // Without a live UIcontrol the reference keeps whatever it held before.
  if (UIcontrol::Obj) _UIcontrolref = UIcontrol::Obj;
  Checkslidervalue::Readstoredstep();  // the look rate of this level follows the saved setting
}

void playercontroller::OnDestroy() {
  battle::Published<battle::GroundPlayerLink>::Clear(this);
  // The helper object was created by Awake and is separate from the player's own object, so it is
  // destroyed explicitly.
  if (reference) Destroy(reference.get());
}

void playercontroller::OnEnable() {
  // Later enables skip all of this: the map objects are detached once, and the gun is not selected
  // again behind the back of a launcher swap or a throw.
  if (!firstEnable_) return;
  firstEnable_ = false;
  // Detached from any parent, the map objects no longer inherit the player's movement or active
  // state; LateUpdate places them in world space.
  if (MapCamera) MapCamera->transform().SetParent(nullptr);
  if (Mapset) Mapset->transform().SetParent(nullptr);
  // The gun in hand appears with its own scale when the player first stands on the ground.
  Showguns();
}

// isenabled and mb_AutoMove are separate switches: the first block moves the capsule from the
// stick, the last one plays the scripted walk's animation and footsteps without calling Move.
// Without a controller the directions are still updated, but nothing after them runs.
void playercontroller::FixedUpdate() {
  const float dt = Time::deltaTime();
  const float now = Time::time();
  const float heading = mycamera ? mycamera->transform().eulerAngles().y : 0.0f;
  if (reference) {
    // Takes the yaw alone, so looking up or down neither tilts the walking direction nor slows the
    // player.
    reference->transform().SetRotation(quat::Euler(0.0f, heading, 0.0f));
    forward = reference->transform().forward();
  } else {
    forward = quat::Euler(0.0f, heading, 0.0f) * vec3::kForward;
  }
  // A quarter turn clockwise seen from above: forward (0, 0, 1) gives right (1, 0, 0).
  right = Vector3(forward.z, 0.0f, -forward.x);
  hor = _Joystickinput ? _Joystickinput->Horizontal() : Input::GetAxis("Horizontal");
  ver = _Joystickinput ? _Joystickinput->Vertical() : Input::GetAxis("Vertical");
  animator = weaponRoot ? weaponRoot->GetComponent<Animator>() : nullptr;
  // The stick's deflection scales the speed: ver 0.5 with a speed of 8 walks at 4 metres per
  // second.
  targetDirection = hor * right + ver * forward;
  if (!controller) return;

  if (isenabled) {
    controller->SetDetectCollisions(true);
    const Vector3 v = controller->velocity();
    // Horizontal speed left by the previous Move, so jumping and falling do not drive the walk
    // animation or the footsteps.
    const float m = std::sqrt(v.x * v.x + v.z * v.z);
    const bool grounded = controller->isGrounded();
    if (animator) animator->SetBool("grounded", grounded);
    stepinterval = 0.3f;
    const bool shooting = weapons::raycastfire::IsShooting;
    // Shooting, zooming or crouching each drop the speed to 4 and hold the arms' "speed" value
    // towards 0; otherwise runspeed applies.
    if (shooting || UIcontrol::Enablezoom || UIcontrol::CheckCrouch) {
      if (animator) animator->SetFloat("speed", 0.0f, dampTime, 1.0f);
      speed = 4.0f;
      if (Cameranim) {
        if (shooting) {
          Cameranim->SetFloat("Speed", 0.0f);
          Cameranim->SetBool("Shoot", !Isshootingstopped);
        } else {
          Cameranim->SetFloat("Speed", m);
        }
      }
    } else {
      if (animator) animator->SetFloat("speed", m, dampTime, 0.2f);
      speed = runspeed;
      if (Cameranim) {
        Cameranim->SetFloat("Speed", m);
        Cameranim->SetBool("Shoot", false);
      }
    }
    // Runs after both branches so that a reload overrides the "Shoot" value the shooting branch
    // may just have set.
    if ((IsReloading || Isshootingstopped) && Cameranim) Cameranim->SetBool("Shoot", false);

    if (grounded) {
      if ((Input::GetButton("Jump") || UIcontrol::CheckJump) && now > nextjump) {
        nextjump = now + jumpinterval;
        moveDirection.y = jumpHeight;
        if (animator) animator->SetBool("jump", true);
      } else {
        // "jump" still set on a grounded step that starts no new jump means the player has just
        // landed. The flag has to be read here before it is cleared below, or the landing sound
        // would not play.
        if (animator && animator->GetBool("jump")) {
          if (Hurtsoundsource && !Jumpsounds.empty() && Jumpsounds[0]) {
            Hurtsoundsource->PlayOneShot(Jumpsounds[0]);
          }
        }
        if (animator) animator->SetBool("jump", false);
        if (m >= 0.25f && myAudioSource && !myAudioSource->isPlaying() && now > nextstep) {
          Footstep();
        }
      }
    } else {
      // Gravity accumulates in the air only; on the ground y keeps its last value, which after a
      // fall is downward and goes on pressing the capsule to the floor.
      moveDirection.y -= gravity * dt;
      // Pushed forward on each airborne step, so the wait counts from landing, not from take-off.
      // With the defaults, a jump at 10.0 s that lands at 10.2 s allows the next one after about
      // 11.7 s.
      nextjump = now + jumpinterval;
    }

    running = false;
    moveDirection.x = targetDirection.x * speed;
    moveDirection.z = targetDirection.z * speed;
    if (controller->detectCollisions()) controller->Move(moveDirection * dt);
    // Read after Move, so it reflects this step. The full velocity counts, including its vertical
    // part.
    running = Magnitude(controller->velocity()) > 2.0f;
  }

  if (!mb_AutoMove) {
    // With no scripted walk, collision detection stays on just from the start of the enabled block
    // to this point; the Move call has to remain between the two.
    controller->SetDetectCollisions(false);
    return;
  }
  controller->SetDetectCollisions(true);
  // Climbs at 4.5 per second until it reaches 8: from the default 6 that takes about 0.44 s.
  if (_walkspeed < 8.0f) _walkspeed += dt * 4.5f;
  if (animator) animator->SetFloat("speed", _walkspeed, dampTime, 0.4f);
  if (_walkspeed >= 0.5f && myAudioSource && !myAudioSource->isPlaying() && now > nextstep) {
    // Faster walking shortens the gap: 0.5 s at a walk speed of 6, 0.375 s at 8. The 0.5 threshold
    // above keeps the divisor away from zero. Must be set before Footstep, which reads it.
    stepinterval = 3.0f / _walkspeed;
    Footstep();
  }
}

void playercontroller::Footstep() {
  // Set before the early returns, so a missing clip also waits out the interval instead of being
  // retried on each step.
  nextstep = Time::time() + stepinterval;
  if (!myAudioSource || footSounds.empty()) return;
  const auto& clip = footSounds[static_cast<size_t>(Random::Range(0, static_cast<int>(footSounds.size())))];
  if (!clip) return;
  myAudioSource->SetClip(clip);
  // Varies the pitch between 0.98 and 1.08 so that repeated clips do not sound identical.
  myAudioSource->SetPitch(0.98f + 0.1f * Random::value());
  myAudioSource->Play();
}

void playercontroller::LateUpdate() {
  const float heading = mycamera ? mycamera->transform().eulerAngles().y : 0.0f;
  const Quaternion down = quat::Euler(90.0f, heading, 0.0f);
  const Vector3 here = transform()->position();
  // The height is a fixed world height of 70, not an offset above the player. Using the look
  // heading makes the map turn with the view.
  if (MapCamera) MapCamera->transform().SetPositionAndRotation({here.x, 70.0f, here.z}, down);
  if (Mapset) Mapset->transform().SetPositionAndRotation(here, down);
}

void playercontroller::OnControllerColliderHit(const ControllerColliderHit& hit) {
  GameObject* surface = hit.gameObject();
  if (!surface) return;
  const bool water = surface->CompareTag("Water");
  // Acts on a change of surface only, so the clip list is not copied again on each contact while
  // walking on the same kind of ground.
  if (!water && !OnGround) {
    OnGround = true;
    footSounds = Normalfootsounds;
  } else if (water && OnGround) {
    OnGround = false;
    footSounds = Waterfootsounds;
  }
}

void playercontroller::DamagePlayer(float damage) {
  if (IsDead || Finalbulletnow) return;
  hitpoints -= damage;
  if (hitpoints <= 0.0f) {
    // Set before Playerdeath, so any damage that arrives from then on is ignored and the death is
    // reported once. A hit of 35 at 20 health leaves -15, and that value goes on to ShowHealth
    // below.
    IsDead = true;
    log::Info("Dead now...");
    if (_UIcontrolref) _UIcontrolref->Playerdeath();
  }
  if (UIcontrol* ui = _UIcontrolref.get()) {
    ui->ShowHealth(hitpoints);
    if (ui->Hiteffect) {
      // The comparisons are strict: exactly 60 shows Bloodlevel2 and exactly 30 shows Bloodlevel3.
      ui->Hiteffect->SetSprite(hitpoints > 60.0f   ? ui->Bloodlevel1
                               : hitpoints > 30.0f ? ui->Bloodlevel2
                                                   : ui->Bloodlevel3);
      ui->Hiteffect->gameObject()->SetActive(true);
    }
  }
  // A sound still playing is left to finish, so a burst of hits does not keep restarting it.
  if (Hurtsoundsource && !Hurtsoundsource->isPlaying() && !Hurtsounds.empty()) {
    const auto& clip = Hurtsounds[static_cast<size_t>(Random::Range(0, static_cast<int>(Hurtsounds.size())))];
    if (clip) {
      Hurtsoundsource->SetClip(clip);
      Hurtsoundsource->Play();
    }
  }
}

void playercontroller::DamagePlayer(float damage, const Vector3& source) {
  // Tested before the damage is applied, because a killing hit sets IsDead in the call below and
  // would otherwise get no mark.
  const bool hurts = !IsDead && !Finalbulletnow;
  DamagePlayer(damage);
  if (hurts && _Damagemarksref) _Damagemarksref->Report(source);
}

// The launcher's shooter is returned whether or not it is deselected. For other guns a deselected
// shooter is skipped, so the result is nullptr after Hidegun, for example during a throw.
weapons::Shooter* playercontroller::ShooterInHand() const {
  if (IsLauncherenabled) return ShootersOf(EntryAt(Allguns, kLauncherIndex)).onChild;
  const Shooters s = ShootersOf(EntryAt(Allguns, battle::Upgradepage::Gunindexvalue));
  for (weapons::Shooter* shooter : {static_cast<weapons::Shooter*>(s.onEntry),
                                    static_cast<weapons::Shooter*>(s.onChild),
                                    static_cast<weapons::Shooter*>(s.rifle)}) {
    if (shooter && !shooter->Weapondeselected) return shooter;
  }
  return nullptr;
}

void playercontroller::Hidegun() {
  for (auto& ref : Allguns) {
    GameObject* entry = ref.get();
    if (!entry) continue;
    // Hidden by zero scale, the entries keep their active state; the shooters are told separately
    // that they are deselected and muted.
    entry->transform().SetLocalScale(Vector3(0.0f));
    const Shooters s = ShootersOf(entry);
    Deselect(s.onEntry);
    Deselect(s.onChild);
    Deselect(s.rifle);
  }
  Deselect(ShootersOf(EntryAt(Allguns, kLauncherIndex)).onChild);
}

void playercontroller::Showguns() {
  if (IsLauncherenabled) {
    if (GameObject* launcher = EntryAt(Allguns, kLauncherIndex)) {
      launcher->transform().SetLocalScale(Vector3(1.0f));
      Select(ShootersOf(launcher).onChild);
    }
  } else {
    const int gun = battle::Upgradepage::Gunindexvalue;
    if (GameObject* entry = EntryAt(Allguns, gun)) {
      const Shooters s = ShootersOf(entry);
      // The last shooter found decides the scale: the child's overrides the entry's, and a rifle's
      // overrides both. With no shooter at all, scalevalue keeps its earlier value.
      for (GenericShooter_Assault* assault : {s.onEntry, s.onChild}) {
        if (!assault) continue;
        Select(assault);
        scalevalue = assault->Scalevalues;
      }
      if (s.rifle) {
        Select(s.rifle);
        scalevalue = s.rifle->scalevalues;
        log::Info("222222222222............");
      }
      entry->transform().SetLocalScale(scalevalue);
    } else {
      log::Error("playercontroller: no gun {} in Allguns ({} entries)", gun, Allguns.size());
    }
    SetScope(_UIcontrolref.get(), gun);
  }
  // The grenade arms go away in the same call that brings the weapon back, so the two do not show
  // together after a throw.
  if (Grenadeset) Grenadeset->SetActive(false);
}

void playercontroller::EnableLauncher() {
  // Hides and deselects every gun first, the launcher included, so the launcher has to be selected
  // after this call.
  Hidegun();
  if (GameObject* launcher = EntryAt(Allguns, kLauncherIndex)) {
    launcher->SetActive(true);
    launcher->transform().SetLocalScale(Vector3(1.0f));
    Select(ShootersOf(launcher).onChild);
  } else {
    log::Error("playercontroller: the launcher (entry {}) is missing from Allguns", kLauncherIndex);
  }
  IsLauncherenabled = true;
  if (auto* detector = HitDetector(mycamera.get())) detector->CheckIsLauncher = true;
  SetScope(_UIcontrolref.get(), kLauncherScopeIndex);
}

void playercontroller::DisableLauncher() {
  // Cleared before Showguns, which would otherwise bring the launcher back instead of the gun.
  IsLauncherenabled = false;
  if (auto* detector = HitDetector(mycamera.get())) detector->CheckIsLauncher = false;
  Hidegun();
  Showguns();
}

bool playercontroller::EnableGrenadeset() {
  // One throw at a time. From the start: arms and first sound at 0 s, throw sound at 0.5 s,
  // grenade at 1 s, weapon and view back at 1.5 s, when ResetcamerFieldofview clears this flag.
  if (IsThrowingGrenade) return false;
  IsThrowingGrenade = true;
  Hidegun();
  if (Grenadeset) Grenadeset->SetActive(true);
  Invoke(&playercontroller::Showguns, 1.5f);
  Invoke(&playercontroller::ResetcamerFieldofview, 1.5f);
  if (UIcontrol::Enablezoom) {
    CameraControllesAssaults::IsThrowinggrenade = true;
    if (Camera* view = AimViewCamera()) {
      // Saved before the change so that ResetcamerFieldofview can restore the zoom; the throw
      // itself is seen at 60 degrees without the scope picture.
      prevfovvalue = view->fieldOfView();
      view->SetFieldOfView(60.0f);
    }
    if (_UIcontrolref && _UIcontrolref->Sniperscope) {
      _UIcontrolref->Sniperscope->gameObject()->SetActive(false);
    }
  }
  if (Grenadesource && !Grenadeclips.empty() && Grenadeclips[0]) {
    Grenadesource->PlayOneShot(Grenadeclips[0]);
  }
  Invoke(&playercontroller::PlayThrowsound, 0.5f);
  // Drops a release still pending, leaving one scheduled for this throw.
  CancelInvoke(&playercontroller::Thrownow);
  Invoke(&playercontroller::Thrownow, 1.0f);
  return true;
}

void playercontroller::PlayThrowsound() {
  if (Grenadesource && Grenadeclips.size() > 1 && Grenadeclips[1]) {
    Grenadesource->PlayOneShot(Grenadeclips[1]);
  }
}

void playercontroller::Thrownow() {
  if (Grenadescriptref) Grenadescriptref->SetActive(true);
}

void playercontroller::ResetcamerFieldofview() {
  if (UIcontrol::Enablezoom) {
    CameraControllesAssaults::IsThrowinggrenade = false;
    if (Camera* view = AimViewCamera()) view->SetFieldOfView(prevfovvalue);
    if (_UIcontrolref && _UIcontrolref->Sniperscope) {
      _UIcontrolref->Sniperscope->gameObject()->SetActive(true);
    }
  }
  // Outside the zoom test, so the next throw is allowed whether or not the player was aiming.
  IsThrowingGrenade = false;
}

void playercontroller::Enablefinalbulletnow(battle::BotLink& victim) {
  // Repeated calls do nothing, so the final kill is started, and without a rig the victim's death
  // counted, once.
  if (Finalbulletnow) return;
  if (auto* aim = CameraControllesAssaults::myScript.get()) aim->Ignorenow = true;
  if (mycamera) {
    if (auto* aim = mycamera->GetComponent<CameraControllesAssaults>()) aim->SetEnabled(false);
  }
  UIcontrol* ui = UIcontrol::Obj.get();
  if (ui) {
    // Zero scale hides the controls without deactivating their object.
    if (ui->Allcontrols) ui->Allcontrols->transform().SetLocalScale(Vector3(0.0f));
    if (ui->Mapset) ui->Mapset->SetActive(false);
  }
  Finalbulletnow = true;
  // An object without the Finalbullet component counts as no rig, and the fallback below is used.
  if (Finalset && Finalset->GetComponent<battle::Finalbullet>()) {
    Finalset->SetActive(true);
    return;
  }
  // No final-kill rig in this scene: count the victim's death now and end the level as the
  // rig would, so the level cannot hang on the final shot.
  log::Warning("playercontroller: no final-kill rig; the final kill ends the level directly");
  UIcontrol::ProcessBotDeath(victim, false);
  if (ui) ui->Invoke(&UIcontrol::ShowLevelComplete, 3.0f);
}

}  // namespace player
