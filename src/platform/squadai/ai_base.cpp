/*
 * Drives a computer-controlled fighter in two rhythms: a slower Think picks what to do and where
 * to go, while Update fires, steers the animation and drops a disabled enemy every frame. Think
 * tries its choices in a fixed order: fight an enemy, follow an override set by a hit, search
 * where an enemy was last seen, then idle. All movement ends in MoveTo, which maps a wish to a
 * point on the navigation mesh. The aiming component turns the body, adds a miss that shrinks with
 * time, and tells the base when it may fire; the cover finder supplies the point to run to after a
 * hit.
 */
#include "platform/squadai/ai_base.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/ai_target.h"

namespace platform {

namespace {
Vector3 Flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }
}  // namespace

// ---------------------------------------------------------------- base AI

void AIBase::Awake() {
  // Components may be absent, so later code tests each pointer before using it. The position at
  // this moment becomes the centre for wandering.
  agent_ = GetComponent<NavMeshAgent>();
  target_ = GetComponent<AITarget>();
  gun_ = GetComponentInChildren<AIGun>(true);
  health_ = GetComponent<AIHealth>();
  rotate_ = GetComponent<AIRotateToAim>();
  animation_ = GetComponent<AIAnimation>();
  sound_ = GetComponent<AISound>();
  cover_ = GetComponent<AICoverFinder>();
  home_ = transform()->position();
  speed_ = idleSpeed;
  // Spread the decisions of many bots over the interval.
  nextThink_ = Time::time() + Random::Range(0.0f, thinkInterval);
}

// Forgetting the idle point makes RunIdle choose afresh at the next Update. The patrol index is
// kept, so a patrol resumes at the same stop.
void AIBase::ReloadDefaultBehaviours() {
  idlePoint_.reset();
  nextThink_ = Time::time();
}

void AIBase::CancelOverrideBehaviour() { override_ = OverrideBehaviour::kNone; }

void AIBase::StartEngaging() {
  // Stays set until an enemy being fought is found disabled in Update. While it is set, Think
  // falls back to the nearest enemy whenever none is visible.
  forcedEngage_ = true;
  nextThink_ = Time::time();
}

float AIBase::navigationSpeed() const { return agent_ ? agent_->speed() : 0.0f; }

void AIBase::SetNavigationSpeed(float speed) {
  // Zero or less also locks the speed, so MoveTo cannot set the bot going again. A positive value
  // unlocks it but lasts only until the next MoveTo, which applies its own speed.
  speedLocked_ = !(speed > 0.0f);
  if (agent_) agent_->SetSpeed(std::max(0.0f, speed));
}

// `direction` is the way the hit travelled. For a hit moving along +z, the attacker is assumed 20
// units away towards -z. Height is ignored, so a shot from above still gives a level direction.
void AIBase::OnDamaged(const Vector3& direction) {
  if (!isActiveAndEnabled()) return;
  if (rotate_) rotate_->Flinch();
  const Vector3 here = transform()->position();
  // The attacker lies back along the hit's direction.
  const Vector3 back = Normalized(Flat(-direction));
  const Vector3 threat = here + back * 20.0f;
  if (!cover_) cover_ = GetComponent<AICoverFinder>();  // a cover finder may come later
  if (cover_ && cover_->isActiveAndEnabled()) {
    // Cover takes precedence even during a fight, and Engage honours it until the override runs
    // out. The threat point is raised by 1.2, the same height FindCover uses for the hiding spot.
    if (auto point = cover_->FindCover(threat + Vector3(0, 1.2f, 0))) {
      override_ = OverrideBehaviour::kTakeCover;
      overridePoint_ = *point;
      overrideUntil_ = Time::time() + overrideTime;
      return;
    }
  }
  if (enemy_) return;  // already fighting: keep at it
  override_ = OverrideBehaviour::kInvestigate;
  // With no cover and no enemy, the bot goes only 8 units towards the assumed attacker, and thinks
  // at once so that it reacts without waiting out the interval.
  overridePoint_ = here + back * 8.0f;
  overrideUntil_ = Time::time() + overrideTime;
  nextThink_ = Time::time();
}

void AIBase::Update() {
  const float now = Time::time();
  if (now >= nextThink_) {
    nextThink_ = now + thinkInterval;
    Think();
  }
  AITarget* enemy = enemy_.get();
  // The enemy can be disabled between two thinks, so this is checked each frame, before the firing
  // code uses the pointer.
  if (enemy && !enemy->isActiveAndEnabled()) {
    enemy_.Reset();
    enemy = nullptr;
    forcedEngage_ = false;
    if (rotate_) rotate_->SetAimTarget(nullptr);
  }
  if (enemy && gun_) {
    const bool inRange = Distance(transform()->position(), enemy->transform()->position()) <= gun_->range;
    const bool aiming = rotate_ && rotate_->isActiveAndEnabled();
    // The order of the tests matters: TryFire has an effect, so it comes after range and aim, and
    // recoil is added only when a shot went off. Without an active aiming component, range alone
    // decides.
    if (inRange && (!aiming || rotate_->ReadyToFire()) && gun_->TryFire(enemy) && aiming) {
      rotate_->OnShot();
    }
  }
  // During a fight the aiming component turns the body, so the agent must not also turn it along
  // its path.
  if (agent_) agent_->SetUpdateRotation(enemy == nullptr);
  if (animation_ && animation_->isActiveAndEnabled()) {
    animation_->SetMovement(agent_ ? Magnitude(agent_->velocity()) : 0.0f, Time::deltaTime());
    animation_->SetAiming(enemy != nullptr);
  }
}

void AIBase::OnDisable() {
  enemy_.Reset();
  if (rotate_) rotate_->SetAimTarget(nullptr);
}

void AIBase::Think() {
  const float now = Time::time();
  if (NavMeshAgent* agent = agent_.get(); agent && agent->isActiveAndEnabled() && !agent->isOnNavMesh()) {
    // Came down beside the walkable ground (a wall, a ledge): step onto the nearest point of it.
    NavMeshHit hit;
    if (NavMesh::SamplePosition(transform()->position(), hit, kOffMeshReach)) agent->Warp(hit.position);
  }
  // The forced choice below ignores visibility and compares straight-line distances, so the bot
  // may head for an enemy behind a wall.
  AITarget* seen = target_ ? target_->FindVisibleEnemy(enemy_.get()) : nullptr;
  if (!seen && forcedEngage_ && target_ && target_->isActiveAndEnabled()) {
    float best = 1e30f;
    for (AITarget* other : AITarget::All()) {
      if (!target_->IsEnemy(*other)) continue;
      const float d = Distance(transform()->position(), other->transform()->position());
      if (d < best) {
        best = d;
        seen = other;
      }
    }
  }
  if (seen) {
    // The position is recorded at every think with an enemy, so once sight is lost the search
    // centres on a place at most about one think old.
    enemy_ = seen;
    lastSeen_ = seen->transform()->position();
    lastSeenTime_ = now;
    Engage(*seen);
    return;
  }
  enemy_.Reset();
  if (rotate_) rotate_->SetAimTarget(nullptr);
  if (override_ != OverrideBehaviour::kNone) {
    if (now > overrideUntil_) {
      CancelOverrideBehaviour();
    } else {
      RunOverride();
      return;
    }
  }
  // With searchTime 10 and an enemy last seen at 42 s, the search goes on until just before 52 s.
  // A new point is picked only on arrival, not at every think.
  if (lastSeen_ && now - lastSeenTime_ < searchTime) {
    // Lost sight of an enemy: look around where it was last seen.
    if (!idlePoint_ || (agent_ && !agent_->pathPending() &&
                        agent_->remainingDistance() <= newWanderPointDistance)) {
      idlePoint_ = RandomPointNear(*lastSeen_, searchRadius);
    }
    if (idlePoint_) MoveTo(*idlePoint_, runSpeed);
    return;
  }
  lastSeen_.reset();
  RunIdle();
}

void AIBase::Engage(AITarget& enemy) {
  // Set before the cover check, so the bot keeps aiming, and Update can keep firing, while it runs
  // for cover.
  if (rotate_) rotate_->SetAimTarget(&enemy);
  const Vector3 there = enemy.transform()->position();
  const float range = gun_ ? gun_->range : 20.0f;
  if (override_ == OverrideBehaviour::kTakeCover && Time::time() < overrideUntil_) {
    MoveTo(overridePoint_, runSpeed);
    return;
  }
  // Stopping at nine tenths of the range leaves a margin against the range test in Update. With a
  // range of 30 the bot closes in to 27, so an enemy stepping back a little is still within reach.
  if (Distance(transform()->position(), there) > range * 0.9f) {
    MoveTo(there, runSpeed);
  } else if (agent_ && agent_->isActiveAndEnabled()) {
    agent_->ResetPath();
  }
}

void AIBase::RunOverride() { MoveTo(overridePoint_, runSpeed); }

void AIBase::RunIdle() {
  const float walk = Runnow ? runSpeed : idleSpeed;
  // A path still being computed has no usable remaining distance yet, so it must not count as
  // arrival. Without an agent this is true at once.
  auto arrived = [this] {
    return !agent_ || (!agent_->pathPending() && agent_->remainingDistance() <= newWanderPointDistance);
  };
  switch (idle_) {
    case IdleBehaviour::kMoveToKeyObject:
      if (GameObject* key = keyObject_.get()) {
        const Transform& k = key->transform();
        // The offset turns with the key object, so the bot keeps its place relative to the way
        // that object faces.
        MoveTo(k.position() + k.rotation() * Vector3(OffsetXvalue, 0.0f, OffsetZvalue), walk);
        return;
      }
      [[fallthrough]];  // no key object: wander
    case IdleBehaviour::kWander:
      // Points are drawn around home, not around the current position, so the bot does not drift
      // away over time.
      if (!idlePoint_ || arrived()) idlePoint_ = RandomPointNear(home_, wanderRadius);
      break;
    case IdleBehaviour::kPatrol: {
      // Destroyed patrol objects are removed first. The list may shrink by this, which is why the
      // index is wrapped again below: index 4 with 3 points left becomes 1.
      std::erase_if(patrolPoints, [](const Ref<GameObject>& p) { return !p; });
      if (patrolPoints.empty()) return;
      // Without an idle point the patrol has just begun or been reset, so the current stop is
      // visited before the index moves on.
      if (idlePoint_ && arrived()) patrolIndex_ = (patrolIndex_ + 1) % static_cast<int>(patrolPoints.size());
      patrolIndex_ %= static_cast<int>(patrolPoints.size());
      // Read again at every think, so a patrol object that moves is followed.
      idlePoint_ = patrolPoints[static_cast<size_t>(patrolIndex_)]->transform().position();
      break;
    }
    case IdleBehaviour::kSearch: {
      const Vector3 centre = keyObject_ ? keyObject_->transform().position() : home_;
      if (!idlePoint_ || arrived()) idlePoint_ = RandomPointNear(centre, searchRadius);
      break;
    }
  }
  if (idlePoint_) MoveTo(*idlePoint_, walk);
}

// Tries three searches from strict to loose: within 2 units of the point, below it, then within
// kOffMeshReach of it. The close search comes first so that ordinary targets need no raycast.
std::optional<Vector3> AIBase::GroundPointBelow(const Vector3& point) {
  NavMeshHit hit;
  if (NavMesh::SamplePosition(point, hit, 2.0f)) return hit.position;
  // A target in the air (under a parachute) or off the walkable ground (in water, on a roof):
  // the walkable surface straight below it, then the nearest point of the mesh to that.
  for (const RaycastHit& h : Physics::RaycastAll(point, -vec3::kUp, kGroundProbe, LayerMask::All(),
                                                 QueryTriggerInteraction::kIgnore)) {
    Collider* c = h.collider.get();
    if (!c || !c->walkable()) continue;
    if (NavMesh::SamplePosition(h.point, hit, kOffMeshReach)) return hit.position;
    // Only the first walkable hit in the list is tried. If no mesh lies near it, the wide search
    // around the original point follows.
    break;
  }
  if (NavMesh::SamplePosition(point, hit, kOffMeshReach)) return hit.position;
  return std::nullopt;
}

void AIBase::MoveTo(const Vector3& target, float speed) {
  NavMeshAgent* agent = agent_.get();
  // A disabled agent, or one off the mesh, cannot take a destination. Think tries to put the
  // latter back on the mesh before any movement is chosen.
  if (!agent || !agent->isActiveAndEnabled() || !agent->isOnNavMesh()) return;
  const std::optional<Vector3> ground = GroundPointBelow(target);
  if (!ground) return;  // nothing walkable near it: keep the current path
  const Vector3& point = *ground;
  speed_ = speed;
  if (!speedLocked_) agent->SetSpeed(speed);
  // A new path is requested only when the goal has moved more than 1 unit from the one in use. An
  // enemy that shifts by 0.6 keeps the old path; small shifts still add up, because the comparison
  // is with the set destination.
  if (!agent->hasPath() || Distance(agent->destination(), point) > 1.0f) agent->SetDestination(point);
  agent->SetIsStopped(false);
}

std::optional<Vector3> AIBase::RandomPointNear(const Vector3& centre, float radius) const {
  // A draw can land where there is no mesh, so up to four are made. The snap reaches 4 units, so
  // the result may lie slightly outside the radius. On nullopt the callers keep no point and draw
  // again at the next think.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const Vector2 r = Random::insideUnitCircle() * radius;
    NavMeshHit hit;
    if (NavMesh::SamplePosition(centre + Vector3(r.x, 0.0f, r.y), hit, 4.0f)) return hit.position;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- rotate to aim

void AIRotateToAim::SetAimTarget(AITarget* target) {
  // Engage calls this at every think, so returning early for the same target is what keeps the
  // reaction delay and the settling from starting over.
  if (target == target_.get()) return;
  target_ = target;
  if (!target) {
    if (aimPivot) aimPivot->transform().SetLocalRotation(quat::kIdentity);
    return;
  }
  acquiredAt_ = settleFrom_ = Time::time();
  const float jitter = std::clamp(reactionJitter, 0.0f, 1.0f);
  // With reactionTime 0.5 and jitter 0.2 the delay falls between 0.4 and 0.6 s. Limiting the
  // jitter to 1 keeps it from going negative.
  reaction_ = std::max(0.0f, reactionTime) * Random::Range(1.0f - jitter, 1.0f + jitter);
  recoil_ = 0.0f;
  targetSpeed_ = 0.0f;
  // Prevents the next Update from measuring a speed between the old target's position and the new
  // one's.
  tracked_ = false;
  nextError_ = 0.0f;
}

bool AIRotateToAim::IsAimed() const {
  AITarget* target = target_.get();
  if (!target) return false;
  const Vector3 to = Flat(target->transform()->position() - transform()->position());
  // A target straight above or below has no level direction to compare, so it counts as aimed.
  if (SqrMagnitude(to) < 1e-4f) return true;
  return Angle(Flat(transform()->forward()), to) <= aimedAngle;
}

bool AIRotateToAim::ReadyToFire() const {
  return IsAimed() && Time::time() - acquiredAt_ >= reaction_;
}

float AIRotateToAim::ErrorRadius() const {
  AITarget* target = target_.get();
  if (!target) return 0.0f;
  const Vector3 from = aimPivot ? aimPivot->transform().position() : transform()->position();
  const float distance = Distance(from, target->AimPoint());
  const float base = std::max(0.0f, aimError + aimErrorPerMetre * distance + aimErrorPerSpeed * targetSpeed_);
  const float settled = std::clamp(aimSettled, 0.0f, 1.0f);
  const float aimed = std::max(0.0f, Time::time() - settleFrom_);
  const float settle = settled + (1.0f - settled) * std::exp(-aimed / std::max(aimSettleTime, 1e-3f));
  return base * settle * (1.0f + recoil_);
}

void AIRotateToAim::DrawError() {
  AITarget* target = target_.get();
  if (!target) return;
  // A miss across the line of sight: sideways and up or down, never along it.
  const Vector3 from = aimPivot ? aimPivot->transform().position() : transform()->position();
  Vector3 line = target->AimPoint() - from;
  if (SqrMagnitude(line) < 1e-6f) line = transform()->forward();
  line = Normalized(line);
  Vector3 side = Cross(vec3::kUp, line);
  // When the line of sight is vertical, its cross product with up vanishes, so a fixed sideways
  // axis stands in.
  if (SqrMagnitude(side) < 1e-6f) side = vec3::kRight;
  side = Normalized(side);
  const Vector3 up = Cross(line, side);
  const Vector2 r = Random::insideUnitCircle() * ErrorRadius();
  error_ = side * r.x + up * r.y;
}

void AIRotateToAim::Flinch() {
  // Restarts the settling but not the reaction delay, so a hit bot aims worse yet may keep firing.
  // Clearing nextError_ brings a new miss at the next Update.
  settleFrom_ = Time::time();
  recoil_ += std::max(0.0f, flinch);
  nextError_ = 0.0f;
}

void AIRotateToAim::OnShot() {
  // Recoil is added before the draw so that the new miss already includes this shot's kick.
  recoil_ += std::max(0.0f, recoilPerShot);
  DrawError();
  nextError_ = Time::time() + aimErrorInterval;
}

void AIRotateToAim::Update() {
  AITarget* target = target_.get();
  if (!target || !target->isActiveAndEnabled()) return;
  const float now = Time::time();
  const float dt = Time::deltaTime();
  const Vector3 seen = target->transform()->position();
  if (tracked_ && dt > 0.0f) {
    // The target's speed, smoothed over about a quarter second.
    const float speed = Distance(seen, lastTargetPosition_) / dt;
    // A frame of 0.05 s closes a fifth of the gap: from 0 towards 5 the value becomes 1. The cap
    // at 1 stops frames longer than 0.25 s from overshooting.
    targetSpeed_ += (speed - targetSpeed_) * std::min(1.0f, dt / 0.25f);
  }
  lastTargetPosition_ = seen;
  tracked_ = true;
  // Exponential fading depends on elapsed time, not on the number of frames, so recoil dies away
  // alike at different frame rates.
  if (recoil_ > 0.0f && dt > 0.0f) recoil_ *= std::exp(-dt / std::max(recoilFade, 1e-3f));
  if (now >= nextError_) {
    nextError_ = now + aimErrorInterval;
    DrawError();
  }
  // The body turns only about the vertical axis, at a limited rate; the pivot below takes the
  // height difference and the miss.
  const Vector3 to = Flat(seen - transform()->position());
  if (SqrMagnitude(to) > 1e-4f) {
    transform()->SetRotation(quat::RotateTowards(transform()->rotation(), quat::LookRotation(to),
                                                 turnSpeed * dt));
  }
  if (aimPivot) aimPivot->transform().LookAt(target->AimPoint() + error_);
}

void AIRotateToAim::OnDisable() {
  if (aimPivot) aimPivot->transform().SetLocalRotation(quat::kIdentity);
}

// ---------------------------------------------------------------- animation and sound

void AIAnimation::SetMovement(float metresPerSecond, float dt) {
  // Static, so the name is hashed once, at the first call, and not every frame.
  static const int kSpeed = Animator::StringToHash("Speed");
  if (animator && enabled()) animator->SetFloat(kSpeed, metresPerSecond, 0.1f, dt);
}

void AIAnimation::SetAiming(bool aiming) {
  static const int kAim = Animator::StringToHash("Aim");
  if (animator && enabled()) animator->SetBool(kAim, aiming);
}

void AIAnimation::OnShot() {
  if (animator && enabled()) animator->SetTrigger("Shoot");
}

void AISound::PlayFire() {
  if (source && enabled() && fireClip) source->PlayOneShot(fireClip, 1.0f);
}
void AISound::PlayHurt() {
  if (source && enabled() && hurtClip) source->PlayOneShot(hurtClip, 1.0f);
}
void AISound::PlayDeath() {
  // Unlike the other two sounds, this one does not test enabled(), so it still plays once the
  // component has been switched off.
  if (source && deathClip) source->PlayOneShot(deathClip, 1.0f);
}

// ---------------------------------------------------------------- cover

std::optional<Vector3> AICoverFinder::FindCover(const Vector3& threat) const {
  const Vector3 here = transform()->position();
  std::optional<Vector3> best;
  float bestDistance = 1e30f;
  for (Collider* c : Physics::OverlapSphere(here, searchRadius, LayerMask::All(),
                                            QueryTriggerInteraction::kIgnore)) {
    // Bodies that can move, ground to walk on, characters and mesh colliders do not count as
    // obstacles to hide behind.
    if (c->attachedRigidbody() || c->walkable() || c->type() == Collider::Type::kCharacter ||
        c->type() == Collider::Type::kMesh) {
      continue;
    }
    Vector3 min, max;
    c->GetBounds(min, max);
    const Vector3 centre = (min + max) * 0.5f;
    const Vector3 away = Normalized(Flat(centre - threat));
    // An obstacle level with the threat in x and z has no far side, so no direction can be formed.
    if (SqrMagnitude(away) < 1e-6f) continue;
    // Half the wider side plus 1.5 clears the obstacle: a box 4 by 2 gives 3.5 from its centre.
    const float reach = std::max(max.x - min.x, max.z - min.z) * 0.5f + 1.5f;
    NavMeshHit hit;
    if (!NavMesh::SamplePosition(centre + away * reach, hit, 3.0f)) continue;
    // Cover only if the obstacle stands between the threat and the point.
    const Vector3 eye = hit.position + Vector3(0, 1.2f, 0);
    bool blocked = false;
    for (const RaycastHit& h : Physics::RaycastAll(threat, eye - threat, Distance(threat, eye),
                                                   LayerMask::All(), QueryTriggerInteraction::kIgnore)) {
      // Only a hit on this very collider counts, so a point screened by some other object is
      // rejected.
      blocked = blocked || h.collider.get() == c;
    }
    if (!blocked) continue;
    const float d = Distance(here, hit.position);
    if (d < bestDistance) {
      bestDistance = d;
      best = hit.position;
    }
  }
  return best;
}

}  // namespace platform
