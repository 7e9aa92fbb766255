// The raw DetourCrowd baseline of the benchmarks, set up as our navigation sets up its crowd
// (avoidance quality and the walkable-polygon filter), so both sides do the same work.
#pragma once

#include <DetourCrowd.h>

namespace bench_support {

// A crowd of at most `maxAgents` over `mesh`; the caller frees it with dtFreeCrowd.
inline dtCrowd* MakeRawCrowd(dtNavMesh* mesh, int maxAgents) {
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(maxAgents, 2.0f, mesh);
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 7;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  crowd->getEditableFilter(0)->setIncludeFlags(1);
  return crowd;
}

}  // namespace bench_support
