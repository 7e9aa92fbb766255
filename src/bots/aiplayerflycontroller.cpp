/*
 * Brings a dropped bot from free fall to a landing, where CreateAIplayer takes over and this
 * object is deactivated. Each physics step applies the entry effects of a state changed since the
 * last step, probes downwards to pick the next state, looks for a body stuck at rest and clamps
 * the position. Timers alternate the two free-fall states until a low height or a near surface
 * calls for the parachute. Layer 31 is treated as roof, which the bot is pushed off. A death in
 * the air ends all of this and goes to the level's kill count instead.
 */
#include "bots/aiplayerflycontroller.h"

#include "battle/uicontrol.h"
#include "bots/aiproperties.h"
#include "bots/spawning.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"

namespace bots {

using namespace platform;
using battle::UIcontrol;
using State = AIplayerflycontroller::AIanimstate;

namespace {
// Depth first: a child's whole subtree is searched before its next sibling, so the first match in
// that order wins. The starting transform itself is not tested.
Transform* FindDeep(Transform& t, std::string_view name) {
  for (Transform* child : t.children()) {
    if (child->name() == name) return child;
    if (Transform* found = FindDeep(*child, name)) return found;
  }
  return nullptr;
}
}  // namespace

void AIplayerflycontroller::Start() {
  _Playeranimatestate = State::Fly;
  if (_AIplayeranim) _AIplayeranim->SetTrigger("Fly");
  // The integer range leaves out its upper end, as the material pick below relies on, so the first
  // lean comes after 2, 3, 4 or 5 seconds.
  Invoke(&AIplayerflycontroller::MakeDownlean, static_cast<float>(Random::Range(2, 6)));
  SetParachuteShown(false);
  // Every probe passes through layer 27, which OnCollisionEnter ignores as well.
  _Layermaskval = LayerMask::All().Without(27);
  Ragdollstatus(true);
  if (UIcontrol::Obj) {
    const auto& table = UIcontrol::Obj->LevelHealthvalues;
    // Levels count from 1 and the table from 0: level 3 reads entry 2.
    const int index = UIcontrol::Levelselected - 1;
    if (index >= 0 && index < static_cast<int>(table.size())) {
      Health = table[static_cast<size_t>(index)];
    } else {
      log::Error("AIplayerflycontroller '{}': LevelHealthvalues has no entry for level {}; health "
                 "stays {}",
                 gameObject()->name(), UIcontrol::Levelselected, Health);
    }
  }
  if (Parchutematobj && !Allparachutemats.empty()) {
    Parchutematobj->SetSharedMaterial(
        Allparachutemats[static_cast<size_t>(Random::Range(0, static_cast<int>(Allparachutemats.size())))]);
  }
}

// About half the time no return to Fly is scheduled, and the bot then stays leaning until the
// parachute state.
void AIplayerflycontroller::MakeDownlean() {
  _Playeranimatestate = State::Downlean;
  if (Random::Range(1, 100) > 50) {
    Invoke(&AIplayerflycontroller::MakeFly, static_cast<float>(Random::Range(4, 6)));
  }
}

void AIplayerflycontroller::MakeFly() {
  _Playeranimatestate = State::Fly;
  Invoke(&AIplayerflycontroller::MakeDownlean, static_cast<float>(Random::Range(3, 5)));
}

void AIplayerflycontroller::SetParachuteShown(bool shown) {
  if (Parachuteobj) Parachuteobj->transform().SetLocalScale(shown ? vec3::kOne : vec3::kZero);
}

// True holds the parts kinematic with their colliders off, so the animation drives them; false
// hands them to physics as a limp ragdoll.
void AIplayerflycontroller::Ragdollstatus(bool status) {
  for (const Ref<Rigidbody>& part : _Allbodyparts) {
    if (!part) continue;
    part->gameObject()->SetTag("AIhitbox");
    part->SetIsKinematic(status);
    for (Collider* c : part->GetComponents<Collider>()) c->SetEnabled(!status);
  }
}

// Runs once per state change, at the start of the physics step after the one that set the state.
void AIplayerflycontroller::EnterState() {
  Rigidbody* body = _Playerrigidbody.get();
  switch (_Playeranimatestate) {
    case State::Fly:
      if (_AIplayeranim) _AIplayeranim->SetTrigger("Fly");
      if (body) body->SetDrag(0.5f);
      break;
    case State::Downlean:
      if (_AIplayeranim) _AIplayeranim->SetTrigger("Downlean");
      if (body) body->SetDrag(0.0f);
      break;
    case State::Parachute: {
      // A pending MakeFly or MakeDownlean would otherwise throw the bot back into free fall.
      CancelInvoke();
      if (_AIplayeranim) _AIplayeranim->SetTrigger("Parachute");
      if (body) {
        body->SetVelocity(vec3::kZero);
        body->SetAngularVelocity(vec3::kZero);
        body->SetDrag(1.0f);
      }
      SetParachuteShown(true);
      const Vector3 euler = transform()->eulerAngles();
      // Keeps only the heading. Upright, with x and z rotation frozen below, the probes along the
      // body's own down axis point at the ground.
      transform()->SetEulerAngles({0.0f, euler.y, 0.0f});
      if (body) {
        body->SetConstraints(RigidbodyConstraints::kFreezeRotationX | RigidbodyConstraints::kFreezeRotationZ);
      }
      // The parts stay kinematic, but from here on their colliders can be hit.
      for (const Ref<Rigidbody>& part : _Allbodyparts) {
        if (!part) continue;
        for (Collider* c : part->GetComponents<Collider>()) c->SetEnabled(true);
      }
      break;
    }
    case State::Createplayer:
      CancelInvoke();
      if (body) body->SetDrag(0.0f);
      SetParachuteShown(false);
      break;
    case State::None:
      break;
  }
}

// Each call shares the one `hit` member, so read it before the next probe.
bool AIplayerflycontroller::Probe(const Vector3& origin, const Vector3& direction, float distance) {
  return Physics::Raycast(origin, direction, hit, distance, _Layermaskval,
                          QueryTriggerInteraction::kIgnore);
}

void AIplayerflycontroller::FixedUpdate() {
  if (IsDead) return;
  if (_Playeranimatestate != _Prevstate) {
    _Prevstate = _Playeranimatestate;
    EnterState();
  }
  Rigidbody* body = _Playerrigidbody.get();
  const Vector3 down = -transform()->up();
  const Vector3 origin = transform()->position();
  switch (_Playeranimatestate) {
    case State::Fly:
    case State::Downlean:
      pos = origin;
      if (pos.y < 100.0f) _Playeranimatestate = State::Parachute;
      if (Probe(origin, down, 100.0f)) _Playeranimatestate = State::Parachute;
      // Looks further than the parachute check: a roof 120 units below already pushes the bot
      // sideways while it is still in free fall.
      if (Probe(origin, down, 150.0f) && hit.gameObject() && hit.gameObject()->layer() == 31 && body) {
        body->AddForce(transform()->right(), ForceMode::kImpulse);
      }
      break;
    case State::Parachute:
      // A roof within 10 units matches no branch here: the bot settles on it and CheckResting
      // moves it off.
      if (!Probe(origin, down, 10.0f)) {
        if (!Probe(origin, down, 100.0f)) break;
        if (hit.gameObject() && hit.gameObject()->layer() == 31) {
          if (!body) break;
          const Vector3 right = transform()->right();
          // The left side is tested first, so with both sides blocked the push goes right.
          if (Leftpoint && Probe(Leftpoint->transform().position(), Leftpoint->transform().forward(), 15.0f)) {
            body->AddForce(right, ForceMode::kImpulse);
          } else if (Rightpoint) {
            const bool blocked =
                Probe(Rightpoint->transform().position(), Rightpoint->transform().forward(), 15.0f);
            body->AddForce(blocked ? -right : right, ForceMode::kImpulse);
          }
        } else if (body) {
          // Stops the body dead whenever its speed passes 10, which keeps the descent slow.
          if (Magnitude(body->velocity()) > 10.0f) {
            body->SetVelocity(vec3::kZero);
            body->SetAngularVelocity(vec3::kZero);
          }
          body->SetPosition(body->position());
        }
      } else if (!hit.gameObject() || hit.gameObject()->layer() != 31) {
        _Playeranimatestate = State::Createplayer;
      }
      break;
    case State::None:
    case State::Createplayer:
      break;
  }
  // After Createplayer is set, the landing is left to OnCollisionEnter.
  if (body && _Playeranimatestate != State::Createplayer && _Playeranimatestate != State::None) {
    CheckResting(*body);
  }
  currentpos = transform()->position();
  const Vector3 clamped(mathf::Clamp(currentpos.x, kMinX, kMaxX), currentpos.y,
                        mathf::Clamp(currentpos.z, kMinZ, kMaxZ));
  if (clamped != currentpos) {
    currentpos = clamped;
    if (body) {
      body->SetPosition(clamped);
    } else {
      transform()->SetPosition(clamped);
    }
  }
}

// Handles a body that stopped without a landing. A `slideTime_` above 0 doubles as the sliding
// flag, which is why a slide starts at `dt` and not at 0.
void AIplayerflycontroller::CheckResting(Rigidbody& body) {
  const float dt = Time::deltaTime();
  if (slideTime_ > 0.0f) {
    // Being pushed off a roof: keep going until nothing of layer 31 lies just below.
    const bool onRoof = Probe(transform()->position(), -transform()->up(), 3.0f) && hit.gameObject() &&
                        hit.gameObject()->layer() == 31;
    if (!onRoof) {
      slideTime_ = 0.0f;
      restTime_ = 0.0f;
      return;
    }
    slideTime_ += dt;
    if (slideTime_ > kSlideTime) {
      log::Warning("AIplayerflycontroller '{}': could not be pushed off the roof at {}; it lands there",
                   gameObject()->name(), ToString(transform()->position()));
      slideTime_ = 0.0f;
      Touchdown();
      return;
    }
    const Vector3 v = body.velocity();
    // Upward speed is dropped and falling speed kept: 2 becomes 0, -3 stays -3.
    body.SetVelocity(slideDirection_ * kSlideSpeed + Vector3(0.0f, std::min(v.y, 0.0f), 0.0f));
    return;
  }
  // Any faster step restarts the count, so the rest must be unbroken.
  if (Magnitude(body.velocity()) >= kRestSpeed) {
    restTime_ = 0.0f;
    return;
  }
  restTime_ += dt;
  if (restTime_ < kRestTime) return;
  restTime_ = 0.0f;
  const Vector3 here = transform()->position();
  GameObject* below = Probe(here, -transform()->up(), 3.0f) ? hit.gameObject() : nullptr;
  Collider* perch = below ? hit.collider.get() : nullptr;
  if (below && below->layer() == 31 && perch) {
    // Off the nearest edge of the roof's bounds.
    Vector3 min, max;
    perch->GetBounds(min, max);
    // Distances to the four sides, in the order of `ways`: gaps of 2, 8, 5 and 5 pick the first, a
    // slide towards -x. A tie keeps the earlier side.
    const float gaps[4] = {here.x - min.x, max.x - here.x, here.z - min.z, max.z - here.z};
    const Vector3 ways[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    int best = 0;
    for (int i = 1; i < 4; ++i) {
      if (gaps[i] < gaps[best]) best = i;
    }
    slideDirection_ = ways[best];
    slideTime_ = dt;
    return;
  }
  Touchdown();
}

void AIplayerflycontroller::OnCollisionEnter(const Collision& collision) {
  if (IsDead) return;
  GameObject* other = collision.gameObject();
  if (!other || other->layer() == 31 || other->layer() == 27) return;
  Touchdown();
}

void AIplayerflycontroller::Touchdown() {
  _Playeranimatestate = State::Createplayer;
  // Several contacts, or a contact and CheckResting, may report the same landing; only the first
  // one spawns.
  if (Created == 1) return;
  if (auto* maker = GetComponent<CreateAIplayer>()) maker->Createplayernow();
  Created = 1;
  gameObject()->SetActive(false);
  if (UIcontrol::Obj) {
    // Walks a copy, so the loop stays valid even if the agent list changes during the calls.
    for (const auto& agent : std::vector<UIcontrol::Agent>(UIcontrol::Obj->AllAIagents)) {
      if (auto* bot = dynamic_cast<AIproperties*>(agent.owner.get())) bot->SetSearchbehaviournow();
    }
  }
}

// Exactly 0 health is death. `IsDead` makes the kill count once and also stops FixedUpdate and
// OnCollisionEnter, so a bot shot down never lands as a new one.
void AIplayerflycontroller::CheckHealth(int Damagevalue) {
  if (IsDead) return;
  Health -= Damagevalue;
  if (Health > 0) return;
  IsDead = true;
  if (Parachuteobj) Parachuteobj->SetActive(false);
  Ragdollstatus(false);
  if (Rigidbody* body = _Playerrigidbody.get()) {
    body->SetConstraints(RigidbodyConstraints::kNone);
    body->SetDrag(0.0f);
  }
  // A running animator would keep overwriting the pose of the falling parts.
  if (_AIplayeranim) _AIplayeranim->SetEnabled(false);
  if (auto* own = GetComponent<Collider>()) Destroy(own);
  if (auto* own = GetComponent<Rigidbody>()) Destroy(own);
  // The kill, its texts and the same end-of-level checks as a death on the ground.
  if (UIcontrol::Obj) UIcontrol::Obj->Countairkill();
}

void AIplayerflycontroller::Resetcharacter() {
  IsDead = false;
  SetParachuteShown(false);
  Ragdollstatus(true);
}

// `Assignvaluesnow` is a one-shot request, cleared before the references are collected.
void AIplayerflycontroller::UpdateMe() {
  if (!Assignvaluesnow) return;
  Assignvaluesnow = false;
  AssignAllComponents();
}

void AIplayerflycontroller::AssignAllComponents() {
  Transform& root = *transform();
  _AIplayeranim = GetComponentInChildren<Animator>(true);
  _Playerrigidbody = GetComponent<Rigidbody>();
  Transform* left = FindDeep(root, "Leftpoint");
  Transform* right = FindDeep(root, "Rightpoint");
  Leftpoint = left ? left->gameObject() : nullptr;
  Rightpoint = right ? right->gameObject() : nullptr;
  _Allbodyparts.clear();
  for (Rigidbody* part : GetComponentsInChildren<Rigidbody>(true)) {
    // The root body carries the flight and must stay out of the list, or Ragdollstatus(true) would
    // make it kinematic and stop the fall.
    if (part->gameObject() != gameObject()) _Allbodyparts.emplace_back(part);
  }
  Transform* chute = root.Find("Pelvis/parachute");
  Parachuteobj = chute ? chute->gameObject() : nullptr;
}

}  // namespace bots
