// The gun's clip events (see GunClipPlayer): sounds, effects, hit rays, grenades and
// projectiles, ammunition counts and the steps back to idle.
#include "weapons/gun_controller.h"

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/gui.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_controller_internal.h"
#include "weapons/gun_effects.h"
#include "weapons/gun_look.h"

namespace weapons {

using namespace platform;
using gun_detail::SetActive;

void Gun_Controller::PlayFireSound() { PlaySound(FireSound); }
void Gun_Controller::PlayReloadPart1Sound() { PlaySound(ReloadPart1Sound); }
void Gun_Controller::PlayReloadPart2Sound() { PlaySound(ReloadPart2Sound); }
void Gun_Controller::PlayReloadPart3Sound() { PlaySound(ReloadPart3Sound); }
void Gun_Controller::PlayReloadPart4Sound() { PlaySound(ReloadPart4Sound); }
void Gun_Controller::PlayReloadPart5Sound() { PlaySound(ReloadPart5Sound); }
void Gun_Controller::PlayReloadPart6Sound() { PlaySound(ReloadPart6Sound); }
void Gun_Controller::PlayReloadPart7Sound() { PlaySound(ReloadPart7Sound); }
void Gun_Controller::PlayReloadPart8Sound() { PlaySound(ReloadPart8Sound); }
void Gun_Controller::PlayCockSound() { PlaySound(CockSound); }
void Gun_Controller::PlayMeleeSound() { PlaySound(MeleeSound); }
void Gun_Controller::PlayPutawaySound() { PlaySound(PutawaySound); }
void Gun_Controller::PlayRetrieveSound() { PlaySound(RetrieveSound); }
void Gun_Controller::PlaySwitchSound() { PlaySound(SwitchSound); }
void Gun_Controller::PlayBoltPart1Sound() { PlaySound(BoltPart1Sound); }
void Gun_Controller::PlayBoltPart2Sound() { PlaySound(BoltPart2Sound); }
void Gun_Controller::PlayFlapPart1Sound() { PlaySound(FlapPart1Sound); }
void Gun_Controller::PlayFlapPart2Sound() { PlaySound(FlapPart2Sound); }
void Gun_Controller::PlaySlideSound() { PlaySound(SlideSound); }
void Gun_Controller::PlayRemovingSafetyPin() { PlaySound(RemovingSafetyPin); }
void Gun_Controller::PlayThrow() { PlaySound(Throw); }

void Gun_Controller::AddSingleFireEffects() { StartRoutine(SingleFireEffects()); }

// The flash objects stay on for 0.05 s and the ray is cast after that, so the hit follows the
// camera's direction at the end of the flash. A gun put away during the wait deals no hit.
Routine Gun_Controller::SingleFireEffects() {
  for (auto* go : {&MuzzleFlash1, &MuzzleFlash2, &heatDistortion, &MuzzleFlashLight, &ShellEjecting}) {
    SetActive(*go, true);
  }
  co_await WaitForSeconds{0.05f};
  for (auto* go : {&MuzzleFlash1, &MuzzleFlash2, &heatDistortion, &MuzzleFlashLight, &ShellEjecting}) {
    SetActive(*go, false);
  }
  if (Smoke) Smoke->Emit(1);
  HitRay();
}

void Gun_Controller::HitTargetWhenZoomed() { StartRoutine(ZoomedHit()); }

Routine Gun_Controller::ZoomedHit() {
  if (mainCamera) mainCamera->canShake = true;
  co_await WaitForSeconds{0.05f};
  // The camera is tested again because it may have gone during the wait.
  if (mainCamera) mainCamera->canShake = false;
  HitRay();
}

// The ray starts at the camera and not at the muzzle, so hits land where the player looks. Trigger
// colliders are ignored, and nothing happens beyond `range`.
void Gun_Controller::HitRay() {
  if (!mainCamera) return;
  const Transform* eye = mainCamera->transform();
  RaycastHit hit;
  if (!Physics::Raycast(eye->position(), eye->forward(), hit, range, kDefaultRaycastLayers,
                        QueryTriggerInteraction::kIgnore)) {
    return;
  }
  GameObject* target = hit.gameObject();
  if (!target) return;
  // The push first: a target that breaks is gone at the end of the frame anyway.
  if (hit.rigidbody) hit.rigidbody->AddForce(-hit.normal * impactForce);
  // GunTarget is looked for on each component by dynamic_cast, so an object with two such
  // components takes the damage twice, once through each.
  for (Component* c : target->GetComponents<Component>()) {
    if (auto* other = dynamic_cast<GunTarget*>(c)) other->TakeGunHit(damage, hit.point);
  }
  if (auto* destructible = target->GetComponent<DestructibleObject>()) {
    destructible->TakeDamage(damage);
  }
  if (Impact) {
    // The effect is turned to face out of the surface and removed after 2 seconds, so impacts do
    // not pile up.
    if (GameObject* impact = Instantiate(Impact, hit.point, quat::LookRotation(hit.normal))) {
      Destroy(impact, 2.0f);
    }
  }
}

// Switches the grenade object on for a moment only; GrenadeOff switches it off again so that the
// next throw is a fresh switch-on. The slot's count is lowered without a lower limit, so a throw
// must start only with grenades left.
void Gun_Controller::ThrowGrenade() {
  if (!Grenade_) return;
  Grenade_->SetActive(true);
  if (GrenadeSlot_) {
    if (auto* slot = GrenadeSlot_->GetComponent<GrenadeSlot>()) slot->grenadeQuantity -= 1;
  }
  StartRoutine(GrenadeOff());
}

Routine Gun_Controller::GrenadeOff() {
  co_await WaitForSeconds{0.01f};
  SetActive(Grenade_, false);
}

void Gun_Controller::AddProjectile() {
  if (!Projectile_) return;
  Projectile_->SetActive(true);
  StartRoutine(ProjectileOff());
}

Routine Gun_Controller::ProjectileOff() {
  co_await WaitForSeconds{0.01f};
  SetActive(Projectile_, false);
}

// Spends one round for every second call: from 2, CounterSpeed falls to 1, then to 0, where a
// round goes and it returns to 2. Releasing the button keeps the value reached so far.
void Gun_Controller::AutoFireAmmoCounter() {
  if (!Input::GetMouseButton(0) || clip <= 0) return;
  CounterSpeed -= 1.0f;
  if (CounterSpeed <= 0.0f) {
    clip -= 1;
    CounterSpeed = 2.0f;
  }
}

void Gun_Controller::SingleFireAmmoCounter() {
  if (Input::GetMouseButton(0) && clip > 0) clip -= 1;
}

void Gun_Controller::AddAmmo() {
  // Settling first also matters for the arguments below, which must read the reserve after the
  // debt is taken off.
  PayReserve();  // a reload still owing its reserve settles before the next one counts
  StartRoutine(FillClip(clip, AmmoReserve));
}

// Fills the clip after one second and charges the reserve a second later. With AmmoQuantity 30,
// clip 10 and reserve 50, the clip becomes 30 and the reserve then 30. With a reserve of 15 the
// clip becomes 25 and the reserve 0.
Routine Gun_Controller::FillClip(int clipAtStart, int reserveAtStart) {
  const bool full = clipAtStart + reserveAtStart > AmmoQuantity;
  co_await WaitForSeconds{1.0f};
  clip = full ? AmmoQuantity : clipAtStart + reserveAtStart;
  // The debt is kept in members rather than in the routine's locals, so it can still be paid when
  // the routine is stopped before its second wait ends.
  reserveOwed_ = true;
  reserveEmptied_ = !full;
  reserveDebt_ = AmmoQuantity - clipAtStart;
  co_await WaitForSeconds{1.0f};
  PayReserve();
}

void Gun_Controller::PayReserve() {
  if (!reserveOwed_) return;
  // Clearing the flag makes the payment happen once, whichever comes first: the end of the
  // routine, the next reload or the gun being switched off.
  reserveOwed_ = false;
  if (reserveEmptied_) {
    AmmoReserve = 0;
  } else {
    AmmoReserve -= reserveDebt_;
  }
}

void Gun_Controller::OnDisable() {
  // Putting the gun away stops its routines: a clip filled by a reload still pays the reserve,
  // so rounds are never made out of nothing.
  PayReserve();
}

// Loads one round per pass of the reload loop and ends the loop when the reserve runs out or the
// clip is full. Clip 6 of 8 with reserve 5 takes two passes and leaves 3. Both end tests are for
// equality, so the loop must start with at least one round in reserve and room in the clip.
void Gun_Controller::AddShotgunAmmo() {
  const int reserveBefore = AmmoReserve;
  clip += 1;
  AmmoReserve -= 1;
  if (reserveBefore == 1 || clip == AmmoQuantity) {
    ReloadLoop = false;
    EndReload = true;
  }
}

// This and the steps below end a clip: each clears the flag of the finished action and sets the
// next one, so the gun is not left without a state. A looped reload goes from Reload to
// ReloadLoop, then EndReload, then Idle.
void Gun_Controller::DisableSelectAnim() {
  Select = PutAway = false;
  Idle = true;
  SetCrosshair(true);
}
void Gun_Controller::AltFireToIdle() {
  AltFire = Fire = false;
  Idle = true;
}
void Gun_Controller::AltZoomFireToIdle() {
  AltZoomFire = false;
  ZoomIdle = true;
}
void Gun_Controller::ReloadToIdle() {
  Reload = false;
  Idle = true;
}
void Gun_Controller::PlayReloadLoop() {
  Reload = false;
  ReloadLoop = true;
}
void Gun_Controller::EndReloadToIdle() {
  EndReload = false;
  Idle = true;
}
// Full weight on layer 1 brings in the alternate mode's animation, and AltFromChangeLayerWeight
// takes it out again. Without an animator the flags still move on to idle.
void Gun_Controller::AltToChangeLayerWeight() {
  if (animator) animator->SetLayerWeight(1, 1.0f);
  AlternateTo = false;
  Idle = true;
}
void Gun_Controller::AltFromChangeLayerWeight() {
  if (animator) animator->SetLayerWeight(1, 0.0f);
  AlternateFrom = false;
  Idle = true;
}
void Gun_Controller::ShowCollimator() { SetSight(true); }
void Gun_Controller::HideCollimator() { SetSight(false); }
void Gun_Controller::PlayFootsteps() {
  if (Player) Player->PlayFootsteps();
}

// Clears the action and zoom flags before the gun goes off, so the next selection does not resume
// an old action.
void Gun_Controller::Deactivation() {
  SetActive(AmmoIcon1, true);
  SetActive(AmmoIcon2, false);
  SetSight(false);
  isZoomed = Idle = Move = Reload = Fire = EmptyReload = FastMove = ZoomIdle = ZoomMove = ZoomFire =
      MeleeAttack = Select = PutAway = DryFire = AltToAndFrom = AltFire = AltZoomFire = ReloadLoop =
          EndReload = AlternateTo = AlternateFrom = GrenadeThrow = false;
  SwitchToAlt1 = SwitchToAlt2 = false;
  SetCrosshair(false);
  // Switching the object off runs OnDisable, which settles a reload's unpaid reserve.
  gameObject()->SetActive(false);
  SetActive(GrenadeSlot_, false);
}

}  // namespace weapons
