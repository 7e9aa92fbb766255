/*
 * Runs the skydive as a chain of stages held in a few flags. Start begins a countdown that ends in
 * Jumpnow; Flynow follows 1.5 seconds later and sets IsJumped, which lets FixedUpdate steer. While
 * Flycount is 0 the free-fall rules apply, and Openparachute sets it to 1 for the parachute rules.
 * Groundreached sets Isreachedground, which ends steering, and a contact outside the own layer
 * makes Handover wake the ground controller and switch this object off.
 */
#include "player/playerflycontroller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/level_placement.h"
#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "player/chopper_drive.h"
#include "player/playercontroller.h"
#include "player/sticks.h"

namespace player {

using namespace platform;

Ref<Playerflycontroller> Playerflycontroller::Obj;

namespace {

// Returns a pointer into the caller's vector, valid only while that vector is unchanged. An empty
// list gives null, which the callers take as nothing to play or apply.
template <class T>
const T* Pick(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  return &list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
}

}  // namespace

void Playerflycontroller::Awake() {
  Obj = this;
  battle::Published<battle::SkydiveLink>::Set(this, this);
}

void Playerflycontroller::OnDestroy() { battle::Published<battle::SkydiveLink>::Clear(this); }

void Playerflycontroller::Start() {
  // The body rides along until Flynow, which turns gravity back on.
  if (Playerrigidbody) Playerrigidbody->SetUseGravity(false);
  if (Playeranim) Playeranim->SetApplyRootMotion(true);
  _layermaskval = LayerMask::All().Without(kOwnLayer);
  if (_Thissource) _Thissource->SetMute(true);
  if (playercontroller::Obj) _playercontroller = playercontroller::Obj;
  CheckDivetext();
  for (auto& gun : Allguns) {
    if (gun) gun->SetActive(false);
  }
  // The models were all switched off above, so an index outside the list leaves no gun shown.
  const int gun = battle::Upgradepage::Gunindexvalue;
  if (gun >= 0 && gun < static_cast<int>(Allguns.size())) {
    if (auto& model = Allguns[static_cast<size_t>(gun)]) model->SetActive(true);
  }
  if (Parachuterenderobj) {
    if (const auto* mat = Pick(Allparachutemats)) Parachuterenderobj->SetSharedMaterial(*mat);
  }
}

// Shows the counter, lowers it and queues itself again, so the text runs 15, 14 and on to 0. The
// call that shows 0 lowers the counter to -1 and jumps at once, about 15 seconds after Start.
void Playerflycontroller::CheckDivetext() {
  if (_Autodivetext) _Autodivetext->SetText(std::to_string(temptimercont));
  --temptimercont;
  Invoke(&Playerflycontroller::CheckDivetext, 1.0f);
  if (temptimercont < 0) {
    CancelInvoke(&Playerflycontroller::CheckDivetext);
    Jumpnow();
  }
}

void Playerflycontroller::Jumpnow() {
  if (Playeranim) Playeranim->SetBool("Jump", true);
  Invoke(&Playerflycontroller::Flynow, 1.5f);
  // Needed when the jump comes before the countdown ends: a tick still queued would go on counting
  // and call Jumpnow again.
  CancelInvoke(&Playerflycontroller::CheckDivetext);
  if (_Autodivetext) _Autodivetext->gameObject()->SetActive(false);
  if (battle::UIcontrol::Obj && battle::UIcontrol::Obj->Jumpbutton) {
    battle::UIcontrol::Obj->Jumpbutton->SetActive(false);
  }
  if (battle::Tutorialnew::Obj) battle::Tutorialnew::Obj->Hideflycontrolset();
  if (_Jumpsoundsource) {
    if (const auto* clip = Pick(Jumpsounds)) _Jumpsoundsource->PlayOneShot(*clip);
  }
}

void Playerflycontroller::Flynow() {
  if (Playeranim) {
    Playeranim->SetBool("Jump", false);
    Playeranim->SetBool("Fly", true);
    // From here the rigidbody moves the skydiver, so the animation must no longer do so.
    Playeranim->SetApplyRootMotion(false);
  }
  if (Playerrigidbody) Playerrigidbody->SetUseGravity(true);
  IsJumped = true;
  Flycount = 0;
  // The body and both cameras leave their parents, so a parent's motion no longer carries them
  // along.
  transform()->SetParent(nullptr);
  if (Camerobj) Camerobj->transform().SetParent(nullptr);
  if (Mapcamera) Mapcamera->transform().SetParent(nullptr);
  if (Playerrigidbody) Playerrigidbody->SetDrag(0.5f);
  if (_Thissource) _Thissource->SetMute(false);
  WindLoop(0);
  Invoke(&Playerflycontroller::Movechopperfalse, 10.0f);
  chopperdrive::SetSpeed(Chopper.get(), Chopperspeedafterjump);
  if (Windobj) Windobj->SetActive(false);
}

void Playerflycontroller::Movechopperfalse() { chopperdrive::Stop(Chopper.get()); }

// Sets only the flag, without the canopy, drag or sound of Openparachute. Flynow puts Flycount
// back to 0 when free fall starts.
void Playerflycontroller::Makeidlenow() {
  Flycount = 1;
  if (Playeranim) Playeranim->SetBool("Jump", false);
}

void Playerflycontroller::Makecontinuenow() {
  if (Iscontinuenow) return;
  Iscontinuenow = true;
  if (Playeranim) Playeranim->SetBool("Continue", true);
}

void Playerflycontroller::LateUpdate() {
  if (Isreachedground) {
    if (_Divereadout) _Divereadout->gameObject()->SetActive(false);
    return;
  }
  const Vector3 here = transform()->position();
  if (Mapcamera) Mapcamera->transform().SetPosition(here + Vector3(0, 50, 0));
  if (Chopper && Chopper->transform().position().z < -800.0f && !IsJumped) Jumpnow();
  // Happens once, on the first frame below height 300; the flag blocks repeats.
  if (!IsEnabledgraphics && here.y < 300.0f) {
    if (_Enableallgraphicsref) _Enableallgraphicsref->Showgraphicsnow();
    IsEnabledgraphics = true;
  }
  ShowDivereadout(here);
}

void Playerflycontroller::ShowDivereadout(const Vector3& here) {
  if (!_Divereadout) return;
  const bool flying = IsJumped && !Isreachedground;
  _Divereadout->gameObject()->SetActive(flying);
  if (!flying) return;
  // Falling is negative y velocity, so the sign is turned and a rise shows as 0. With y at 312.6
  // and a velocity of -41.7 the text reads HEIGHT 313 and FALL 42; the height is the world y, not
  // the distance to the ground below.
  const float fall = Playerrigidbody ? std::max(0.0f, -Playerrigidbody->velocity().y) : 0.0f;
  _Divereadout->SetText("HEIGHT " + std::to_string(static_cast<int>(std::lround(here.y))) +
                        " m    FALL " + std::to_string(static_cast<int>(std::lround(fall))) + " m/s");
}

void Playerflycontroller::FixedUpdate() {
  if (Input::GetKey(KeyCode::kLeftControl)) {
    Vector3 p = transform()->position();
    p.y = 15.0f;
    if (Playerrigidbody) {
      Playerrigidbody->SetPosition(p);
    } else {
      transform()->SetPosition(p);
    }
  }
  if (!IsJumped || Isreachedground) return;
  vertical = _Joystick ? _Joystick->Vertical() : Input::GetAxis("Vertical");
  horizontal = _Joystick ? _Joystick->Horizontal() : Input::GetAxis("Horizontal");
  FreeFallSteering();
  ParachuteSteering();
  if (Input::GetKey(KeyCode::kSpace)) Openparachute();

  const Vector3 origin = transform()->position();
  const Vector3 down = -transform()->up();
  Physics::Raycast(origin, down, hit, 500.0f, LayerMask::All());
  // The probe follows the body's own down axis, so it tilts with the pose. Something without the
  // Ground tag within 100 units opens the parachute; above tagged ground it stays shut until Space
  // is held.
  if (Physics::Raycast(origin, down, hit, 100.0f, _layermaskval) && hit.gameObject() &&
      !hit.gameObject()->CompareTag("Ground")) {
    Openparachute();
  }
  // Landing starts 5 units early, before the collision that triggers the hand-over, so the body is
  // upright by then.
  if (Physics::Raycast(origin, down, hit, 5.0f, _layermaskval)) Groundreached();
}

void Playerflycontroller::FreeFallSteering() {
  if (Flycount != 0 || !Playerrigidbody || !Playeranim) return;
  Animator& anim = *Playeranim;
  if (std::fabs(horizontal) > std::fabs(vertical)) {
    if ((horizontal < -diff && !anim.GetBool("Leftlean")) ||
        (horizontal > diff && !anim.GetBool("Rightlean"))) {
      ResetPoses();
    }
  }
  // The larger stick axis decides, and equal values change no pose. The pose flag is tested so
  // that reset, drag and wind change once per pose, not on each step. With vertical 0.6 and
  // horizontal 0.2 the skydiver dives: Downlean, drag 0 and wind clip 1.
  if (std::fabs(horizontal) < std::fabs(vertical)) {
    if (vertical < -diff && !anim.GetBool("Uplean")) {
      ResetPoses();
      anim.SetBool("Uplean", true);
      Playerrigidbody->SetDrag(0.5f);
      dragvalue = 0.5f;
      WindLoop(0);
    } else if (vertical > diff && !anim.GetBool("Downlean")) {
      ResetPoses();
      anim.SetBool("Downlean", true);
      Playerrigidbody->SetDrag(0.0f);
      dragvalue = 0.0f;
      WindLoop(1);
    }
  }
  if (horizontal == 0.0f && vertical == 0.0f && !Isbooster && !anim.GetBool("Fly")) {
    ResetPoses();
    anim.SetBool("Fly", true);
    Playerrigidbody->SetDrag(0.5f);
    dragvalue = 0.5f;
    WindLoop(0);
  }
  Playerrigidbody->AddForce(transform()->right() * (horizontal * 0.1f), ForceMode::kImpulse);
  // Below 70 the pose's drag is restored on each step. At 70 or more the drag grows by the elapsed
  // time up to 1, so a dive with drag 0 is braked gradually instead of speeding up without end.
  if (Magnitude(Playerrigidbody->velocity()) < kSpeedLimit) {
    Playerrigidbody->SetDrag(dragvalue);
  } else {
    Playerrigidbody->SetDrag(mathf::Clamp(Playerrigidbody->drag() + Time::deltaTime(), 0.0f, 1.0f));
  }
}

// Steers by turning toward a stick-made attitude and pushing along the body's axes. With a step of
// 0.02 s, full forward aims at 30 degrees of pitch and full sideways at 40 of yaw with -30 of
// roll, and 4 per cent of the way is covered per step. A centred stick aims at no rotation, so the
// body levels out.
void Playerflycontroller::ParachuteSteering() {
  if (Flycount == 0 || !Playerrigidbody) return;
  const float dt = Time::deltaTime();
  const Quaternion target =
      quat::Euler(vertical * 1500.0f * dt, horizontal * 2000.0f * dt, horizontal * -1500.0f * dt);
  Playerrigidbody->SetRotation(quat::Slerp(transform()->rotation(), target, 2.0f * dt));
  Playerrigidbody->AddForce(transform()->right() * (horizontal * 0.25f), ForceMode::kImpulse);
  Playerrigidbody->AddForce(transform()->forward() * (vertical * 0.25f), ForceMode::kImpulse);
}

void Playerflycontroller::Openparachute() {
  // FixedUpdate may call this on many steps in a row; the check keeps the sound and triggers to
  // one run.
  if (Flycount == 1) return;
  Flycount = 1;
  ResetPoses();
  if (prachuteobj) prachuteobj->transform().SetLocalScale(Vector3(1.0f));
  if (Playeranim) Playeranim->SetTrigger("Parachute");
  if (Cameraanimator) Cameraanimator->SetTrigger("Idle");
  // This drag lasts because FreeFallSteering, which rewrites drag, stops once Flycount is not 0.
  if (Playerrigidbody) Playerrigidbody->SetDrag(1.5f);
  if (Camfollowobj) Camfollowobj->transform().SetLocalPosition({0.0f, 14.0f, -12.0f});
  if (_Jumpsoundsource && Parachuteopendclip) _Jumpsoundsource->PlayOneShot(Parachuteopendclip);
  if (_Thissource) _Thissource->SetMute(true);
}

void Playerflycontroller::ResetPoses() {
  if (Playeranim) {
    for (const char* pose : {"Fly", "Downlean", "Uplean", "Rightlean", "Leftlean", "Boostnow",
                             "Continue"}) {
      Playeranim->SetBool(pose, false);
    }
  }
  // Cleared together with the "Continue" pose, otherwise Makecontinuenow would refuse to set it
  // again.
  Iscontinuenow = false;
}

// An index without a clip leaves the current sound as it is, and asking for the clip already
// playing does not restart it.
void Playerflycontroller::WindLoop(int n) {
  if (!_Thissource) return;
  if (n < 0 || n >= static_cast<int>(Clips.size()) || !Clips[static_cast<size_t>(n)]) return;
  const auto& clip = Clips[static_cast<size_t>(n)];
  if (_Thissource->clip() != clip) _Thissource->SetClip(clip);
  _Thissource->SetLoop(true);
  if (!_Thissource->isPlaying()) _Thissource->Play();
}

void Playerflycontroller::Groundreached() {
  Isreachedground = true;
  if (prachuteobj) prachuteobj->transform().SetLocalScale(Vector3(0.0f));
  // Only the heading survives landing; pitch and roll go to 0 and are then frozen so that contact
  // cannot tip the body over.
  const float heading = transform()->eulerAngles().y;
  if (Playerrigidbody) {
    Playerrigidbody->SetRotation(quat::Euler(0.0f, heading, 0.0f));
    Playerrigidbody->SetDrag(0.0f);
    Playerrigidbody->SetConstraints(Playerrigidbody->constraints() |
                                    RigidbodyConstraints::kFreezeRotationX |
                                    RigidbodyConstraints::kFreezeRotationZ);
  } else {
    transform()->SetRotation(quat::Euler(0.0f, heading, 0.0f));
  }
}

void Playerflycontroller::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject();
  // Contacts with the own layer don't count, and after the hand-over further ones are ignored.
  if (handedOver_ || !other || other->layer() == kOwnLayer) return;
  if (!_playercontroller && playercontroller::Obj) _playercontroller = playercontroller::Obj;
  // Without a ground controller nothing is latched, so a later contact can try again.
  if (!_playercontroller) return;
  Handover();
}

// Expects _playercontroller to be set, which OnCollisionEnter checks before calling.
void Playerflycontroller::Handover() {
  handedOver_ = true;
  GameObject* ground = _playercontroller->gameObject();
  ground->SetActive(true);
  // Placed 5 units above the skydiver, so it starts clear of the surface just touched.
  ground->transform().SetPosition(transform()->position() + Vector3(0.0f, 5.0f, 0.0f));
  if (auto* ui = battle::UIcontrol::Obj.get()) {
    if (ui->Flycontrolset) ui->Flycontrolset->SetActive(false);
    if (ui->Shootingcontrolset) ui->Shootingcontrolset->SetActive(true);
  }
  if (Camerobj) Camerobj->SetActive(false);
  if (Mapcamera) Mapcamera->SetActive(false);
  if (Targetobj) Destroy(Targetobj.get());
  if (battle::Tutorialnew::Obj) battle::Tutorialnew::Obj->Showshootcontrolset();
  RenderSettings::SetFogStartDistance(150.0f);
  RenderSettings::SetFogEndDistance(250.0f);
  // Comes last, since it switches off the object whose method is still running.
  gameObject()->SetActive(false);
}

}  // namespace player
