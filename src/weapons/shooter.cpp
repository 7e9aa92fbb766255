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

const Vector3 kShellForce{20, 80, 0};
const Vector3 kShellTorque{35, 45, 0};

void SetRenderersShown(GameObject* part, bool shown) {
  if (!part) return;
  if (auto* mesh = part->GetComponent<MeshRenderer>()) mesh->SetEnabled(shown);
  if (auto* skinned = part->GetComponent<SkinnedMeshRenderer>()) skinned->SetEnabled(shown);
}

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
  StopGunAnimation();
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
  myAudioSource->SetTime(fromTime);
  myAudioSource->Play();
}

void Shooter::Update() {
  if (Ignorenow || Weapondeselected) return;
  const float dt = Time::deltaTime();
  Transform& gun = *transform();

  // 1. samples
  audioTime = myAudioSource ? myAudioSource->time() : 0.0f;
  SampleAnimation();

  // 2. fields of view
  if (Cam && weaponcamera) {
    float main = mathf::Lerp(Cam->fieldOfView(), nextField, dt * 5.0f);
    float weapon = mathf::Lerp(weaponcamera->fieldOfView(), weaponnextfield, dt * WeaponFovRate());
    Cam->SetFieldOfView(main);
    weaponcamera->SetFieldOfView(weapon);
    playerside::SetTargetFieldOfView(main);
  }

  // 3. retract
  if (retract) {
    canfire = false;
    gun.SetLocalPosition(MoveTowards(gun.localPosition(), retractPos, dt * 5.0f));
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
  }

  // 4. aiming
  const bool aiming = (Input::GetKey(KeyCode::kZ) || UIcontrol::Enablezoom) && canaim;
  if (aiming) {
    SetSway(true);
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

void Shooter::OnShoot() { Is_ReadyShoot = true; }

bool Shooter::Reloadnow() {
  if (isreloading || !canreload || ammo <= 0 || currentammo >= ammoToReload) return false;
  const int clip = std::max(0, currentammo), reserve = ammo;
  ammo += clip;
  currentammo = 0;
  reload();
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
  if (rayfirer) rayfirer->gameObject()->SendMessage("fire");
}

void Shooter::PlayFireSound() {
  if (!fireAudioSource || !fireSound) return;
  fireAudioSource->SetPitch(0.98f + 0.1f * Random::value());
  fireAudioSource->SetClip(fireSound);
  fireAudioSource->Play();
}

void Shooter::ShowMuzzle() {
  if (muzzle && !muzzle->gameObject()->activeSelf()) muzzle->gameObject()->SetActive(true);
}

void Shooter::SetScopeShown(bool shown) {
  if (UIcontrol::Obj && UIcontrol::Obj->Sniperscope) UIcontrol::Obj->Sniperscope->SetEnabled(shown);
}

void Shooter::AdvanceTutorial() {
  Ref<battle::Tutorial> tutorial = battle::Tutorial::Obj;
  if (!tutorial && UIcontrol::Obj) tutorial = UIcontrol::Obj->_Tutorialref;
  if (!tutorial || tutorial->count != 2) return;
  tutorial->count = 3;
  tutorial->Enabletexts(3);
  if (tutorial->Shootbtn) tutorial->Shootbtn->SetRaycastTarget(false);
}

Routine Shooter::ejectshell(float waitTime) {
  co_await WaitForSeconds{waitTime};
  if (!shellPos) co_return;
  const Vector3 at = shellPos->position();
  const Quaternion turn = shellPos->rotation();
  GameObject* caseObject = nullptr;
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
  if (clipShell) clipShell->gameObject()->SetActive(false);
  co_await WaitForSeconds{waitTime};
  if (clipShell) clipShell->gameObject()->SetActive(true);
}

// ================================================================ scoped rifle

Ref<genericShooter> genericShooter::myScript;

void genericShooter::Awake() { myScript = this; }

Animation* genericShooter::Clips() const { return GetComponent<Animation>(); }

void genericShooter::OnEnable() {
  Shooter::OnEnable();
  if (auto* clips = Clips()) clips->Stop();
  onstart();
  if (muzzle) muzzle->gameObject()->SetActive(false);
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
  frame = state ? state->normalizedTime() : 0.0f;
}

void genericShooter::StartCamSwitching(bool state) { StartRoutine(CamSwitching(state, false)); }

Routine genericShooter::CamSwitching(bool Is_CamState, bool /*Is_ScopeState*/) {
  co_await WaitForSeconds{0.05f};
  for (const auto& part : GunMesh) {
    if (!part) continue;
    if (auto* mesh = part->GetComponent<MeshRenderer>()) mesh->SetEnabled(Is_CamState);
  }
  if (Hands) {
    if (auto* skinned = Hands->GetComponent<SkinnedMeshRenderer>()) skinned->SetEnabled(Is_CamState);
  }
  SetScopeShown(!Is_CamState);
}

void genericShooter::fire() {
  auto* clips = Clips();
  if (clips && clips->isPlaying()) return;  // the fire clip paces the gun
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
    reload();
  }
}

void genericShooter::reload() {
  auto* clips = Clips();
  if ((clips && clips->isPlaying()) || !canreload) return;
  AnimationState* state = clips && !reloadAnim.empty() ? clips->GetState(reloadAnim) : nullptr;
  const float length = state ? state->length() : 0.0f;
  const float resume = length * frame;
  StartRoutine(setreload(length - resume));
  StartRoutine(deactivateShell(length * 0.5f - resume));
  PlayOnMyAudioSource(reloadSound, audioTime);
  if (state) {
    state->SetTime(resume);
    clips->Play(reloadAnim);
  }
  const int n = std::min(ammoToReload, ammo);
  ammoToReload = n;
  ammo -= n;
  currentammo += n;
  SetScopeShown(false);
  AdvanceTutorial();
}

Routine genericShooter::setreload(float waitTime) {
  canaim = false;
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
  CancelInvoke(&Shooter::OnShoot);
  Invoke(&genericShooter::SetToMoveCamera, 0.75f);
}

void genericShooter::SetToMoveCamera() {
  if (obj_BullettoFollow) obj_BullettoFollow->transform().SetParent(nullptr, true);
}

// ================================================================ assault, machine gun, launcher

Ref<GenericShooter_Assault> GenericShooter_Assault::myScript;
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
  if (IsLauncher && seenRocketStock_ != rocketStock_ && !Ignorenow && !Weapondeselected) {
    TakeStoredRockets();
  }
  Shooter::Update();
}

// The stored count is every rocket the player owns, the one in the clip included.
void GenericShooter_Assault::TakeStoredRockets() {
  seenRocketStock_ = rocketStock_;
  const int stored = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
  const int reserve = std::max(0, stored - std::max(0, currentammo));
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
    const int stored = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
    if (stored > 0) PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, stored - 1);
    --currentammo;
  } else {
    --currentammo;
    StartRoutine(ejectshell(shellejectdelay));
  }
  if (currentammo > 0) {
    Invoke(&GenericShooter_Assault::AnimExit, 0.1f);
    Invoke(&GenericShooter_Assault::MakeReady, Shootdelay);
  } else {
    Is_Fire = false;  // ready again only through the reload's clip-in step
  }
}

void GenericShooter_Assault::reload() {
  StartRoutine(setreload(reloadtimevalue));
  StartRoutine(deactivateShell(1.5f));
  PlayOnMyAudioSource(reloadSound, audioTime);
  if (auto* anim = GunAnimator()) anim->SetInteger("AnimCount", 2);
  Invoke(&GenericShooter_Assault::ReloadClip, reloadcliptimeval);
  const int n = std::min(ammoToReload, ammo);
  ammoToReload = n;
  ammo -= n;
  if (n != currentammo) currentammo = n;
  AdvanceTutorial();
}

Routine GenericShooter_Assault::setreload(float waitTime) {
  canaim = false;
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
  if (UIcontrol::Enablezoom && !IsLauncher) Invoke(&GenericShooter_Assault::CheckZoom, 0.06f);
}

// ================================================================ sway

void weaponSway::Awake() {
  originalLocalRot = transform()->localEulerAngles();
  if (myCamera) prevRotation = myCamera->transform()->eulerAngles();
}

void weaponSway::LateUpdate() {
  const float dt = Time::deltaTime();
  clamp = doaim ? maxrotate / 6.0f : maxrotate;
  if (myCamera && dt > 0.0f) {
    const Vector3 now = myCamera->transform()->eulerAngles();
    const float pitchRate = mathf::DeltaAngle(prevRotation.x, now.x) / dt;
    const float yawRate = mathf::DeltaAngle(prevRotation.y, now.y) / dt;
    prevRotation = now;
    Ytilt = mathf::Clamp(static_cast<float>(mathf::FloorToInt(yawRate / 20.0f)), -clamp, clamp);
    Xtilt = mathf::Clamp(static_cast<float>(mathf::FloorToInt(pitchRate / 20.0f)), -clamp, clamp);
  }
  if (dt != 0.0f) {
    const Quaternion target = quat::Euler(originalLocalRot.x - Xtilt, originalLocalRot.y - Ytilt,
                                          originalLocalRot.z);
    transform()->SetLocalRotation(
        quat::Slerp(transform()->localRotation(), target, smooth * dt * speed));
  }
}

}  // namespace weapons
