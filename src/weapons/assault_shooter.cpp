// The assault rifle, machine gun and rocket launcher (GenericShooter_Assault): rocket stock,
// camera switch, fire, reload and zoom.
#include "weapons/shooter.h"
#include <algorithm>

#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/services/kv_store.h"
#include "platform/ui/graphic.h"
#include "weapons/explosives.h"
#include "weapons/player_bridge.h"
#include "weapons/raycastfire.h"

namespace weapons {

using namespace platform;
using battle::UIcontrol;

namespace {

// Switches the renderers and leaves the object active, so other components on the part keep
// running while it is hidden. A null part is ignored.
void SetRenderersShown(GameObject* part, bool shown) {
  if (!part) return;
  if (auto* mesh = part->GetComponent<MeshRenderer>()) mesh->SetEnabled(shown);
  if (auto* skinned = part->GetComponent<SkinnedMeshRenderer>()) skinned->SetEnabled(shown);
}

}  // namespace

Ref<GenericShooter_Assault> GenericShooter_Assault::myScript;
// A change counter, not a number of rockets. Each launcher remembers the value it last saw and
// rereads the stored count when the two differ, so several purchases in between cost one reread.
// Only inequality is tested, which makes wrap-around harmless.
unsigned GenericShooter_Assault::rocketStock_ = 0;

void GenericShooter_Assault::RocketsStocked() { ++rocketStock_; }

void GenericShooter_Assault::Awake() { myScript = this; }

Animator* GenericShooter_Assault::GunAnimator() const { return GetComponent<Animator>(); }

void GenericShooter_Assault::OnEnable() {
  Shooter::OnEnable();
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 0);
  onstart();
  Is_ReadyToFire = true;
  if (muzzle) muzzle->gameObject()->SetActive(false);
  playerscript = player ? playerside::FindGroundController(player.get()) : nullptr;
  swayer = GetComponent<weaponSway>();
  // The count was read just now, so the stock is marked as seen and Update does not take it again.
  if (IsLauncher) {
    ammo = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
    currentammo = 0;  // the first frame loads the launcher
    seenRocketStock_ = rocketStock_;
  }
}

void GenericShooter_Assault::OnDestroy() {
  // The reload routine dies with the gun; its flag on the ground controller must not outlive it.
  if (isreloading) playerside::SetReloading(false);
}

void GenericShooter_Assault::Update() {
  // While the gun is ignored or deselected the seen value stays old, so the new stock is picked up
  // on a later frame. Taking it before the base update lets that update work with the new count.
  if (IsLauncher && seenRocketStock_ != rocketStock_ && !Ignorenow && !Weapondeselected) {
    TakeStoredRockets();
  }
  Shooter::Update();
}

// The stored count is every rocket the player owns, the one in the clip included.
void GenericShooter_Assault::TakeStoredRockets() {
  seenRocketStock_ = rocketStock_;
  const int stored = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
  // With 5 rockets stored and 1 in the clip, the reserve is 4. The two max calls keep a negative
  // clip from adding rockets and the reserve from falling below zero.
  const int reserve = std::max(0, stored - std::max(0, currentammo));
  // This must test the old `ammo`, so it comes before the assignment below.
  if (reserve > 0 && ammo <= 0) canfire = true;  // an empty launcher had given up firing
  ammo = reserve;
}

void GenericShooter_Assault::StopGunAnimation() {
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 0);
}

void GenericShooter_Assault::SetSway(bool doaim) {
  if (swayer) swayer->doaim = doaim;
}

void GenericShooter_Assault::StartCamSwitching(bool state) {
  StartRoutine(CamSwitching(state, false));
}

// True shows the gun parts, false hides them. Rifles stop after that; the launcher and machine gun
// also switch the hands and the scope. The reload flag is read after the wait, so a reload begun
// in the meantime still keeps the scope off.
Routine GenericShooter_Assault::CamSwitching(bool Is_CamState, bool /*Is_ScopeState*/) {
  co_await WaitForSeconds{0.05f};
  for (const auto& part : GunMesh) SetRenderersShown(part.get(), Is_CamState);
  if (!IsLauncher && !IsMachinegun) co_return;
  if (Hands) {
    if (auto* skinned = Hands->GetComponent<SkinnedMeshRenderer>()) skinned->SetEnabled(Is_CamState);
  }
  if (isreloading) {
    SetScopeShown(false);
  } else if (Is_CamState) {
    if (!UIcontrol::Enablezoom) SetScopeShown(false);
  } else if (UIcontrol::Enablezoom) {
    SetScopeShown(true);
  }
}

void GenericShooter_Assault::fire() {
  auto* anim = GunAnimator();
  // A shot needs both the idle animation state and the ready flag. Without an animator the ready
  // flag alone decides.
  if ((anim && anim->GetInteger("AnimCount") != 0) || !Is_ReadyToFire) return;
  Is_ReadyToFire = false;
  Is_ReadyShoot = false;
  Invoke(&Shooter::OnShoot, DelayForShoot);
  ShowMuzzle();
  SendFireToScanner();
  PlayFireSound();
  if (anim) anim->SetInteger("AnimCount", 1);
  if (IsLauncher) {
    if (_Launcherprojectileref) _Launcherprojectileref->FireNow();
    playerside::SetKickback(true);
    Invoke(&GenericShooter_Assault::Stopkickback, 0.15f);
    // The stored count drops with the shot, keeping it equal to clip plus reserve: 5 stored as 1 +
    // 4 becomes 4 stored as 0 + 4.
    const int stored = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
    if (stored > 0) PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, stored - 1);
    --currentammo;
  } else {
    --currentammo;
    StartRoutine(ejectshell(shellejectdelay));
  }
  if (currentammo > 0) {
    // Both timers must run out before the next shot. With a Shootdelay of 0.5 s the gun waits 0.5
    // s; with 0.05 s the animation state still holds it for 0.1 s.
    Invoke(&GenericShooter_Assault::AnimExit, 0.1f);
    Invoke(&GenericShooter_Assault::MakeReady, Shootdelay);
  } else {
    Is_Fire = false;  // ready again only through the reload's clip-in step
  }
}

// Ammunition moves at once, while the flags and animation follow on timers. With a clip time of
// 0.75 s and a reload time of 1.35 s, the reload flags clear at 1.35 s but the gun is ready only
// at 1.75 s, one second after ReloadClip.
void GenericShooter_Assault::reload() {
  StartRoutine(setreload(reloadtimevalue));
  StartRoutine(deactivateShell(1.5f));
  PlayOnMyAudioSource(reloadSound, audioTime);
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 2);
  Invoke(&GenericShooter_Assault::ReloadClip, reloadcliptimeval);
  // The reserve limits the load: 20 wanted with 7 left loads 7 and leaves the reserve at 0.
  const int n = std::min(ammoToReload, ammo);
  ammoToReload = n;
  ammo -= n;
  if (n != currentammo) currentammo = n;
  AdvanceTutorial();
}

Routine GenericShooter_Assault::setreload(float waitTime) {
  canaim = false;
  // The gun keeps its own copy of the shared flag, so OnDestroy clears the controller's flag only
  // when this gun was reloading.
  isreloading = true;
  playerside::SetReloading(true);
  co_await WaitForSeconds{waitTime};
  isreloading = false;
  canaim = true;
  playerside::SetReloading(false);
}

void GenericShooter_Assault::MakeReady() { Is_ReadyToFire = true; }

void GenericShooter_Assault::AnimExit() {
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 0);
}

void GenericShooter_Assault::Stopkickback() { playerside::SetKickback(false); }

// The step that frees a gun emptied by fire(), which schedules neither AnimExit nor MakeReady
// after the last round.
void GenericShooter_Assault::ReloadClip() {
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 3);
  Invoke(&GenericShooter_Assault::AnimExit, 1.0f);
  Invoke(&GenericShooter_Assault::MakeReady, 1.0f);
}

void GenericShooter_Assault::CheckZoom() {
  SetScopeShown(false);
  log::Info("exists...");
}

void GenericShooter_Assault::Checkweaponrootanimtype() {
  Shooter::Checkweaponrootanimtype();
  // The 0.06 s delay is longer than the 0.05 s wait in CamSwitching, so the scope is hidden after
  // a camera switch started at the same moment.
  if (UIcontrol::Enablezoom && !IsLauncher) Invoke(&GenericShooter_Assault::CheckZoom, 0.06f);
}

}  // namespace weapons
