// The nav world of a scene: position and path queries on the baked mesh, the crowd's step that
// moves every agent, and the NavMesh calls that reach the current scene's world.
#include "platform/nav/nav.h"

#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_world_impl.h"

namespace platform {

namespace {

// Without this floor an agent with stoppingDistance 0 would have to land exactly on its target to
// count as arrived.
constexpr float kArrivalEpsilon = 0.05f;  // metres: "at the destination" with stoppingDistance 0

// The upright rotation whose forward is the unit ground direction (x, z): the quaternion
// halfway between forward (+z) and that direction, turning about the up axis.
Quaternion FacingAlong(float x, float z) {
  // The arguments of Quaternion are w, x, y, z. Direction (1, 0) gives w = 1 and n = 0.707, so
  // (0.707, 0, 0.707, 0), a quarter turn about up. Near (0, -1) both w and x go to zero and the
  // scale below would divide by zero, hence the separate case.
  const float w = 1.0f + z;
  if (w < 1e-6f) return Quaternion(0, 0, 1, 0);  // straight back: half a turn
  const float n = 1.0f / std::sqrt(w * w + x * x);
  return Quaternion(w * n, 0, x * n, 0);
}

}  // namespace

namespace detail {
dtNavMesh* DetourMeshOf(NavWorld& world) { return world.impl().mesh; }
}  // namespace detail

NavWorld::NavWorld() : impl_(std::make_unique<Impl>()) {}
NavWorld::~NavWorld() = default;

// Adds the world to the running engine on first use. Gives null, after logging an error, when no
// engine runs, so callers must check.
NavWorld* NavWorld::Get() {
  if (!Engine::HasCurrent()) {
    log::Error("nav: no engine is running; navigation is unavailable");
    return nullptr;
  }
  Engine& engine = Engine::Current();
  if (auto* w = engine.GetSystem<NavWorld>()) return w;
  return &engine.AddSystem<NavWorld>();
}

bool NavWorld::Bake(const NavMeshBuildSettings& settings) { return impl_->Bake(settings); }
void NavWorld::Clear() { impl_->FreeMesh(); }
bool NavWorld::hasNavMesh() const { return impl_->mesh != nullptr; }
int NavWorld::polygonCount() const { return impl_->polygons; }
// The mesh describes the geometry of the scene going away. Agents that remain registered wait
// unseated for the next bake.
void NavWorld::SceneUnloading() { impl_->FreeMesh(); }

bool NavWorld::SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance) const {
  if (!IsFinite(source) || !(maxDistance >= 0)) {
    log::Error("nav: SamplePosition at {} within {}: position must be finite and distance >= 0",
               ToString(source), maxDistance);
    return false;
  }
  dtPolyRef ref;
  float pt[3];
  // The search covers a box, whose corners lie up to 1.73 times maxDistance away, so the true
  // distance is checked afterwards. hit is left untouched when nothing is found.
  if (!impl_->Nearest(source, Vector3(maxDistance), &ref, pt)) return false;
  const Vector3 p(pt[0], pt[1], pt[2]);
  const float d = Distance(p, source);
  if (d > maxDistance) return false;
  if (hit) {
    hit->position = p;
    hit->distance = d;
    hit->hit = true;
  }
  return true;
}

// Returns true for a partial path too, so callers that need to reach the goal must look at status.
// On failure the corners are empty and the status is invalid, not left over from an earlier call.
bool NavWorld::CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath* path) const {
  if (path) {
    path->corners.clear();
    path->status = NavMeshPathStatus::kPathInvalid;
  }
  dtPolyRef startRef, endRef;
  float start[3], end[3];
  const Vector3 ext(2, 4, 2);
  if (!impl_->Nearest(from, ext, &startRef, start) || !impl_->Nearest(to, ext, &endRef, end)) return false;
  dtPolyRef polys[256];
  int count = 0;
  impl_->query->findPath(startRef, endRef, start, end, &impl_->filter, polys, &count, 256);
  if (count == 0) return false;
  float target[3] = {end[0], end[1], end[2]};
  // findPath ends at the polygon nearest the goal when the goal cannot be reached, or when the 256
  // entries are full. The path then leads to the point on that last polygon closest to the goal.
  const bool complete = polys[count - 1] == endRef;
  if (!complete) impl_->query->closestPointOnPoly(polys[count - 1], end, target, nullptr);
  float corners[256 * 3];
  int ncorners = 0;
  impl_->query->findStraightPath(start, target, polys, count, corners, nullptr, nullptr, &ncorners, 256);
  if (path) {
    for (int i = 0; i < ncorners; ++i) path->corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    path->status = complete ? NavMeshPathStatus::kPathComplete : NavMeshPathStatus::kPathPartial;
  }
  return true;
}

// One frame of navigation: prepare the agents, step the crowd, separate stacked agents, write the
// transforms. The order matters, as moves made by game code must reach the crowd before its result
// overwrites them.
void NavWorld::AfterUpdate(float dt) {
  Impl& w = *impl_;
  // A zero dt, as in a paused game, skips the frame; a transform moved meanwhile is noticed at the
  // next real step.
  if (!w.crowd || !(dt > 0)) return;
  // A copy: seating or warping an agent may change the list.
  w.scratch.assign(w.agents.begin(), w.agents.end());
  for (NavMeshAgent* a : w.scratch) {
    AgentState& s = a->state();
    if (s.index < 0) {
      w.Seat(*a);
      if (s.index < 0) continue;
    }
    // A transform moved by code is a warp.
    if (Distance(a->transform()->position(), s.lastWritten) > 1e-3f) {
      a->Warp(a->transform()->position() - Vector3(0, a->baseOffset(), 0));
      if (s.index < 0) continue;
    }
    // Setters just store values; they reach a seated agent here, and the crowd is called when one
    // has changed.
    if (s.appliedSpeed != a->speed() || s.appliedAcceleration != a->acceleration() ||
        s.appliedRadius != a->radius() || s.appliedHeight != a->height()) {
      dtCrowdAgentParams p = w.Params(*a);
      w.crowd->updateAgentParameters(s.index, &p);
      s.appliedSpeed = a->speed();
      s.appliedAcceleration = a->acceleration();
      s.appliedRadius = a->radius();
      s.appliedHeight = a->height();
    }
    const dtCrowdAgent* ag = w.Agent(*a);
    if (!ag) continue;
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
      // No way there: stand still instead of retrying every frame.
      w.crowd->resetMoveTarget(s.index);
      s.arrived = true;
      continue;
    }
    // Brake so the agent comes to rest at its stopping distance.
    const float speed = std::sqrt(ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2]);
    // Distance needed to stop, v² / 2a: at 3.5 m/s and 8 m/s² it is 0.77 m, so with a stopping
    // distance of 2 the target is dropped at 2.77 m. With stopping distance 0 the agent keeps
    // going to within kArrivalEpsilon.
    const float braking = a->stoppingDistance() > 0 && a->acceleration() > 0
                              ? speed * speed / (2 * a->acceleration())
                              : 0.0f;
    const bool following = s.hasDestination && !s.arrived && !a->isStopped() &&
                           ag->targetState == DT_CROWDAGENT_TARGET_VALID;
    // Any frame at a quarter of full speed or more, or without a path, restarts the count, so
    // brief slowdowns do not add up.
    s.slowTime = following && speed < 0.25f * a->speed() ? s.slowTime + dt : 0.0f;
    if (following) {
      const float remaining = a->remainingDistance();
      // Arrived: within the stopping distance, or held up by agents that already stand
      // around the goal (pushing on would only shove them).
      const bool blocked = s.slowTime > 1.0f && remaining <= a->stoppingDistance() + 4 * a->radius();
      if (remaining <= std::max(a->stoppingDistance() + braking, kArrivalEpsilon) || blocked) {
        w.crowd->resetMoveTarget(s.index);
        s.arrived = true;
        s.slowTime = 0.0f;
      }
    }
  }
  w.crowd->update(dt, nullptr);
  // The crowd separates agents standing exactly on top of each other only along their desired
  // velocity, which is zero once they have arrived: give such pairs a small push apart. The
  // pairs are tested on a copy of the seated agents' positions (kept in step with the pushes).
  std::vector<Impl::Seated>& seated = w.seatedScratch;
  seated.clear();
  for (size_t i = 0; i < w.agents.size(); ++i) {
    const int index = w.agents[i]->state().index;
    if (index < 0) continue;
    dtCrowdAgent* ag = w.crowd->getEditableAgent(index);
    seated.push_back({ag, ag->npos[0], ag->npos[2], static_cast<float>(i)});
  }
  for (size_t i = 0; i < seated.size(); ++i) {
    const Impl::Seated& a = seated[i];
    for (size_t j = i + 1; j < seated.size(); ++j) {
      Impl::Seated& b = seated[j];
      const float dx = a.x - b.x;
      const float dz = a.z - b.z;
      // Compares squares: 1e-6 is a distance of 1 mm.
      if (dx * dx + dz * dz > 1e-6f) continue;
      // Moves b 5 cm in a direction of its own. Slot 1 gives 2.4 radians, a push of about (-0.037,
      // 0.034). Agents on one spot thus fan out instead of moving together.
      const float angle = b.slot * 2.39996f;  // golden angle: distinct directions
      b.agent->npos[0] += 0.05f * std::cos(angle);
      b.agent->npos[2] += 0.05f * std::sin(angle);
      // Later pairs with b must see its new place, or it would be pushed again for a spot it has
      // left.
      b.x = b.agent->npos[0];
      b.z = b.agent->npos[2];
    }
  }
  w.scratch.assign(w.agents.begin(), w.agents.end());
  for (NavMeshAgent* a : w.scratch) {
    AgentState& s = a->state();
    const dtCrowdAgent* ag = w.Agent(*a);
    if (!ag) continue;
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Lost the mesh: clamp back to the nearest point.
      w.Unseat(*a);
      // Seat searches from the transform, which still holds the last good position. If it fails,
      // the agent waits and the next update tries again.
      w.Seat(*a);
      continue;
    }
    const Vector3 pos(ag->npos[0], ag->npos[1] + a->baseOffset(), ag->npos[2]);
    Transform* t = a->transform();
    if (a->updateRotation()) {
      const float vx = ag->vel[0], vz = ag->vel[2];
      const float flatSpeed = std::sqrt(vx * vx + vz * vz);
      // At crawling speed the direction is mostly noise, and dividing by a speed near zero would
      // be unstable, so the rotation is left alone.
      if (flatSpeed > 0.1f) {
        const Quaternion target = FacingAlong(vx / flatSpeed, vz / flatSpeed);
        t->SetPositionAndRotation(pos, quat::RotateTowards(t->rotation(), target, a->angularSpeed() * dt));
      } else {
        t->SetPosition(pos);
      }
    } else {
      t->SetPosition(pos);
    }
    // Read back from the transform, so the next comparison is against what the transform itself
    // reports.
    s.lastWritten = t->position();
  }
}

// ---------------------------------------------------------------------------------------------
// Facade

bool NavMesh::Bake(const NavMeshBuildSettings& settings) {
  // Get gives null when no engine is running; the facade calls then do nothing or return false.
  NavWorld* w = NavWorld::Get();
  return w && w->Bake(settings);
}
void NavMesh::Clear() {
  if (NavWorld* w = NavWorld::Get()) w->Clear();
}
bool NavMesh::hasNavMesh() {
  NavWorld* w = NavWorld::Get();
  return w && w->hasNavMesh();
}
bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance) {
  NavWorld* w = NavWorld::Get();
  return w && w->SamplePosition(source, &hit, maxDistance);
}
bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) {
  NavWorld* w = NavWorld::Get();
  return w && w->CalculatePath(from, to, &path);
}

}  // namespace platform
