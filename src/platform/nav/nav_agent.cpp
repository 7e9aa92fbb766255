// NavMeshAgent: its movement settings, its destination and what it reports of its path; the
// crowd that moves it lives in the world.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_world_impl.h"

namespace platform {

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<AgentState>()) {}

// The call resolves to this class's OnDisable even while the object is being destroyed. Running it
// again after OnDisable or OnDestroy does nothing, because state_->world is null after the first
// time.
NavMeshAgent::~NavMeshAgent() { OnDisable(); }

void NavMeshAgent::OnEnable() {
  NavWorld* w = NavWorld::Get();
  // An agent that already has a world is in its list; adding it twice would make Publish seat it
  // twice.
  if (!w || state_->world) return;
  state_->world = &w->impl();
  state_->world->agents.push_back(this);
  // An agent enabled before any bake still stays in the list, and Publish calls Seat for every
  // listed agent once it has a crowd.
  state_->world->Seat(*this);
}

void NavMeshAgent::OnDisable() {
  NavWorld::Impl* w = state_->world;
  if (!w) return;
  w->Unseat(*this);
  w->agents.erase(std::remove(w->agents.begin(), w->agents.end(), this), w->agents.end());
  state_->world = nullptr;
}

void NavMeshAgent::OnDestroy() { OnDisable(); }

namespace {
// isfinite is tested first because NaN would pass both comparisons that follow. A rejected value
// is logged and the setter keeps the old one.
bool CheckPositive(const char* what, float v, const NavMeshAgent& a, bool allowZero) {
  if (!std::isfinite(v) || v < 0 || (!allowZero && v == 0)) {
    log::Error("nav: agent '{}': {} {} must be {}", a.gameObject()->name(), what, v,
               allowZero ? "zero or more" : "positive");
    return false;
  }
  return true;
}
}  // namespace

void NavMeshAgent::SetSpeed(float v) {
  if (CheckPositive("speed", v, *this, true)) speed_ = v;
}
void NavMeshAgent::SetAcceleration(float a) {
  if (CheckPositive("acceleration", a, *this, true)) acceleration_ = a;
}
void NavMeshAgent::SetAngularSpeed(float d) {
  if (CheckPositive("angular speed", d, *this, true)) angularSpeed_ = d;
}
void NavMeshAgent::SetStoppingDistance(float d) {
  if (CheckPositive("stopping distance", d, *this, true)) stoppingDistance_ = d;
}
void NavMeshAgent::SetRadius(float r) {
  if (CheckPositive("radius", r, *this, false)) radius_ = r;
}
void NavMeshAgent::SetHeight(float h) {
  if (CheckPositive("height", h, *this, false)) height_ = h;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  AgentState& s = *state_;
  if (!IsFinite(target)) {
    log::Error("nav: agent '{}': destination {} is not finite", gameObject()->name(), ToString(target));
    return false;
  }
  // Recorded before the mesh is consulted, so an agent with no crowd or no seat remembers the
  // request even though the call returns false.
  s.destination = target;
  s.hasDestination = true;
  s.arrived = false;
  NavWorld::Impl* w = s.world;
  if (!w || !w->crowd || s.index < 0) return false;
  dtPolyRef ref;
  float pt[3];
  if (!w->Nearest(target, Vector3(5, 10, 5), &ref, pt)) {
    // Once per agent: a bot that keeps asking for the same unreachable place would bury the
    // log otherwise.
    if (!s.warnedOffMeshDestination) {
      log::Warning("nav: agent '{}': destination {} is not on the nav mesh; the agent stops",
                   gameObject()->name(), ToString(target));
      s.warnedOffMeshDestination = true;
    }
    w->crowd->resetMoveTarget(s.index);
    s.hasDestination = false;
    return false;
  }
  s.targetRef = ref;
  std::copy(pt, pt + 3, s.targetPos);
  // A stopped agent only stores the target; SetIsStopped(false) sends the request later from
  // targetRef and targetPos.
  if (!isStopped_) w->crowd->requestMoveTarget(s.index, ref, pt);
  return true;
}

Vector3 NavMeshAgent::destination() const {
  const AgentState& s = *state_;
  // Prefers the snapped mesh point, then the raw request, then the agent's own place, so the
  // caller gets a usable position in every case.
  if (s.targetRef) return {s.targetPos[0], s.targetPos[1], s.targetPos[2]};
  return s.hasDestination ? s.destination : transform()->position();
}

void NavMeshAgent::ResetPath() {
  AgentState& s = *state_;
  s.hasDestination = false;
  s.arrived = false;
  // Zero means no mesh target: destination() then stops using targetPos, and Resume has nothing to
  // request.
  s.targetRef = 0;
  if (s.world && s.world->crowd && s.index >= 0) s.world->crowd->resetMoveTarget(s.index);
}

bool NavMeshAgent::pathPending() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  if (!ag) return false;
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::hasPath() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  return ag && state_->hasDestination && !state_->arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
}

float NavMeshAgent::remainingDistance() const {
  const AgentState& s = *state_;
  const dtCrowdAgent* ag = s.world ? s.world->Agent(*this) : nullptr;
  if (!ag || !s.hasDestination) return 0.0f;
  if (pathPending()) return std::numeric_limits<float>::infinity();
  const Vector3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
  const Vector3 target(s.targetPos[0], s.targetPos[1], s.targetPos[2]);
  // Without corners there is no path to add up, so the straight line to the target stands in.
  if (s.arrived || ag->ncorners == 0) return Distance(pos, target);
  float sum = 0.0f;
  Vector3 prev = pos;
  // Adds the legs from the agent through each corner. From (0,0,0) with corners (3,0,0) and
  // (3,0,4) the sum is 3 + 4 = 7.
  for (int i = 0; i < ag->ncorners; ++i) {
    const Vector3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
    sum += Distance(prev, c);
    prev = c;
  }
  // The crowd holds only the next few corners. When the last one is not the path's end, the rest
  // is counted as a straight line, so the result can be shorter than the real walk. With the last
  // corner at (3,0,4) and the target at (3,0,10), 6 is added.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) sum += Distance(prev, target);
  return sum;
}

Vector3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  return ag ? Vector3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vector3(0.0f);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  return ag ? Vector3(ag->dvel[0], ag->dvel[1], ag->dvel[2]) : Vector3(0.0f);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
  // An unchanged value returns early, so repeated Resume calls do not restart the path request.
  if (stopped == isStopped_) return;
  isStopped_ = stopped;
  AgentState& s = *state_;
  NavWorld::Impl* w = s.world;
  if (!w || !w->crowd || s.index < 0) return;
  if (stopped) {
    w->crowd->resetMoveTarget(s.index);
  } else if (s.hasDestination && !s.arrived && s.targetRef) {
    w->crowd->requestMoveTarget(s.index, s.targetRef, s.targetPos);
  }
}

bool NavMeshAgent::Warp(const Vector3& position) {
  AgentState& s = *state_;
  NavWorld::Impl* w = s.world;
  if (!IsFinite(position) || !w || !w->crowd) return false;
  dtPolyRef ref;
  float pt[3];
  // The search box grows with the agent but is at least 2 sideways: radius 0.5 and height 2 give
  // (2, 4, 2), radius 1 gives (4, 4, 4).
  if (!w->Nearest(position, Vector3(std::max(2.0f, radius_ * 4), height_ * 2, std::max(2.0f, radius_ * 4)), &ref, pt)) {
    log::Warning("nav: agent '{}': Warp to {} is not near the nav mesh", gameObject()->name(), ToString(position));
    s.lastWritten = transform()->position();  // do not retry every frame
    return false;
  }
  // The agent leaves the crowd before its transform moves and is seated again afterwards, so Seat
  // runs with the new position, baseOffset included, already in place.
  w->Unseat(*this);
  transform()->SetPosition(Vector3(pt[0], pt[1] + baseOffset_, pt[2]));
  w->Seat(*this);
  // A negative index means the agent has no place in the crowd, so this reports whether Seat
  // succeeded.
  return s.index >= 0;
}

bool NavMeshAgent::isOnNavMesh() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

}  // namespace platform
