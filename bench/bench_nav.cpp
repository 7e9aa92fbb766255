// One crowd update of 40 agents through our layer and through raw DetourCrowd on the same mesh.
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/physics.h"
#include "raw_detour.h"

namespace {

using namespace platform;

constexpr int kAgents = 40;
// At 0.02 s per update this is 5 s of walking, at most 17.5 m at the raw agents' 3.5 m/s, while
// opposite goal lines lie 80 m apart.
constexpr int kRetarget = 250;  // updates between new destinations, so agents keep walking

// Rows of ten, 8 m apart in x and 3 m in z: agent 0 stands at (-40, -40) and agent 39 at (32,
// -31).
Vector3 Start(int i) { return {-40.0f + (i % 10) * 8.0f, 0, -40.0f + (i / 10) * 3.0f}; }
// Agents with the same i % 10 share a goal, four to each. Odd rounds aim at z = -40 and even ones
// at z = 40, so round 1 stays on the starting side and round 2 is the first to cross the
// obstacles.
Vector3 Goal(int round, int i) {
  const float side = (round % 2) ? -1.0f : 1.0f;
  return {-30.0f + (i % 10) * 6.0f, 0, side * 40.0f};
}

// Both benchmarks call this before Bake, so they walk the same geometry. The floor's top is at y =
// 0, and the obstacles form a 5 by 4 grid from z = -24 to 24, between the two goal lines.
void BuildLevel() {
  GameObject* floor = CreateGameObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  auto* box = floor->AddComponent<BoxCollider>();
  box->SetSize({100, 1, 100});
  box->SetWalkable(true);
  for (int i = 0; i < 20; ++i) {
    GameObject* go = CreateGameObject("Obstacle");
    go->transform().SetPosition({-36.0f + (i % 5) * 18.0f, 1.5f, -24.0f + (i / 5) * 16.0f});
    go->AddComponent<BoxCollider>()->SetSize({6, 3, 2});
  }
}

void BM_CrowdUpdateOurs(benchmark::State& state) {
  Engine engine;
  BuildLevel();
  NavWorld* nav = NavWorld::Get();
  if (!nav->Bake({})) {
    state.SkipWithError("bake failed");
    return;
  }
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < kAgents; ++i) {
    GameObject* go = CreateGameObject("Agent");
    go->transform().SetPosition(Start(i));
    agents.push_back(go->AddComponent<NavMeshAgent>());
  }
  int tick = 0, round = 0;
  for (auto _ : state) {
    // The post-increment makes the first update set destinations too; the requests are part of the
    // measured time.
    if (tick++ % kRetarget == 0) {
      ++round;
      for (int i = 0; i < kAgents; ++i) agents[i]->SetDestination(Goal(round, i));
    }
    // Called directly instead of through Engine::Frame, so that only the navigation step is timed.
    nav->AfterUpdate(0.02f);
  }
}
BENCHMARK(BM_CrowdUpdateOurs)->Unit(benchmark::kMicrosecond);

void BM_CrowdUpdateRawDetour(benchmark::State& state) {
  Engine engine;
  BuildLevel();
  NavWorld* nav = NavWorld::Get();
  if (!nav->Bake({})) {
    state.SkipWithError("bake failed");
    return;
  }
  // The mesh stays nav's; only the query and crowd made on it are freed here.
  dtNavMesh* mesh = detail::DetourMeshOf(*nav);
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  query->init(mesh, 2048);
  dtCrowd* crowd = bench_support::MakeRawCrowd(mesh, 128);
  dtQueryFilter filter;
  filter.setIncludeFlags(1);
  const float ext[3] = {2, 4, 2};
  std::vector<int> ids;
  for (int i = 0; i < kAgents; ++i) {
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    // Five times the radius, and the next range thirty times, the ratios the level benchmark uses
    // as well.
    p.collisionQueryRange = 2.5f;
    p.pathOptimizationRange = 15.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const Vector3 s = Start(i);
    const float c[3] = {s.x, s.y, s.z};
    dtPolyRef ref;
    float pt[3];
    // Snaps the start onto the mesh, looking up to 2 m sideways and 4 m up or down.
    query->findNearestPoly(c, ext, &filter, &ref, pt);
    ids.push_back(crowd->addAgent(pt, &p));
  }
  int tick = 0, round = 0;
  std::vector<Vector3> positions(kAgents);
  for (auto _ : state) {
    if (tick++ % kRetarget == 0) {
      ++round;
      for (int i = 0; i < kAgents; ++i) {
        const Vector3 g = Goal(round, i);
        const float c[3] = {g.x, g.y, g.z};
        dtPolyRef ref;
        float pt[3];
        query->findNearestPoly(c, ext, &filter, &ref, pt);
        crowd->requestMoveTarget(ids[i], ref, pt);
      }
    }
    crowd->update(0.02f, nullptr);
    // Reads every position back, so the raw side also pays for getting results out of the crowd.
    for (int i = 0; i < kAgents; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(ids[i]);
      positions[i] = {ag->npos[0], ag->npos[1], ag->npos[2]};
    }
    benchmark::DoNotOptimize(positions.data());
  }
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_CrowdUpdateRawDetour)->Unit(benchmark::kMicrosecond);

}  // namespace
