#include "weapons/gun_controller.h"

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/gui.h"
#include "player/cameras.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_effects.h"

namespace weapons {

using namespace platform;

namespace {

constexpr KeyCode kMovementKeys[] = {KeyCode::kW,       KeyCode::kA,         KeyCode::kS,
                                     KeyCode::kD,       KeyCode::kUpArrow,   KeyCode::kDownArrow,
                                     KeyCode::kLeftArrow, KeyCode::kRightArrow};
constexpr KeyCode kWasd[] = {KeyCode::kW, KeyCode::kA, KeyCode::kS, KeyCode::kD};

template <size_t N>
bool AnyHeld(const KeyCode (&keys)[N]) {
  for (KeyCode k : keys) {
    if (Input::GetKey(k)) return true;
  }
  return false;
}
template <size_t N>
bool AnyUp(const KeyCode (&keys)[N]) {
  for (KeyCode k : keys) {
    if (Input::GetKeyUp(k)) return true;
  }
  return false;
}

void SetActive(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void Gun_Controller::PlaySound(const Ref<AudioSource>& source) {
  if (source) source->Play();
}

void Gun_Controller::Start() {
  transform()->Rotate(vec3::kUp, 180.0f);
  SetSight(false);
  SetActive(MuzzleFlash1, true);
  SetActive(MuzzleFlash2, true);
  SetActive(heatDistortion, true);
  SetActive(AmmoIcon1, true);
  SetActive(AmmoIcon2, false);
  SetActive(ShellEjecting, false);
  SetActive(Grenade_, false);
  SetActive(Projectile_, false);
  mystyle.fontSize = 20;
  mystyle.textColor = {1, 1, 1, 1};
  clip = AmmoQuantity;
}

void Gun_Controller::SetCrosshair(bool on) { SetActive(Crosshair_, on); }
void Gun_Controller::SetSight(bool on) { SetActive(Collimator_, on); }

int Gun_Controller::GrenadeCount() const {
  if (!GrenadeSlot_) return 0;
  const GrenadeSlot* slot = GrenadeSlot_->GetComponent<GrenadeSlot>();
  return slot ? slot->grenadeQuantity : 0;
}

void Gun_Controller::StartFireSoundStop() {
  if (!IsInvoking(&Gun_Controller::StopFireSound)) Invoke(&Gun_Controller::StopFireSound, 1.0f);
}
void Gun_Controller::StopFireSound() {
  if (FireSound) FireSound->Stop();
}
void Gun_Controller::AlternateDelayDone() {
  AltToAndFrom = false;
  AlternateTo = false;
}

void Gun_Controller::Update() {
  ReadInput();
  FlagsToParameters();
  if (GrenadeSlot_) GrenadeSlot_->SetActive(gameObject()->activeInHierarchy());
  const float dt = Time::deltaTime();
  if (weaponCamera) {
    const float target = static_cast<float>(isZoomed ? zoom : normalFOV);
    weaponCamera->SetFieldOfView(mathf::Lerp(weaponCamera->fieldOfView(), target, dt * zoomSmooth));
  }
  if (animator) {
    const bool slow = Player && (Player->isCrouching || Player->isJumping);
    animator->SetFloat("Speed", slow ? 0.5f : 1.0f);
  }
}

void Gun_Controller::ReadInput() {
  const bool moveHeld = AnyHeld(kMovementKeys);
  const bool moveUp = AnyUp(kMovementKeys);
  const bool wasdHeld = AnyHeld(kWasd);
  const bool wasdUp = AnyUp(kWasd);
  const bool wHeld = Input::GetKey(KeyCode::kW);
  const bool pHeld = Input::GetMouseButton(0), pDown = Input::GetMouseButtonDown(0),
             pUp = Input::GetMouseButtonUp(0);
  const bool sHeld = Input::GetMouseButton(1), sDown = Input::GetMouseButtonDown(1),
             sUp = Input::GetMouseButtonUp(1);
  const bool jumping = Player && Player->isJumping;
  const bool crouching = Player && Player->isCrouching;
  const bool empty = clip == 0 && AmmoReserve == 0;

  // 1. Alternate fire mode.
  if (HasAlternateFireMode) {
    if (!IsShotgun) {
      if (Input::GetKeyDown(KeyCode::kX)) {
        AltToAndFrom = true;
        Invoke(&Gun_Controller::AlternateDelayDone, 0.2f);
        Idle = true;
        Select = false;
        SwitchToAlt1 = !SwitchToAlt1;
        SetActive(AmmoIcon1, !SwitchToAlt1);
        SetActive(AmmoIcon2, SwitchToAlt1);
      }
    } else if (Input::GetKeyDown(KeyCode::kX) && !Move && !Fire && !FastMove && !Reload &&
               !EmptyReload) {
      if (SwitchToAlt2) {
        Invoke(&Gun_Controller::AlternateDelayDone, 0.2f);
        Idle = true;
        Select = false;
        SwitchToAlt2 = false;
        AlternateTo = false;
        AlternateFrom = true;
        SetActive(AmmoIcon1, true);
        SetActive(AmmoIcon2, false);
      } else {
        AlternateTo = true;
        AlternateFrom = false;
        Invoke(&Gun_Controller::AlternateDelayDone, 0.2f);
        Idle = true;
        Select = false;
        SwitchToAlt2 = true;
        SetActive(AmmoIcon1, false);
        SetActive(AmmoIcon2, true);
      }
    }
  }
  const bool alt = SwitchToAlt1;
  // 2. Put away.
  if (Input::GetKeyDown(KeyCode::kAlpha0) || Input::GetKeyDown(KeyCode::kKeypad0)) {
    Idle = Fire = Select = AltFire = false;
    PutAway = true;
  }
  // 3. Walking.
  if (moveHeld) {
    Fire = AltFire = FastMove = Select = false;
    Idle = false;
    Move = true;
  } else if (moveUp) {
    Fire = AltFire = FastMove = false;
    Idle = true;
    Move = false;
  }
  // 4. Walking in the air.
  if (moveHeld && jumping) {
    Fire = AltFire = FastMove = false;
    Idle = false;
    Move = true;
  }
  // 5. Reload.
  if ((Input::GetKeyDown(KeyCode::kR) && clip == AmmoQuantity) || AmmoReserve == 0) {
    Reload = EmptyReload = false;
    Idle = true;
  } else if (Input::GetKeyDown(KeyCode::kR) && clip > 0) {
    Idle = false;
    Reload = true;
    Fire = AltFire = false;
  }
  // 6-8. Fire released and pressed while walking.
  if (pUp) {
    DryFire = Fire = AltFire = false;
    Idle = true;
    Move = false;
  }
  if (pUp && wHeld) {
    Fire = AltFire = false;
    Idle = false;
    Move = true;
  }
  if (pHeld && Input::GetKeyDown(KeyCode::kW)) {
    Idle = Move = false;
    (alt ? AltFire : Fire) = true;
    Select = false;
  }
  // 9. Fire held: an empty clip with a reserve reloads, rounds in the clip fire.
  if (pHeld && clip == 0 && AmmoReserve > 0) {
    StartFireSoundStop();
    isZoomed = Idle = Move = AltFire = Fire = Select = false;
    EmptyReload = true;
  } else if (pHeld && clip > 0) {
    if (!alt) {
      Fire = true;
      EmptyReload = Select = false;
    } else if (pDown) {
      EmptyReload = Select = false;
      AltFire = true;
    }
  }
  // 10-11. Nothing left: dry fire.
  if (pHeld && empty) {
    StartFireSoundStop();
    Fire = EmptyReload = AltFire = Idle = Move = false;
    DryFire = true;
  } else if (pUp) {
    EmptyReload = false;
    Idle = true;
  }
  if (pDown && empty) {
    StopFireSound();
    PlaySound(DryFireSound);
  }
  // 12. Sprint.
  if (Input::GetKey(KeyCode::kLeftShift) && moveHeld && !crouching && !jumping) {
    Idle = Move = Reload = Fire = AltFire = Select = false;
    FastMove = true;
  } else if (Input::GetKeyUp(KeyCode::kLeftShift) && moveHeld) {
    Idle = false;
    Move = true;
    FastMove = false;
  }
  // 13. Aim.
  const bool canAim = !FastMove && !MeleeAttack && !Reload && !EmptyReload;
  if (sDown && canAim) {
    isZoomed = true;
    Idle = false;
    ZoomIdle = true;
    SetCrosshair(false);
    Select = false;
    PlaySound(ZoomSound);
  } else if (sUp && canAim) {
    isZoomed = false;
    Idle = true;
    ZoomIdle = false;
    SetCrosshair(true);
    PlaySound(ZoomSound);
  }
  // 14-17. Aimed fire.
  if (pHeld && sHeld && clip > 0) {
    if (!alt) {
      Fire = false;
      ZoomFire = true;
      AltFire = AltZoomFire = ZoomIdle = ZoomMove = Idle = Move = Select = false;
      SetCrosshair(false);
    } else if (pDown) {
      ZoomFire = Fire = AltFire = false;
      AltZoomFire = true;
      ZoomIdle = ZoomMove = Idle = Move = Select = false;
      SetCrosshair(false);
    }
  } else if (pUp && sHeld) {
    ZoomFire = AltZoomFire = false;
    ZoomIdle = true;
    Idle = false;
    SetCrosshair(false);
  }
  if (pHeld && sUp) {
    ZoomFire = AltZoomFire = ZoomIdle = false;
    Idle = true;
    SetCrosshair(false);
  }
  if (pHeld && sHeld && empty) {
    StartFireSoundStop();
    Move = ZoomFire = AltZoomFire = EmptyReload = false;
    ZoomIdle = true;
  }
  if (pDown && sHeld && empty) {
    StopFireSound();
    PlaySound(DryFireSound);
  }
  // 18-19. Aimed walking.
  if (sHeld && wasdHeld) {
    Fire = AltFire = AltZoomFire = ZoomFire = ZoomIdle = Idle = Move = Reload = EmptyReload = false;
    ZoomMove = true;
    SetCrosshair(false);
  } else if (sHeld && wasdUp) {
    ZoomFire = AltZoomFire = ZoomMove = Idle = Move = false;
    ZoomIdle = true;
    SetCrosshair(false);
  } else if (sUp && wasdHeld) {
    ZoomFire = AltZoomFire = ZoomIdle = ZoomMove = Idle = false;
    Move = true;
    SetCrosshair(false);
  }
  if (pHeld && sHeld && wasdHeld) {
    ZoomMove = false;
    ZoomFire = true;
    if (alt) AltZoomFire = true;
    ZoomIdle = Idle = Move = false;
    SetCrosshair(false);
  }
  // 20. Aimed fire with an empty clip and a reserve.
  if (pHeld && sHeld && clip == 0 && AmmoReserve > 0) {
    StartFireSoundStop();
    ZoomFire = AltZoomFire = Idle = Move = false;
    EmptyReload = true;
  }
  // 21. Melee.
  if (Input::GetKeyDown(KeyCode::kLeftAlt)) {
    MeleeAttack = true;
    Select = Idle = false;
  } else if (Input::GetKeyUp(KeyCode::kLeftAlt)) {
    MeleeAttack = false;
    Idle = true;
  }
  // 22. Grenade.
  if (Input::GetKeyDown(KeyCode::kG) && GrenadeCount() > 0) {
    Idle = false;
    GrenadeThrow = true;
    Select = false;
  } else if (Input::GetKeyUp(KeyCode::kG)) {
    GrenadeThrow = false;
    Idle = true;
  }
  // 23. The level's on-screen fire button.
  if (battle::UIcontrol::Enableshoot) {
    Fire = true;
    EmptyReload = Select = false;
  }
}

void Gun_Controller::FlagsToParameters() {
  if (!animator) return;
  Animator& a = *animator;
  auto row = [&a](bool flag, std::initializer_list<const char*> on,
                  std::initializer_list<const char*> off) {
    if (!flag) return false;
    for (const char* n : on) a.SetBool(n, true);
    for (const char* n : off) a.SetBool(n, false);
    return true;
  };
  row(Idle, {"Idle"},
      {"AltToAndFrom", "AlternateTo", "AlternateFrom", "Move", "DryFire", "FastMove", "Reload",
       "ReloadLoop", "EndReload", "Fire", "AltFire", "EmptyReload", "ZoomIdle", "MeleeAttack",
       "GrenadeThrow", "Select"});
  if (row(Move, {"Move"},
          {"Idle", "FastMove", "Reload", "Fire", "EmptyReload", "MeleeAttack", "GrenadeThrow",
           "ZoomMove", "ZoomIdle", "DryFire"})) {
    SetCrosshair(true);
    SetSight(false);
  }
  row(Reload, {"Reload"},
      {"Move", "FastMove", "Idle", "Fire", "EndReload", "ReloadLoop", "EmptyReload", "MeleeAttack",
       "GrenadeThrow"});
  row(Fire, {"Fire"},
      {"Move", "Idle", "Select", "FastMove", "Reload", "EmptyReload", "MeleeAttack", "GrenadeThrow"});
  row(EmptyReload, {"EmptyReload"},
      {"Move", "Idle", "FastMove", "EndReload", "ReloadLoop", "ZoomMove", "ZoomIdle", "Fire",
       "Reload", "MeleeAttack", "GrenadeThrow"});
  row(FastMove, {"FastMove"},
      {"EmptyReload", "Move", "Idle", "Fire", "Reload", "MeleeAttack", "GrenadeThrow"});
  row(ZoomIdle, {"ZoomIdle"}, {"FastMove", "Idle", "ZoomFire", "ZoomMove", "AltZoomFire"});
  row(ZoomFire, {"ZoomFire"}, {"AltZoomFire", "ZoomIdle", "Idle", "ZoomMove"});
  row(ZoomMove, {"ZoomMove"}, {"ZoomFire", "AltZoomFire", "ZoomIdle", "Idle", "Move"});
  row(MeleeAttack, {"MeleeAttack"}, {"Idle"});
  row(GrenadeThrow, {"GrenadeThrow"}, {"Idle"});
  if (row(Select, {"Select"}, {"PutAway"})) SetActive(GrenadeSlot_, true);
  row(PutAway, {"PutAway"}, {"Fire", "Idle", "Select", "FastMove"});
  row(DryFire, {"DryFire"}, {"Fire", "ZoomFire", "Idle", "EmptyReload"});
  row(AlternateTo, {"AlternateTo", "AlternateFrom"}, {"Idle"});
  row(AlternateFrom, {"AlternateFrom"}, {"AlternateTo", "Idle"});
  row(AltToAndFrom, {"AltToAndFrom"}, {"Idle"});
  row(ReloadLoop, {"ReloadLoop"}, {"EndReload", "Reload", "Idle", "Fire", "Move"});
  row(EndReload, {"EndReload"},
      {"Reload", "Move", "FastMove", "Idle", "Fire", "ReloadLoop", "EmptyReload", "MeleeAttack",
       "GrenadeThrow"});
  row(AltFire, {"AltFire"},
      {"Fire", "Move", "Idle", "Select", "FastMove", "Reload", "EmptyReload", "MeleeAttack",
       "GrenadeThrow"});
  row(AltZoomFire, {"AltZoomFire"}, {"ZoomFire", "ZoomIdle", "Idle", "ZoomMove"});
}

void Gun_Controller::OnGui() {
  if (isUnarmed) return;
  ammoText.rect = {20.0f, static_cast<float>(ViewSize::height()) - 40.0f, 100.0f, 50.0f};
  ammoText.text = std::to_string(clip) + "/" + std::to_string(AmmoReserve);
  ammoText.style = mystyle;
  ammoText.drawn = true;
  Gui::Label(ammoText.rect, ammoText.text, mystyle.fontSize, mystyle.textColor);
}

// ---------------------------------------------------------------- clip events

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
  if (mainCamera) mainCamera->canShake = false;
  HitRay();
}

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
  for (Component* c : target->GetComponents<Component>()) {
    if (auto* other = dynamic_cast<GunTarget*>(c)) other->TakeGunHit(damage, hit.point);
  }
  if (auto* destructible = target->GetComponent<DestructibleObject>()) {
    destructible->TakeDamage(damage);
  }
  if (Impact) {
    if (GameObject* impact = Instantiate(Impact, hit.point, quat::LookRotation(hit.normal))) {
      Destroy(impact, 2.0f);
    }
  }
}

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
  PayReserve();  // a reload still owing its reserve settles before the next one counts
  StartRoutine(FillClip(clip, AmmoReserve));
}

Routine Gun_Controller::FillClip(int clipAtStart, int reserveAtStart) {
  const bool full = clipAtStart + reserveAtStart > AmmoQuantity;
  co_await WaitForSeconds{1.0f};
  clip = full ? AmmoQuantity : clipAtStart + reserveAtStart;
  reserveOwed_ = true;
  reserveEmptied_ = !full;
  reserveDebt_ = AmmoQuantity - clipAtStart;
  co_await WaitForSeconds{1.0f};
  PayReserve();
}

void Gun_Controller::PayReserve() {
  if (!reserveOwed_) return;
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

void Gun_Controller::AddShotgunAmmo() {
  const int reserveBefore = AmmoReserve;
  clip += 1;
  AmmoReserve -= 1;
  if (reserveBefore == 1 || clip == AmmoQuantity) {
    ReloadLoop = false;
    EndReload = true;
  }
}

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

void Gun_Controller::Deactivation() {
  SetActive(AmmoIcon1, true);
  SetActive(AmmoIcon2, false);
  SetSight(false);
  isZoomed = Idle = Move = Reload = Fire = EmptyReload = FastMove = ZoomIdle = ZoomMove = ZoomFire =
      MeleeAttack = Select = PutAway = DryFire = AltToAndFrom = AltFire = AltZoomFire = ReloadLoop =
          EndReload = AlternateTo = AlternateFrom = GrenadeThrow = false;
  SwitchToAlt1 = SwitchToAlt2 = false;
  SetCrosshair(false);
  gameObject()->SetActive(false);
  SetActive(GrenadeSlot_, false);
}

}  // namespace weapons
