// The scoped rifle (genericShooter): its camera switch, fire, reload and shot steps.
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

Ref<genericShooter> genericShooter::myScript;

void genericShooter::Awake() { myScript = this; }

Animation* genericShooter::Clips() const { return GetComponent<Animation>(); }

void genericShooter::OnEnable() {
  Shooter::OnEnable();
  if (auto* clips = Clips()) clips->Stop();
  onstart();
  if (muzzle) muzzle->gameObject()->SetActive(false);
  // May stay null; Update then leaves the player's permission to run alone.
  playerscript = player ? playerside::FindGroundController(player.get()) : nullptr;
}

void genericShooter::StopGunAnimation() {
  if (auto* clips = Clips()) clips->Stop();
}

void genericShooter::PlayReadyAnimation() {
  if (auto* clips = Clips(); clips && !readyAnim.empty()) clips->Play(readyAnim);
}

void genericShooter::SampleAnimation() {
  auto* clips = Clips();
  AnimationState* state = clips && !reloadAnim.empty() ? clips->GetState(reloadAnim) : nullptr;
  // The share of the reload clip already played, or 0 without such a clip; reload() skips that
  // share when it starts.
  frame = state ? state->normalizedTime() : 0.0f;
}

void genericShooter::StartCamSwitching(bool state) { StartRoutine(CamSwitching(state, false)); }

// Update starts one of these on every frame of a shown gun, so several overlap, each applying the
// state it was given 0.05 s earlier. With frames of 0.02 s, two or three are waiting at a time.
Routine genericShooter::CamSwitching(bool Is_CamState, bool /*Is_ScopeState*/) {
  co_await WaitForSeconds{0.05f};
  for (const auto& part : GunMesh) {
    if (!part) continue;
    if (auto* mesh = part->GetComponent<MeshRenderer>()) mesh->SetEnabled(Is_CamState);
  }
  if (Hands) {
    if (auto* skinned = Hands->GetComponent<SkinnedMeshRenderer>()) skinned->SetEnabled(Is_CamState);
  }
  // The scope is the inverse of the gun: true shows gun and arms and hides the scope, false does
  // the opposite.
  SetScopeShown(!Is_CamState);
}

void genericShooter::fire() {
  auto* clips = Clips();
  if (clips && clips->isPlaying()) return;  // the fire clip paces the gun
  // Lowered until OnShoot runs DelayForShoot seconds later, so a held request in Is_Fire cannot
  // fire again before then.
  Is_ReadyShoot = false;
  Invoke(&Shooter::OnShoot, DelayForShoot);
  ShowMuzzle();
  SendFireToScanner();
  PlayFireSound();
  if (clips && !fireAnim.empty()) {
    if (AnimationState* state = clips->GetState(fireAnim)) state->SetSpeed(fireAnimSpeed);
    clips->Play(fireAnim);
  }
  --currentammo;
  StartRoutine(ejectshell(shellejectdelay));
  if (currentammo <= 0) {
    Is_Fire = false;
    // Refused if the fire clip has just started, because reload() does nothing while a clip plays.
    // The clip count stays at 0, so the empty-clip step of Update asks again each frame until the
    // reload goes through.
    reload();
  }
}

void genericShooter::reload() {
  auto* clips = Clips();
  if ((clips && clips->isPlaying()) || !canreload) return;
  AnimationState* state = clips && !reloadAnim.empty() ? clips->GetState(reloadAnim) : nullptr;
  const float length = state ? state->length() : 0.0f;
  // With a 2 s clip and frame at 0.25 the reload resumes at 0.5 s: the gun is blocked for 1.5 s
  // and the magazine comes back after 0.5 s.
  const float resume = length * frame;
  StartRoutine(setreload(length - resume));
  StartRoutine(deactivateShell(length * 0.5f - resume));
  PlayOnMyAudioSource(reloadSound, audioTime);
  if (state) {
    state->SetTime(resume);
    clips->Play(reloadAnim);
  }
  // The rounds move now, not when setreload ends. With a clip size of 20 and 8 rounds in reserve,
  // 8 are loaded, the reserve drops to 0 and ammoToReload becomes 8. They are added to the clip,
  // which is why Reloadnow empties it first.
  const int n = std::min(ammoToReload, ammo);
  ammoToReload = n;
  ammo -= n;
  currentammo += n;
  SetScopeShown(false);
  AdvanceTutorial();
}

Routine genericShooter::setreload(float waitTime) {
  canaim = false;
  // Has to be set before the first wait, because Reloadnow reads it straight after reload() to
  // learn whether a reload began.
  isreloading = true;
  co_await WaitForSeconds{waitTime};
  isreloading = false;
  canaim = true;
}

void genericShooter::OnShoot() {
  Shooter::OnShoot();
  isBulletMoving = false;
}

void genericShooter::CreateBullet(const Vector3& /*posToMove*/) {
  isBulletMoving = true;
  // A pending OnShoot would clear isBulletMoving in the middle of the flight. While that flag is
  // set, aiming keeps the gun visible and an empty clip is not reloaded.
  CancelInvoke(&Shooter::OnShoot);
  Invoke(&genericShooter::SetToMoveCamera, 0.75f);
}

void genericShooter::SetToMoveCamera() {
  if (obj_BullettoFollow) obj_BullettoFollow->transform().SetParent(nullptr, true);
}

}  // namespace weapons
