// Private to the navigation library's files: the Detour mesh, query and crowd behind a
// NavWorld, and what the crowd keeps per agent.
//   nav_bake.cpp   baking a mesh with Recast, the bakes kept for reuse and their file
//   nav.cpp        the world: position and path queries, the crowd's step, the NavMesh calls
//   nav_agent.cpp  NavMeshAgent: its settings, destination and state
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <vector>

#include "platform/core/core.h"
#include "platform/nav/nav.h"

namespace platform {

namespace detail {
struct AgentState {
  NavWorld::Impl* world = nullptr;
  int index = -1;
  bool hasDestination = false;
  bool arrived = false;
  bool warnedOffMesh = false;
  bool warnedOffMeshDestination = false;
  Vector3 destination{0.0f};
  dtPolyRef targetRef = 0;
  float targetPos[3] = {0, 0, 0};
  Vector3 lastWritten{0.0f};
  float slowTime = 0.0f;  // seconds spent crawling while following a path
  float appliedSpeed = -1, appliedAcceleration = -1, appliedRadius = -1, appliedHeight = -1;
};
}  // namespace detail

using detail::AgentState;
struct NavWorld::Impl {
  ~Impl() {
    for (NavMeshAgent* a : agents) {
      a->state().world = nullptr;
      a->state().index = -1;
    }
    FreeMesh();
  }

  void FreeMesh() {
    for (NavMeshAgent* a : agents) a->state().index = -1;
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
    polygons = 0;
  }

  bool Nearest(const Vector3& p, const Vector3& extents, dtPolyRef* ref, float out[3]) const {
    if (!query) return false;
    const float center[3] = {p.x, p.y, p.z};
    const float ext[3] = {extents.x, extents.y, extents.z};
    *ref = 0;
    if (dtStatusFailed(query->findNearestPoly(center, ext, &filter, ref, out))) return false;
    return *ref != 0;
  }

  dtCrowdAgentParams Params(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = a.radius();
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    p.maxSpeed = a.speed();
    // Small enough that a dense group stays under the crowd's 32-agent neighbour query cap.
    p.collisionQueryRange = a.radius() * 5.0f;
    p.pathOptimizationRange = a.radius() * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
  }

  void Seat(NavMeshAgent& a) {
    AgentState& s = a.state();
    if (!crowd || s.index >= 0) return;
    const Vector3 pos = a.transform()->position() - Vector3(0, a.baseOffset(), 0);
    dtPolyRef ref;
    float pt[3];
    if (!Nearest(pos, Vector3(std::max(2.0f, a.radius() * 4), a.height() * 2, std::max(2.0f, a.radius() * 4)),
                 &ref, pt)) {
      if (!s.warnedOffMesh) {
        log::Warning("nav: agent '{}' at {} is not close enough to the nav mesh; it waits",
                     a.gameObject()->name(), ToString(pos));
        s.warnedOffMesh = true;
      }
      return;
    }
    dtCrowdAgentParams p = Params(a);
    const int index = crowd->addAgent(pt, &p);
    if (index < 0) {
      log::Error("nav: agent '{}' could not join the crowd ({} agents at most)", a.gameObject()->name(),
                 crowd->getAgentCount());
      return;
    }
    s.index = index;
    s.warnedOffMesh = false;
    s.appliedSpeed = a.speed();
    s.appliedAcceleration = a.acceleration();
    s.appliedRadius = a.radius();
    s.appliedHeight = a.height();
    const Vector3 placed = Vector3(pt[0], pt[1] + a.baseOffset(), pt[2]);
    a.transform()->SetPosition(placed);
    s.lastWritten = placed;
    if (s.hasDestination && !s.arrived && !a.isStopped()) a.SetDestination(s.destination);
  }

  void Unseat(NavMeshAgent& a) {
    AgentState& s = a.state();
    if (crowd && s.index >= 0) crowd->removeAgent(s.index);
    s.index = -1;
  }

  const dtCrowdAgent* Agent(const NavMeshAgent& a) const {
    const AgentState& s = a.state();
    if (!crowd || s.index < 0) return nullptr;
    const dtCrowdAgent* ag = crowd->getAgent(s.index);
    return ag && ag->active ? ag : nullptr;
  }

  bool Bake(const NavMeshBuildSettings& settings);
  // Makes the Detour mesh, query and crowd from baked tile data.
  bool Publish(const std::vector<unsigned char>& bytes, int polygonCount,
               const NavMeshBuildSettings& settings);

  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  int polygons = 0;
  std::vector<NavMeshAgent*> agents;
  // Reused by each update.
  struct Seated {
    dtCrowdAgent* agent;
    float x, z;  // position on the ground plane
    float slot;  // place in `agents`
  };
  std::vector<Seated> seatedScratch;
  std::vector<NavMeshAgent*> scratch;
};

}  // namespace platform
