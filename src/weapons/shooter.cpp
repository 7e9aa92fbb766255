/*
 * Holds the steps the player's guns share and leaves what differs to the virtual methods of the
 * gun classes. Update runs them in a fixed order: samples, fields of view, retract, aiming, empty
 * clip, firing. The retract and aiming steps only set the target fields of view, which the next
 * frame's camera step then approaches. Two gates lead to fire(): canfire without a reload for the
 * live control, and Is_Fire with Is_ReadyShoot for a held request. Ejected cases and the magazine
 * are handled by routines that outlast the frame.
 */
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

// Applied along the case's own axes, so the rotation of shellPos decides which way cases fly.
const Vector3 kShellForce{20, 80, 0};
const Vector3 kShellTorque{35, 45, 0};

}  // namespace

// ================================================================ shared steps

void Shooter::OnEnable() {
  // Working targets start at the hip values so the first frame does not swing the view.
  if (nextField == 0.0f) nextField = normalFOV;
  if (weaponnextfield == 0.0f) weaponnextfield = weaponnormalFOV;
}

void Shooter::onstart() {
  if (myAudioSource) myAudioSource->Stop();
  if (fireAudioSource) fireAudioSource->Stop();
  retract = false;
  if (weaponRoot) {
    if (auto* arms = weaponRoot->gameObject()->GetComponent<Animator>()) {
      arms->SetBool("twohanded", twohanded);
    }
  }
  WriteRayCount();
  // Must come before the reload below: the scoped rifle's reload() refuses while a clip is
  // playing.
  StopGunAnimation();
  // A reload still marked as running is run again, and the ready sound and animation are left out.
  if (isreloading) {
    reload();
    return;
  }
  if (clipShell) clipShell->gameObject()->SetActive(true);
  PlayOnMyAudioSource(readySound, 0.0f);
  PlayReadyAnimation();
  canfire = true;
}

void Shooter::PlayOnMyAudioSource(const std::shared_ptr<AudioClip>& clip, float fromTime) {
  if (!myAudioSource || !clip) return;
  myAudioSource->SetClip(clip);
  myAudioSource->SetLoop(false);
  myAudioSource->SetVolume(1.0f);
  // Set after the clip, since it is a position within that clip; a reload passes audioTime here to
  // pick up its sound where it was last sampled.
  myAudioSource->SetTime(fromTime);
  myAudioSource->Play();
}

void Shooter::Update() {
  // A hidden gun stops here, so it neither reads the controls nor writes to the cameras it shares
  // with the shown one.
  if (Ignorenow || Weapondeselected) return;
  const float dt = Time::deltaTime();
  Transform& gun = *transform();

  // 1. samples
  audioTime = myAudioSource ? myAudioSource->time() : 0.0f;
  // Sampled ahead of the steps below because they may call reload(), which uses this value and
  // audioTime to resume.
  SampleAnimation();

  // 2. fields of view
  if (Cam && weaponcamera) {
    // Closes a share of the remaining gap each frame, so the zoom eases out: at 0.02 s per frame,
    // a view of 65 degrees heading for 45 goes to 63, then 61.2.
    float main = mathf::Lerp(Cam->fieldOfView(), nextField, dt * 5.0f);
    float weapon = mathf::Lerp(weaponcamera->fieldOfView(), weaponnextfield, dt * WeaponFovRate());
    Cam->SetFieldOfView(main);
    weaponcamera->SetFieldOfView(weapon);
    playerside::SetTargetFieldOfView(main);
  }

  // 3. retract
  if (retract) {
    // Cleared on each retracted frame; doNormal restores it through onstart if no reload is
    // pending.
    canfire = false;
    gun.SetLocalPosition(MoveTowards(gun.localPosition(), retractPos, dt * 5.0f));
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
  }

  // 4. aiming
  const bool aiming = (Input::GetKey(KeyCode::kZ) || UIcontrol::Enablezoom) && canaim;
  // The scoped rifle's setreload clears canaim, so during its reload the gun returns to the hip
  // even with the zoom control held.
  if (aiming) {
    SetSway(true);
    // Moves at constant speed and stops at the target: with speed 1 and a 0.02 s frame, the scoped
    // rifle covers 0.02 m and the assault class, with its factor of 2, covers 0.04 m.
    gun.SetLocalPosition(
        MoveTowards(gun.localPosition(), aimposition, speed * AimSpeedFactor() * dt));
    StartCamSwitching(AimCamState());
    nextField = aimFOV;
    weaponnextfield = weaponaimFOV;
    if (playerscript) playerside::SetCanrun(playerscript.get(), false);
  } else {
    SetSway(false);
    gun.SetLocalPosition(MoveTowards(gun.localPosition(), normalposition, speed * dt));
    StartCamSwitching(true);
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
    if (playerscript) playerside::SetCanrun(playerscript.get(), true);
  }

  // 5. empty clip
  if (currentammo <= 0) {
    if (ammo <= 0) {
      // Clip and reserve are both empty here. GetButtonDown is true only on the frame of the
      // press, so holding the button gives one click, not one per frame.
      canfire = false;
      canreload = false;
      if (Input::GetButtonDown("Fire1")) {
        if (myAudioSource && emptySound) myAudioSource->PlayOneShot(emptySound);
      } else {
        canreload = true;
      }
    } else if (MayReloadWhenEmpty()) {
      reload();
    }
  }

  // The reload key tops up a clip that is not yet empty.
  if (Input::GetKeyDown(KeyCode::kR)) Reloadnow();

  // 6. fire control held
  if ((Input::GetKey(KeyCode::kF) || UIcontrol::Enableshoot) && canfire && !isreloading) fire();
  // 7. held fire request
  if (Is_Fire && Is_ReadyShoot) fire();
}

void Shooter::SetSway(bool doaim) {
  if (auto* sway = GetComponent<weaponSway>()) sway->doaim = doaim;
}

// Opens the gate for held fire; the scoped rifle's fire() closes it again with each shot.
void Shooter::OnShoot() { Is_ReadyShoot = true; }

bool Shooter::Reloadnow() {
  if (isreloading || !canreload || ammo <= 0 || currentammo >= ammoToReload) return false;
  const int clip = std::max(0, currentammo), reserve = ammo;
  // The clip's rounds join the reserve before the reload draws from it: 5 in the clip, 30 in
  // reserve and a clip size of 20 make 35, of which 20 are loaded and 15 remain.
  ammo += clip;
  currentammo = 0;
  reload();
  // The flag was false on entry, so if it is set now, this call to reload() started the reload.
  if (isreloading) return true;
  currentammo = clip;  // the gun would not reload now: the rounds stay where they were
  ammo = reserve;
  return false;
}

void Shooter::CheckFire(bool Is_FireInput) {
  if (canfire && !isreloading) Is_Fire = Is_FireInput;
}

void Shooter::SetZoom(bool Is_ZoomState) { zoomState_ = Is_ZoomState; }
void Shooter::doRetract() { retract = true; }
void Shooter::doNormal() {
  retract = false;
  onstart();
}

void Shooter::Muteallsounds(bool mutestaus) {
  if (myAudioSource) myAudioSource->SetMute(mutestaus);
  if (fireAudioSource) fireAudioSource->SetMute(mutestaus);
}

void Shooter::Checkweaponrootanimtype() {
  // The scanner is shared by all guns: the gun shown last (the launcher, say) left its own
  // ray count there, so the gun shown now writes its own.
  WriteRayCount();
  if (!weaponRoot) return;
  if (auto* arms = weaponRoot->gameObject()->GetComponent<Animator>()) {
    arms->SetBool("twohanded", twohanded);
  }
}

void Shooter::WriteRayCount() {
  if (!rayfirer) return;
  if (auto* scanner = rayfirer->gameObject()->GetComponent<raycastfire>()) {
    scanner->projectilecount = projectilecount;
  }
}

void Shooter::SendFireToScanner() {
  // Sent by name, so either scanner class under rayfirer can answer it.
  if (rayfirer) rayfirer->gameObject()->SendMessage("fire");
}

void Shooter::PlayFireSound() {
  if (!fireAudioSource || !fireSound) return;
  // With Random::value between 0 and 1, the pitch lies between 0.98 and 1.08, so repeated shots do
  // not sound identical.
  fireAudioSource->SetPitch(0.98f + 0.1f * Random::value());
  fireAudioSource->SetClip(fireSound);
  fireAudioSource->Play();
}

void Shooter::ShowMuzzle() {
  // A flash that is still on is left to run, not restarted.
  if (muzzle && !muzzle->gameObject()->activeSelf()) muzzle->gameObject()->SetActive(true);
}

void Shooter::SetScopeShown(bool shown) {
  if (UIcontrol::Obj && UIcontrol::Obj->Sniperscope) UIcontrol::Obj->Sniperscope->SetEnabled(shown);
}

void Shooter::AdvanceTutorial() {
  Ref<battle::Tutorial> tutorial = battle::Tutorial::Obj;
  // The level UI's own reference serves as fallback when no tutorial has registered itself.
  if (!tutorial && UIcontrol::Obj) tutorial = UIcontrol::Obj->_Tutorialref;
  // Only step 2 waits for a reload. The count is 3 afterwards, so further reloads leave the
  // tutorial alone.
  if (!tutorial || tutorial->count != 2) return;
  tutorial->count = 3;
  tutorial->Enabletexts(3);
  if (tutorial->Shootbtn) tutorial->Shootbtn->SetRaycastTarget(false);
}

Routine Shooter::ejectshell(float waitTime) {
  co_await WaitForSeconds{waitTime};
  if (!shellPos) co_return;
  // Read after the wait, so the case appears where the gun is now, not where it was when the shot
  // was fired.
  const Vector3 at = shellPos->position();
  const Quaternion turn = shellPos->rotation();
  GameObject* caseObject = nullptr;
  // Cases destroyed elsewhere leave the list first: that frees their places under the limit and
  // lets the reuse loop below dereference each entry without a check.
  std::erase_if(Bulletshells, [](const Ref<GameObject>& o) { return !o; });
  if (static_cast<int>(Bulletshells.size()) < kMaxShells) {
    if (!shell) co_return;
    caseObject = Instantiate(shell, at, turn);
    if (!caseObject) co_return;
    Bulletshells.emplace_back(caseObject);
  } else {
    for (const auto& o : Bulletshells) {
      if (!o->activeSelf()) {
        caseObject = o.get();
        break;
      }
    }
    if (!caseObject) co_return;  // all ten cases are still flying
    caseObject->SetActive(true);
    caseObject->transform().SetPositionAndRotation(at, turn);
    if (auto* body = caseObject->GetComponent<Rigidbody>()) {
      // A reused case still carries the motion of its last flight, which would add to the new
      // push. The body is placed along with the transform so that both agree on the pose.
      body->SetVelocity(vec3::kZero);
      body->SetAngularVelocity(vec3::kZero);
      body->SetPosition(at);
      body->SetRotation(turn);
    }
  }
  if (auto* body = caseObject->GetComponent<Rigidbody>()) {
    body->AddRelativeForce(kShellForce);
    body->AddRelativeTorque(kShellTorque);
  }
}

Routine Shooter::deactivateShell(float waitTime) {
  // Hidden at once and shown again after the wait. onstart also shows the magazine, so a gun
  // re-armed in between has it back sooner.
  if (clipShell) clipShell->gameObject()->SetActive(false);
  co_await WaitForSeconds{waitTime};
  if (clipShell) clipShell->gameObject()->SetActive(true);
}

}  // namespace weapons
