#include "battle/finalbullet.h"

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace battle {

using namespace platform;

Vector3 Finalbullet::Finalcharacterpos{0.0f};
Vector3 Finalbullet::Finalcampos{0.0f};
Vector3 Finalbullet::Finalcamrot{0.0f};
float Finalbullet::Playbackspeed = 1.0f;

namespace {

// The victim handed over by the kill accounting.
struct Victim {
  Ref<Component> owner;
  BotLink* bot = nullptr;
};
Victim gVictim;
int gSequences = 0;
Ref<Finalbullet> gRunning;  // the rig of the sequence last started

// Layers the bullet's probe sees: not the player's own body (10) nor the helicopters and the
// skydiver (27).
constexpr LayerMask kProbeMask = LayerMask::All().Without(10).Without(27);

// The bot a collider's object belongs to, when it is a bot's body part.
BotLink* BotOf(GameObject* object, Component** owner) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->gameObject()->components()) {
      if (!c->IsAlive()) continue;
      if (auto* bot = dynamic_cast<BotLink*>(c.get())) {
        if (owner) *owner = c.get();
        return bot;
      }
    }
  }
  return nullptr;
}

}  // namespace

void Finalbullet::SetVictim(BotLink& victim) {
  gVictim.bot = &victim;
  gVictim.owner = Ref<Component>(dynamic_cast<Component*>(&victim));
}

int Finalbullet::SequencesStarted() { return gSequences; }

void Finalbullet::OnEnable() {
  ++gSequences;
  gRunning = Ref<Finalbullet>(this);
  // The whole sequence (flight, look and the delays to the complete page) runs at the chosen
  // pace; at the normal pace the time scale is left alone.
  const float pace = mathf::Clamp(Playbackspeed, 0.5f, 2.0f);
  if (pace != 1.0f && Time::timeScale() > 0.0f) {
    Time::SetTimeScale(pace);
    paced_ = pace;
  }
  if (Maincamera) Maincamera->SetCullingMask(LayerMask::None());
  if (Weaponcamera) Weaponcamera->SetCullingMask(LayerMask::None());
  for (auto& weapon : Allweapons) {
    if (weapon) weapon->SetActive(false);
  }
  const int gun = Upgradepage::Gunindexvalue;
  if (gun >= 0 && gun < static_cast<int>(Allweapons.size()) && Allweapons[static_cast<size_t>(gun)]) {
    Allweapons[static_cast<size_t>(gun)]->SetActive(true);
  }
  if (!Allanimators.empty() && Allanimators[0]) {
    Allanimators[0]->transform()->SetLocalScale(Vector3(0.0f));
  }
  if (Followcamera) Followcamera->SetFieldOfView(15.0f);
  if (Bulletobj) Bulletobj->SetIsKinematic(false);
  Invoke(&Finalbullet::Enablemovenow, 0.15f);
  distance = Player ? Distance(Player->position(), Finalcharacterpos) : 0.0f;
  if (Source && !Clips.empty() && Clips[0]) Source->PlayOneShot(Clips[0]);
}

void Finalbullet::OnDisable() { PaceBack(); }

void Finalbullet::PaceBack() {
  // Only the scale the rig set: a pause or an ad that changed it since keeps its own.
  if (paced_ != 0.0f && Time::timeScale() == paced_) Time::SetTimeScale(1.0f);
  paced_ = 0.0f;
}

bool Finalbullet::Running() {
  if (!gRunning || !gRunning->isActiveAndEnabled()) return false;
  // The rig stays on under the result page; the sequence is over once the page shows.
  const UIcontrol* ui = UIcontrol::Obj.get();
  return !(ui && ui->Levelcompleteset && ui->Levelcompleteset->activeSelf());
}

bool Finalbullet::Skiprunning() {
  if (!Running()) return false;
  gRunning->Skip();
  return true;
}

void Finalbullet::Skip() {
  if (!Lookcharacternow) {
    // Land where the bullet was going: on the victim handed over, else where it flies now.
    if (gVictim.owner) {
      Impact(gVictim.owner->gameObject(), gVictim.owner->transform()->position());
    } else {
      Impact(nullptr, transform()->position());
    }
  }
  PaceBack();
  if (UIcontrol::Obj) {
    // The landing asked for the page a few seconds on; it shows now, once.
    UIcontrol::Obj->CancelInvoke(&UIcontrol::ShowLevelComplete);
    UIcontrol::Obj->ShowLevelComplete();
  }
}

void Finalbullet::Enablemovenow() { Movenow = true; }
void Finalbullet::Enabletimescalenow() { Time::SetTimeScale(1.0f); }

void Finalbullet::FixedUpdate() {
  if (!Movenow) return;
  const Vector3 forward = transform()->forward();
  // After the impact the bullet rests (kinematic); the view goes on widening.
  if (Bulletobj && !Lookcharacternow) Bulletobj->SetVelocity(forward * speed);
  if (!Lookcharacternow) flown_ += speed * Time::deltaTime();
  speed = mathf::Clamp(speed + 0.5f, 0.5f, std::max(0.5f, distance * 0.5f));
  if (Followcamera) {
    Followcamera->SetFieldOfView(mathf::Clamp(Followcamera->fieldOfView() + 0.5f, 15.0f, 80.0f));
  }
  if (Bullettransform) Bullettransform->transform().Rotate(Vector3(0, 0, 50.0f));
  if (Lookcharacternow) return;
  if (Physics::Raycast(transform()->position(), forward, hit, 0.5f, kProbeMask,
                       QueryTriggerInteraction::kIgnore)) {
    Impact(hit.gameObject(), hit.point);
    return;
  }
  // The victim lies on the line the aim camera froze on; a bullet that has flown well past it
  // (the victim fell or slid away) lands on the victim all the same, so the level still ends.
  // Nothing is wrong then, so the line stays off a normal console.
  if (distance > 0.0f && flown_ > distance * 2.0f + 10.0f && gVictim.owner) {
    platform::log::Info("Finalbullet: the bullet passed the victim; landing it there");
    Impact(gVictim.owner->gameObject(), gVictim.owner->transform()->position());
  }
}

void Finalbullet::OnTriggerEnter(Collider& other) {
  if (Lookcharacternow || !Movenow) return;
  if (!BotOf(other.gameObject(), nullptr)) return;  // only bot body parts end the flight here
  Impact(other.gameObject(), hit.point);
}

void Finalbullet::Impact(GameObject* object, const Vector3& point) {
  Component* owner = nullptr;
  if (BotLink* bot = BotOf(object, &owner)) {
    // The death step frees the body parts (a ragdoll); a push on a part that is still
    // kinematic would be lost, so it follows the death.
    UIcontrol::ProcessBotDeath(*bot, false);
    if (Rigidbody* part = object->GetComponent<Rigidbody>()) {
      part->AddForce(transform()->forward() * 50.0f, ForceMode::kImpulse);
    }
    // The final kill's victim is this bot (or, past the line, the one handed over).
  } else if (gVictim.owner && object == gVictim.owner->gameObject()) {
    UIcontrol::ProcessBotDeath(*gVictim.bot, false);
  }
  if (Bulletobj) Bulletobj->SetIsKinematic(true);
  Lookcharacternow = true;
  Characterobj = object;
  if (Bullettransform) Bullettransform->SetActive(false);
  if (auto* pool = Published<PoolLink>::Get()) {
    if (GameObject* effect = pool->GetPoolobject(0)) {
      effect->transform().SetPosition(point);
      if (Source && Clips.size() > 1 && Clips[1]) Source->PlayOneShot(Clips[1]);
    }
  }
  if (UIcontrol::Obj) UIcontrol::Obj->Invoke(&UIcontrol::ShowLevelComplete, 3.0f);
}

void Finalbullet::LateUpdate() {
  if (!Followcamera) return;
  if (Characterobj) {
    Followcamera->transform()->LookAt(Characterobj->transform().position());
  } else if (Bulletobj) {
    Followcamera->transform()->LookAt(Bulletobj->transform()->position());
  }
}

}  // namespace battle
