/*
 * Turns keyboard and pointer input into state flags, and the flags into bool parameters of the
 * gun's animator, once per frame. The flags are members that keep their value between frames, so
 * the input code only changes what a key or button affects. Both stages are ordered lists in which
 * a later entry overrides an earlier one, so moving an entry changes which state wins. Delayed
 * calls end the fire sound and the mode switch, and the interface pass shows the ammunition count.
 */
#include "weapons/gun_controller.h"

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/gui.h"
#include "weapons/gun_controller_internal.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_effects.h"

namespace weapons {

using namespace platform;

using gun_detail::SetActive;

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
// True in the frame one of the keys goes up, even if another is still down, so callers test
// AnyHeld first.
template <size_t N>
bool AnyUp(const KeyCode (&keys)[N]) {
  for (KeyCode k : keys) {
    if (Input::GetKeyUp(k)) return true;
  }
  return false;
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
  // Any clip count set before Start is replaced by a full clip.
  clip = AmmoQuantity;
}

void Gun_Controller::SetCrosshair(bool on) { SetActive(Crosshair_, on); }
void Gun_Controller::SetSight(bool on) { SetActive(Collimator_, on); }

// A missing slot object or component counts as no grenades, which makes the G key do nothing.
int Gun_Controller::GrenadeCount() const {
  if (!GrenadeSlot_) return 0;
  const GrenadeSlot* slot = GrenadeSlot_->GetComponent<GrenadeSlot>();
  return slot ? slot->grenadeQuantity : 0;
}

void Gun_Controller::StartFireSoundStop() {
  // Called every frame while fire is held on an empty clip. The IsInvoking test keeps a single
  // call pending, so the sound stops 1 s after the first request instead of a new call being
  // queued each frame.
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
  // Input goes first so that the animator gets this frame's flags rather than the previous
  // frame's.
  ReadInput();
  FlagsToParameters();
  if (GrenadeSlot_) GrenadeSlot_->SetActive(gameObject()->activeInHierarchy());
  const float dt = Time::deltaTime();
  if (weaponCamera) {
    const float target = static_cast<float>(isZoomed ? zoom : normalFOV);
    // Moves a fraction of the remaining gap each frame, so the zoom eases out. With zoomSmooth 10
    // and a 0.02 s frame the factor is 0.2: from 60 towards 40 the view goes to 56, then 52.8.
    weaponCamera->SetFieldOfView(mathf::Lerp(weaponCamera->fieldOfView(), target, dt * zoomSmooth));
  }
  if (animator) {
    const bool slow = Player && (Player->isCrouching || Player->isJumping);
    animator->SetFloat("Speed", slow ? 0.5f : 1.0f);
  }
}

// Applies the numbered rules in order to flags left from earlier frames. Several flags may stay
// set together, and the row order in FlagsToParameters then decides. With W and fire held and
// rounds in the clip, rule 3 sets Move and clears Fire, rule 9 sets Fire again, and the Fire row,
// running after the Move row, turns the Move parameter off.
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
  // Can be taken once up front because no rule below changes the clip or the reserve.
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
      // The shotgun switches only when not moving, firing or reloading. Those flags are still the
      // ones from before this frame's rules, since walking, reload and fire are handled further
      // down.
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
  // Read after rule 1, so pressing X counts in the same frame. SwitchToAlt2 is not consulted, so a
  // shotgun keeps using the plain fire branches in either mode.
  const bool alt = SwitchToAlt1;
  // 2. Put away.
  if (Input::GetKeyDown(KeyCode::kAlpha0) || Input::GetKeyDown(KeyCode::kKeypad0)) {
    Idle = Fire = Select = AltFire = false;
    PutAway = true;
  }
  // 3. Walking.
  if (moveHeld) {
    // Testing held keys before released ones keeps Move on when one of two movement keys is let
    // go; Idle returns with the last one.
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
    // An empty reserve brings this branch in every frame, not just on R. With a clip size of 30, R
    // at 30 rounds goes to Idle and R at 12 starts Reload; at 0 rounds R does nothing here, and
    // rule 9 reloads when fire is held.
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
  // Undoes the Idle just set, but for W alone; for other movement keys still held, rule 3 sets
  // Move again next frame.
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
      // Alternate fire is set only in the frame of the press, so holding the button does not set
      // it again, while plain fire above is set every frame it is held.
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
  // The click plays once per press, and the fire sound is cut immediately instead of after the 1 s
  // delay.
  if (pDown && empty) {
    StopFireSound();
    PlaySound(DryFireSound);
  }
  // 12. Sprint.
  if (Input::GetKey(KeyCode::kLeftShift) && moveHeld && !crouching && !jumping) {
    // Runs after rule 9, so sprinting cancels the Fire that a held button has just set.
    Idle = Move = Reload = Fire = AltFire = Select = false;
    FastMove = true;
  } else if (Input::GetKeyUp(KeyCode::kLeftShift) && moveHeld) {
    Idle = false;
    Move = true;
    FastMove = false;
  }
  // 13. Aim.
  const bool canAim = !FastMove && !MeleeAttack && !Reload && !EmptyReload;
  // The canAim test comes after the reload and sprint rules, so a sprint or reload begun in this
  // frame already blocks aiming.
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
    // Replaces the Idle that rules 6 and 10 set for the same button release, keeping the gun in
    // its aimed pose.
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
    // Only W, A, S and D count here; the arrow keys walk but do not set ZoomMove.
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
  // The aimed walking branch above has just cleared ZoomFire, so it is set again here. In
  // alternate mode both flags are on, and the later AltZoomFire row wins.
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
    // Being last, no other rule clears this Fire in the same frame. It sets plain Fire whichever
    // mode is selected.
    Fire = true;
    EmptyReload = Select = false;
  }
}

// A flag that is off leaves its parameters alone, so a bool stays on until a row that is on lists
// it in its second list.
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
  // First in the table, so that a later active row such as Reload can turn Idle off again.
  row(Idle, {"Idle"},
      {"AltToAndFrom", "AlternateTo", "AlternateFrom", "Move", "DryFire", "FastMove", "Reload",
       "ReloadLoop", "EndReload", "Fire", "AltFire", "EmptyReload", "ZoomIdle", "MeleeAttack",
       "GrenadeThrow", "Select"});
  if (row(Move, {"Move"},
          {"Idle", "FastMove", "Reload", "Fire", "EmptyReload", "MeleeAttack", "GrenadeThrow",
           "ZoomMove", "ZoomIdle", "DryFire"})) {
    // Overrides what ReadInput did: releasing aim while walking hides the crosshair there and sets
    // Move, and this shows it again in the same frame.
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
  // Placed after the Fire row, so when both flags are set alternate fire prevails.
  row(AltFire, {"AltFire"},
      {"Fire", "Move", "Idle", "Select", "FastMove", "Reload", "EmptyReload", "MeleeAttack",
       "GrenadeThrow"});
  row(AltZoomFire, {"AltZoomFire"}, {"ZoomFire", "ZoomIdle", "Idle", "ZoomMove"});
}

void Gun_Controller::OnGui() {
  // An unarmed gun also leaves ammoText untouched, including its drawn mark.
  if (isUnarmed) return;
  ammoText.rect = {20.0f, static_cast<float>(ViewSize::height()) - 40.0f, 100.0f, 50.0f};
  ammoText.text = std::to_string(clip) + "/" + std::to_string(AmmoReserve);
  ammoText.style = mystyle;
  ammoText.drawn = true;
  Gui::Label(ammoText.rect, ammoText.text, mystyle.fontSize, mystyle.textColor);
}
}  // namespace weapons
