// Nav-mesh bake (Recast) and agents (DetourCrowd).
#include "platform/nav/nav.h"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <type_traits>

#include "platform/core/core.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/physics.h"

namespace platform {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr float kArrivalEpsilon = 0.05f;  // metres: "at the destination" with stoppingDistance 0


// Convex hull (x, z) of points, counter-clockwise, monotone chain.
std::vector<Vector3> HullXZ(std::vector<Vector3> pts) {
  std::sort(pts.begin(), pts.end(), [](const Vector3& a, const Vector3& b) {
    return a.x < b.x || (a.x == b.x && a.z < b.z);
  });
  auto cross = [](const Vector3& o, const Vector3& a, const Vector3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<Vector3> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

// The upright rotation whose forward is the unit ground direction (x, z): the quaternion
// halfway between forward (+z) and that direction, turning about the up axis.
Quaternion FacingAlong(float x, float z) {
  const float w = 1.0f + z;
  if (w < 1e-6f) return Quaternion(0, 0, 1, 0);  // straight back: half a turn
  const float n = 1.0f / std::sqrt(w * w + x * x);
  return Quaternion(w * n, 0, x * n, 0);
}

}  // namespace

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

namespace detail {
dtNavMesh* DetourMeshOf(NavWorld& world) { return world.impl().mesh; }
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Bake

namespace {

struct RecastBuild {
  rcContext ctx{false};
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastBuild() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

template <class T>
void AppendBytes(std::vector<unsigned char>& out, const T* data, size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  const size_t n = count * sizeof(T);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const uint64_t length = count;
  const auto* lengthBytes = reinterpret_cast<const unsigned char*>(&length);
  out.insert(out.end(), lengthBytes, lengthBytes + sizeof(length));
  out.insert(out.end(), bytes, bytes + n);
}

// A digest of a bake's whole input: its length and two unrelated 64-bit hashes, so two
// different inputs practically never share a key.
struct BakeKey {
  uint64_t length = 0, fnv = 0, mix = 0;
  bool operator==(const BakeKey&) const = default;
};

BakeKey KeyOf(const std::vector<unsigned char>& input) {
  BakeKey key;
  key.length = input.size();
  uint64_t fnv = 1469598103934665603ull;
  for (unsigned char c : input) fnv = (fnv ^ c) * 1099511628211ull;
  uint64_t mix = 0x9e3779b97f4a7c15ull ^ input.size();
  for (size_t i = 0; i < input.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, input.data() + i, std::min<size_t>(8, input.size() - i));
    mix = (mix ^ word) * 0xff51afd7ed558ccdull;
    mix ^= mix >> 33;
  }
  key.fnv = fnv;
  key.mix = mix;
  return key;
}

struct StoredBake {
  BakeKey key;
  int polygons = 0;
  std::vector<unsigned char> data;  // Detour tile data
};

// Every mesh baked or loaded by this process. Recast is deterministic, so the same input gives
// the same mesh: a level loaded again, or one whose mesh came with the program, skips
// rasterising and building regions. Oldest first; bounded so a long session cannot grow it
// without end.
class BakeStore {
 public:
  static constexpr size_t kMaxBytes = 32u << 20;

  const StoredBake* Find(const BakeKey& key) const {
    for (const StoredBake& b : bakes_) {
      if (b.key == key) return &b;
    }
    return nullptr;
  }
  // The stored entry (references to it stay valid until it is evicted).
  const StoredBake& Add(StoredBake bake) {
    if (const StoredBake* same = Find(bake.key)) return *same;
    bytes_ += bake.data.size();
    bakes_.push_back(std::move(bake));
    while (bytes_ > kMaxBytes && bakes_.size() > 1) {
      bytes_ -= bakes_.front().data.size();
      bakes_.pop_front();
    }
    return bakes_.back();
  }
  const std::deque<StoredBake>& bakes() const { return bakes_; }
  int built = 0;
  void Clear() {
    bakes_.clear();
    bytes_ = 0;
  }

 private:
  std::deque<StoredBake> bakes_;
  size_t bytes_ = 0;
};

BakeStore& Store() {
  static BakeStore store;
  return store;
}

// The file of stored bakes: "SKYNAVB1", a count, then per bake its key, polygon count, data
// size and data, all little-endian as this machine writes them, then an FNV-1a 64 checksum of
// everything before it.
constexpr char kBakeMagic[8] = {'S', 'K', 'Y', 'N', 'A', 'V', 'B', '1'};
constexpr uint32_t kMaxFileBakes = 4096;

uint64_t Checksum(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

template <class T>
void Put(std::vector<unsigned char>& out, T value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Reads the file's fields in order; every read checks that the bytes are there.
struct Reader {
  const std::vector<unsigned char>& bytes;
  size_t at = 0;
  template <class T>
  bool Get(T& value) {
    if (bytes.size() - at < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
};

}  // namespace

bool NavWorld::Impl::Bake(const NavMeshBuildSettings& st) {
  if (!(st.cellSize > 0) || !(st.cellHeight > 0) || !(st.agentRadius >= 0) || !(st.agentHeight > 0)) {
    log::Error("nav: bake settings need a positive cell size, cell height and agent height and a "
               "non-negative agent radius");
    return false;
  }
  PhysicsWorld* physics = PhysicsWorld::Get();
  if (!physics) return false;
  physics->SyncTransforms();
  std::vector<Vector3> walkVerts, solidVerts;
  std::vector<int> walkTris, solidTris;
  std::vector<std::vector<Vector3>> carve;  // box obstacles: their corners
  for (Collider* c : physics->StaticColliders()) {
    if (c->walkable()) {
      c->AppendWorldTriangles(walkVerts, walkTris);
    } else {
      const size_t first = solidVerts.size();
      c->AppendWorldTriangles(solidVerts, solidTris);
      if (c->type() == Collider::Type::kBox) {
        carve.emplace_back(solidVerts.begin() + static_cast<long>(first), solidVerts.end());
      }
    }
  }
  if (walkTris.empty()) {
    log::Error("nav: bake found no walkable collider (mark terrain and floors with SetWalkable)");
    return false;
  }
  // Everything the Detour data below depends on. The crowd settings (agent count and radius)
  // are applied after, on every bake.
  std::vector<unsigned char> input;
  const float shape[] = {st.agentRadius, st.agentHeight, st.agentMaxClimb, st.agentMaxSlope,
                         st.cellSize,    st.cellHeight,  st.boundsMin.x,   st.boundsMin.y,
                         st.boundsMin.z, st.boundsMax.x, st.boundsMax.y,   st.boundsMax.z};
  AppendBytes(input, shape, std::size(shape));
  AppendBytes(input, walkVerts.data(), walkVerts.size());
  AppendBytes(input, walkTris.data(), walkTris.size());
  AppendBytes(input, solidVerts.data(), solidVerts.size());
  AppendBytes(input, solidTris.data(), solidTris.size());
  for (const auto& corners : carve) AppendBytes(input, corners.data(), corners.size());
  const BakeKey key = KeyOf(input);
  if (const StoredBake* stored = Store().Find(key)) {
    return Publish(stored->data, stored->polygons, st);
  }
  float bmin[3], bmax[3];
  rcCalcBounds(&walkVerts[0].x, static_cast<int>(walkVerts.size()), bmin, bmax);
  const bool userBounds = st.boundsMin.x < st.boundsMax.x && st.boundsMin.y < st.boundsMax.y &&
                          st.boundsMin.z < st.boundsMax.z;
  if (userBounds) {
    for (int i = 0; i < 3; ++i) {
      bmin[i] = st.boundsMin[i];
      bmax[i] = st.boundsMax[i];
    }
  } else {
    bmax[1] += st.agentHeight;
  }
  rcConfig cfg{};
  cfg.cs = st.cellSize;
  cfg.ch = st.cellHeight;
  cfg.walkableSlopeAngle = st.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (static_cast<int64_t>(cfg.width) * cfg.height > 4096ll * 4096ll) {
    log::Error("nav: bake area of {} x {} cells is too large; raise cellSize or set bounds",
               cfg.width, cfg.height);
    return false;
  }
  RecastBuild b;
  b.hf = rcAllocHeightfield();
  if (!b.hf || !rcCreateHeightfield(&b.ctx, *b.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    log::Error("nav: could not allocate the heightfield");
    return false;
  }
  std::vector<unsigned char> areas(walkTris.size() / 3, 0);
  rcMarkWalkableTriangles(&b.ctx, cfg.walkableSlopeAngle, &walkVerts[0].x, static_cast<int>(walkVerts.size()),
                          walkTris.data(), static_cast<int>(areas.size()), areas.data());
  rcRasterizeTriangles(&b.ctx, &walkVerts[0].x, static_cast<int>(walkVerts.size()), walkTris.data(),
                       areas.data(), static_cast<int>(areas.size()), *b.hf, cfg.walkableClimb);
  if (!solidTris.empty()) {
    std::vector<unsigned char> none(solidTris.size() / 3, RC_NULL_AREA);
    rcRasterizeTriangles(&b.ctx, &solidVerts[0].x, static_cast<int>(solidVerts.size()), solidTris.data(),
                         none.data(), static_cast<int>(none.size()), *b.hf, cfg.walkableClimb);
  }
  rcFilterLowHangingWalkableObstacles(&b.ctx, cfg.walkableClimb, *b.hf);
  rcFilterLedgeSpans(&b.ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf);
  rcFilterWalkableLowHeightSpans(&b.ctx, cfg.walkableHeight, *b.hf);
  b.chf = rcAllocCompactHeightfield();
  if (!b.chf || !rcBuildCompactHeightfield(&b.ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf, *b.chf)) {
    log::Error("nav: could not build the compact heightfield");
    return false;
  }
  // Solid boxes: nothing inside them is ground, even where a box floats above the floor.
  for (const auto& corners : carve) {
    std::vector<Vector3> hull = HullXZ(corners);
    if (hull.size() < 3) continue;
    float hmin = corners[0].y, hmax = corners[0].y;
    for (const Vector3& v : corners) {
      hmin = std::min(hmin, v.y);
      hmax = std::max(hmax, v.y);
    }
    std::vector<float> flat;
    for (const Vector3& v : hull) {
      flat.push_back(v.x);
      flat.push_back(hmin);
      flat.push_back(v.z);
    }
    rcMarkConvexPolyArea(&b.ctx, flat.data(), static_cast<int>(hull.size()), hmin - st.agentHeight, hmax,
                         RC_NULL_AREA, *b.chf);
  }
  if (!rcErodeWalkableArea(&b.ctx, cfg.walkableRadius, *b.chf) || !rcBuildDistanceField(&b.ctx, *b.chf) ||
      !rcBuildRegions(&b.ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    log::Error("nav: could not build the walkable regions");
    return false;
  }
  b.cset = rcAllocContourSet();
  b.pmesh = rcAllocPolyMesh();
  b.dmesh = rcAllocPolyMeshDetail();
  if (!b.cset || !b.pmesh || !b.dmesh ||
      !rcBuildContours(&b.ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset) ||
      !rcBuildPolyMesh(&b.ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh) ||
      !rcBuildPolyMeshDetail(&b.ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh)) {
    log::Error("nav: could not build the polygon mesh");
    return false;
  }
  if (b.pmesh->npolys == 0) {
    log::Error("nav: bake produced no walkable polygon (is the ground wider than the agent?)");
    return false;
  }
  for (int i = 0; i < b.pmesh->npolys; ++i) {
    b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  }
  dtNavMeshCreateParams params{};
  params.verts = b.pmesh->verts;
  params.vertCount = b.pmesh->nverts;
  params.polys = b.pmesh->polys;
  params.polyAreas = b.pmesh->areas;
  params.polyFlags = b.pmesh->flags;
  params.polyCount = b.pmesh->npolys;
  params.nvp = b.pmesh->nvp;
  params.detailMeshes = b.dmesh->meshes;
  params.detailVerts = b.dmesh->verts;
  params.detailVertsCount = b.dmesh->nverts;
  params.detailTris = b.dmesh->tris;
  params.detailTriCount = b.dmesh->ntris;
  params.walkableHeight = st.agentHeight;
  params.walkableRadius = st.agentRadius;
  params.walkableClimb = st.agentMaxClimb;
  rcVcopy(params.bmin, b.pmesh->bmin);
  rcVcopy(params.bmax, b.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    log::Error("nav: could not create the Detour mesh data ({} polygons)", b.pmesh->npolys);
    return false;
  }
  ++Store().built;
  StoredBake baked{key, b.pmesh->npolys, std::vector<unsigned char>(data, data + size)};
  dtFree(data);
  return Publish(Store().Add(std::move(baked)).data, b.pmesh->npolys, st);
}

bool NavWorld::Impl::Publish(const std::vector<unsigned char>& bytes, int polygonCount,
                             const NavMeshBuildSettings& st) {
  FreeMesh();
  // Detour keeps and frees the tile data it is given: hand it its own copy.
  const int size = static_cast<int>(bytes.size());
  auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
  if (!data) {
    log::Error("nav: could not allocate the Detour mesh data");
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), data);
  mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    FreeMesh();
    log::Error("nav: could not initialise the Detour mesh");
    return false;
  }
  query = dtAllocNavMeshQuery();
  crowd = dtAllocCrowd();
  if (!query || dtStatusFailed(query->init(mesh, 2048)) || !crowd ||
      !crowd->init(st.maxAgents, st.maxAgentRadius, mesh)) {
    FreeMesh();
    log::Error("nav: could not initialise the mesh query or the crowd");
    return false;
  }
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 7;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(0);
  crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
  polygons = polygonCount;
  for (NavMeshAgent* a : agents) Seat(*a);
  return true;
}

// ---------------------------------------------------------------------------------------------
// World

NavWorld::NavWorld() : impl_(std::make_unique<Impl>()) {}
NavWorld::~NavWorld() = default;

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
void NavWorld::SceneUnloading() { impl_->FreeMesh(); }

bool NavWorld::SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance) const {
  if (!IsFinite(source) || !(maxDistance >= 0)) {
    log::Error("nav: SamplePosition at {} within {}: position must be finite and distance >= 0",
               ToString(source), maxDistance);
    return false;
  }
  dtPolyRef ref;
  float pt[3];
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

void NavWorld::AfterUpdate(float dt) {
  Impl& w = *impl_;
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
    const float braking = a->stoppingDistance() > 0 && a->acceleration() > 0
                              ? speed * speed / (2 * a->acceleration())
                              : 0.0f;
    const bool following = s.hasDestination && !s.arrived && !a->isStopped() &&
                           ag->targetState == DT_CROWDAGENT_TARGET_VALID;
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
      if (dx * dx + dz * dz > 1e-6f) continue;
      const float angle = b.slot * 2.39996f;  // golden angle: distinct directions
      b.agent->npos[0] += 0.05f * std::cos(angle);
      b.agent->npos[2] += 0.05f * std::sin(angle);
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
      w.Seat(*a);
      continue;
    }
    const Vector3 pos(ag->npos[0], ag->npos[1] + a->baseOffset(), ag->npos[2]);
    Transform* t = a->transform();
    if (a->updateRotation()) {
      const float vx = ag->vel[0], vz = ag->vel[2];
      const float flatSpeed = std::sqrt(vx * vx + vz * vz);
      if (flatSpeed > 0.1f) {
        const Quaternion target = FacingAlong(vx / flatSpeed, vz / flatSpeed);
        t->SetPositionAndRotation(pos, quat::RotateTowards(t->rotation(), target, a->angularSpeed() * dt));
      } else {
        t->SetPosition(pos);
      }
    } else {
      t->SetPosition(pos);
    }
    s.lastWritten = t->position();
  }
}

// ---------------------------------------------------------------------------------------------
// Facade

bool NavMesh::Bake(const NavMeshBuildSettings& settings) {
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

size_t NavMesh::storedBakeCount() { return Store().bakes().size(); }
int NavMesh::builtBakeCount() { return Store().built; }
void NavMesh::ForgetStoredBakes() { Store().Clear(); }

bool NavMesh::SaveBakes(const std::filesystem::path& file) {
  std::vector<unsigned char> out(std::begin(kBakeMagic), std::end(kBakeMagic));
  Put(out, static_cast<uint32_t>(Store().bakes().size()));
  for (const StoredBake& b : Store().bakes()) {
    Put(out, b.key.length);
    Put(out, b.key.fnv);
    Put(out, b.key.mix);
    Put(out, static_cast<int32_t>(b.polygons));
    Put(out, static_cast<uint32_t>(b.data.size()));
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  Put(out, Checksum(out.data(), out.size()));
  // Written aside and renamed, so a reader never sees half a file.
  std::filesystem::path part = file;
  part += ".part";
  {
    std::ofstream stream(part, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(out.data()),
                 static_cast<std::streamsize>(out.size()));
    if (!stream.flush()) {
      log::Error("nav: could not write the baked meshes to {}", part.string());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, file, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    log::Error("nav: could not move {} to {}: {}", part.string(), file.string(), error.message());
    return false;
  }
  return true;
}

bool NavMesh::LoadBakes(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    log::Error("nav: baked meshes {}: cannot open the file; levels bake their own", file.string());
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                         std::istreambuf_iterator<char>());
  auto refuse = [&file](const std::string& what) {
    log::Error("nav: baked meshes {}: {}; none of them is used, levels bake their own",
               file.string(), what);
    return false;
  };
  if (bytes.size() < sizeof(kBakeMagic) + sizeof(uint32_t) + sizeof(uint64_t) ||
      !std::equal(std::begin(kBakeMagic), std::end(kBakeMagic), bytes.begin())) {
    return refuse("not a file of baked meshes");
  }
  const size_t body = bytes.size() - sizeof(uint64_t);
  uint64_t checksum = 0;
  std::memcpy(&checksum, bytes.data() + body, sizeof(checksum));
  if (checksum != Checksum(bytes.data(), body)) return refuse("damaged (checksum mismatch)");
  Reader in{bytes, sizeof(kBakeMagic)};
  uint32_t count = 0;
  in.Get(count);
  if (count > kMaxFileBakes) {
    return refuse(fmt::format("{} meshes, more than {}", count, kMaxFileBakes));
  }
  std::vector<StoredBake> loaded;
  for (uint32_t i = 0; i < count; ++i) {
    StoredBake b;
    int32_t polygons = 0;
    uint32_t size = 0;
    if (!in.Get(b.key.length) || !in.Get(b.key.fnv) || !in.Get(b.key.mix) || !in.Get(polygons) ||
        !in.Get(size) || in.at > body || size > body - in.at) {
      return refuse(fmt::format("mesh {} is cut short", i + 1));
    }
    b.polygons = polygons;
    b.data.assign(bytes.begin() + static_cast<long>(in.at),
                  bytes.begin() + static_cast<long>(in.at + size));
    in.at += size;
    // Detour's own header: the format version this library reads, and the polygon count.
    dtMeshHeader header{};
    if (size < sizeof(header)) return refuse(fmt::format("mesh {} is not Detour data", i + 1));
    std::memcpy(&header, b.data.data(), sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION ||
        header.polyCount != polygons || polygons <= 0) {
      return refuse(
          fmt::format("mesh {} is not Detour data of version {}", i + 1, DT_NAVMESH_VERSION));
    }
    loaded.push_back(std::move(b));
  }
  if (in.at != body) return refuse("unexpected bytes after the last mesh");
  for (StoredBake& b : loaded) Store().Add(std::move(b));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Agent

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<AgentState>()) {}

NavMeshAgent::~NavMeshAgent() { OnDisable(); }

void NavMeshAgent::OnEnable() {
  NavWorld* w = NavWorld::Get();
  if (!w || state_->world) return;
  state_->world = &w->impl();
  state_->world->agents.push_back(this);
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
  if (!isStopped_) w->crowd->requestMoveTarget(s.index, ref, pt);
  return true;
}

Vector3 NavMeshAgent::destination() const {
  const AgentState& s = *state_;
  if (s.targetRef) return {s.targetPos[0], s.targetPos[1], s.targetPos[2]};
  return s.hasDestination ? s.destination : transform()->position();
}

void NavMeshAgent::ResetPath() {
  AgentState& s = *state_;
  s.hasDestination = false;
  s.arrived = false;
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
  if (s.arrived || ag->ncorners == 0) return Distance(pos, target);
  float sum = 0.0f;
  Vector3 prev = pos;
  for (int i = 0; i < ag->ncorners; ++i) {
    const Vector3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
    sum += Distance(prev, c);
    prev = c;
  }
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
  if (!w->Nearest(position, Vector3(std::max(2.0f, radius_ * 4), height_ * 2, std::max(2.0f, radius_ * 4)), &ref, pt)) {
    log::Warning("nav: agent '{}': Warp to {} is not near the nav mesh", gameObject()->name(), ToString(position));
    s.lastWritten = transform()->position();  // do not retry every frame
    return false;
  }
  w->Unseat(*this);
  transform()->SetPosition(Vector3(pt[0], pt[1] + baseOffset_, pt[2]));
  w->Seat(*this);
  return s.index >= 0;
}

bool NavMeshAgent::isOnNavMesh() const {
  const dtCrowdAgent* ag = state_->world ? state_->world->Agent(*this) : nullptr;
  return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

}  // namespace platform
