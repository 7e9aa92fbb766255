// Baking a nav mesh with Recast from the scene's static colliders, and the bakes this process
// keeps (and saves to a file) so the same level is not rasterised twice.
#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <type_traits>

#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_world_impl.h"
#include "platform/physics/physics.h"

namespace platform {

namespace {

// Bake sets this bit on walkable polygons and Publish makes both filters require it; a polygon
// with flags 0 is passed over by them.
constexpr unsigned short kWalkFlag = 1;

// Convex hull (x, z) of points, counter-clockwise, monotone chain.
std::vector<Vector3> HullXZ(std::vector<Vector3> pts) {
  // The chain needs the points ordered by x, then z; both passes below rely on that order.
  std::sort(pts.begin(), pts.end(), [](const Vector3& a, const Vector3& b) {
    return a.x < b.x || (a.x == b.x && a.z < b.z);
  });
  // Positive for a left turn from o through a to b, zero when the points are in line. Popping on
  // <= 0 therefore removes duplicates and points along an edge as well as right turns.
  auto cross = [](const Vector3& o, const Vector3& a, const Vector3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  // Room for both chains, since each pass can push every point once.
  std::vector<Vector3> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Walks back for the other side. The bound t keeps the first chain from being popped.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The second pass ends on the starting point, so the last entry repeats the first and is
  // dropped. An upright box, whose corners coincide in pairs when seen from above, gives 4 points.
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

}  // namespace

namespace {

// Owns the intermediate Recast objects, so each early return in Bake frees whatever was allocated
// by then; the free functions accept null. The context is created with logging and timers off.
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
  // The element count goes in front of the bytes so that neighbouring arrays cannot run together:
  // [1,2],[3] and [1],[2,3] would otherwise give the same input.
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

// The keys are saved by SaveBakes and compared with fresh ones after LoadBakes, so changing either
// hash makes every mesh in an existing file unfindable.
BakeKey KeyOf(const std::vector<unsigned char>& input) {
  BakeKey key;
  key.length = input.size();
  uint64_t fnv = 1469598103934665603ull;
  for (unsigned char c : input) fnv = (fnv ^ c) * 1099511628211ull;
  uint64_t mix = 0x9e3779b97f4a7c15ull ^ input.size();
  for (size_t i = 0; i < input.size(); i += 8) {
    uint64_t word = 0;
    // Takes 8 bytes at a time and pads the last word with zeros: 13 bytes give one full word and
    // one with 5 bytes. The size in the seed keeps the padding from hiding a difference in length.
    std::memcpy(&word, input.data() + i, std::min<size_t>(8, input.size() - i));
    mix = (mix ^ word) * 0xff51afd7ed558ccdull;
    // Multiplication only carries changes towards higher bits; the shift brings them back down.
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
  // 32 MiB of tile data, or 33,554,432 bytes; keys and container overhead are not counted.
  static constexpr size_t kMaxBytes = 32u << 20;

  const StoredBake* Find(const BakeKey& key) const {
    for (const StoredBake& b : bakes_) {
      if (b.key == key) return &b;
    }
    return nullptr;
  }
  // The stored entry (references to it stay valid until it is evicted).
  const StoredBake& Add(StoredBake bake) {
    // The mesh already kept wins and the new copy is dropped, so bytes_ counts each key once.
    if (const StoredBake* same = Find(bake.key)) return *same;
    bytes_ += bake.data.size();
    bakes_.push_back(std::move(bake));
    // Evicts from the oldest end but leaves the newest entry even when it alone is over the limit,
    // which keeps the returned back() valid. With 20 and 10 MiB stored, adding 5 makes 35, so the
    // 20 goes and 15 remain.
    while (bytes_ > kMaxBytes && bakes_.size() > 1) {
      bytes_ -= bakes_.front().data.size();
      bakes_.pop_front();
    }
    return bakes_.back();
  }
  const std::deque<StoredBake>& bakes() const { return bakes_; }
  // Raised by Bake after a successful build. Clear leaves it alone, so it counts over the whole
  // process.
  int built = 0;
  void Clear() {
    bakes_.clear();
    bytes_ = 0;
  }

 private:
  // A deque, because pushing at the back and popping at the front leave references to the other
  // elements valid, as Add promises.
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
// LoadBakes refuses a file that claims more than this before it reads any entry.
constexpr uint32_t kMaxFileBakes = 4096;

uint64_t Checksum(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Writes the raw bytes of the value, so the argument's type fixes the field's width. SaveBakes
// casts to fixed-size types for that reason, and LoadBakes must read the same types in the same
// order.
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
    // Compares with what is left instead of adding to `at`, which could overflow. This relies on
    // `at` never passing the end of the bytes.
    if (bytes.size() - at < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
};

}  // namespace

// Collects geometry, looks for a kept mesh with the same key, and otherwise runs the Recast steps
// and stores the result. The mesh in use is replaced only in Publish, so a failure before that
// leaves it and its agents as they were.
bool NavWorld::Impl::Bake(const NavMeshBuildSettings& st) {
  // The comparisons are negated so that NaN is rejected too.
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
      // Marks where this collider's vertices begin, so only its own are copied for carving: with
      // 24 vertices already present, a box's slice starts at index 24.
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
  // A new setting that changes the mesh must be added here, or the lookup would return a mesh
  // built with another value of it.
  const float shape[] = {st.agentRadius, st.agentHeight, st.agentMaxClimb, st.agentMaxSlope,
                         st.cellSize,    st.cellHeight,  st.boundsMin.x,   st.boundsMin.y,
                         st.boundsMin.z, st.boundsMax.x, st.boundsMax.y,   st.boundsMax.z};
  AppendBytes(input, shape, std::size(shape));
  AppendBytes(input, walkVerts.data(), walkVerts.size());
  AppendBytes(input, walkTris.data(), walkTris.size());
  AppendBytes(input, solidVerts.data(), solidVerts.size());
  AppendBytes(input, solidTris.data(), solidTris.size());
  // These corners are in solidVerts already; repeating them records which solids are carved as
  // boxes, since other solids are only rasterised.
  for (const auto& corners : carve) AppendBytes(input, corners.data(), corners.size());
  const BakeKey key = KeyOf(input);
  if (const StoredBake* stored = Store().Find(key)) {
    // Publish still gets the current settings, so the crowd limits follow this call even when the
    // mesh is a kept one.
    return Publish(stored->data, stored->polygons, st);
  }
  float bmin[3], bmax[3];
  // Recast reads the vertices as a flat float array, so Vector3 must stay three packed floats.
  rcCalcBounds(&walkVerts[0].x, static_cast<int>(walkVerts.size()), bmin, bmax);
  const bool userBounds = st.boundsMin.x < st.boundsMax.x && st.boundsMin.y < st.boundsMax.y &&
                          st.boundsMin.z < st.boundsMax.z;
  if (userBounds) {
    for (int i = 0; i < 3; ++i) {
      bmin[i] = st.boundsMin[i];
      bmax[i] = st.boundsMax[i];
    }
  } else {
    // Raises the top by one agent height so that obstacles above the highest floor still fall
    // inside the grid and take away its clearance.
    bmax[1] += st.agentHeight;
  }
  rcConfig cfg{};
  cfg.cs = st.cellSize;
  cfg.ch = st.cellHeight;
  cfg.walkableSlopeAngle = st.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the grid is never more permissive than
  // the settings. The defaults give 10 cells of height, 2 of climb, and 0.5 / 0.3 = 1.67, so 2
  // cells (0.6 m) of radius.
  cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
  // Limits border edges to about 12 metres, in cells: 24 at a cell size of 0.5.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas are in cells. At 0.3 m, isolated regions under 64 cells (5.76 square metres) are
  // dropped, and those under 400 cells (36 square metres) are merged into a neighbour where
  // possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Widened before multiplying, since the product of two ints could overflow. The limit is
  // 16,777,216 cells, a square of about 1,229 m a side at 0.3 m.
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
  // Starts as 0, the null area. The marking call changes only triangles that face up within the
  // slope limit; steeper ones are still rasterised, but as blocked surface.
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
  // This filter must come before the ledge filter, whose effect it would override. It makes low
  // blocked tops within the climb height walkable; the next two remove ledges and places without
  // enough clearance.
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
    // A hull with fewer than three points covers no area from above.
    if (hull.size() < 3) continue;
    float hmin = corners[0].y, hmax = corners[0].y;
    for (const Vector3& v : corners) {
      hmin = std::min(hmin, v.y);
      hmax = std::max(hmax, v.y);
    }
    std::vector<float> flat;
    for (const Vector3& v : hull) {
      flat.push_back(v.x);
      // Only fills the coordinate triple; the height range is passed separately below.
      flat.push_back(hmin);
      flat.push_back(v.z);
    }
    // The range starts one agent height below the box because ground there lacks headroom. A box
    // from 1.5 to 2.5 with a 2.0 agent clears ground from -0.5 to 2.5, including a floor at 0.
    rcMarkConvexPolyArea(&b.ctx, flat.data(), static_cast<int>(hull.size()), hmin - st.agentHeight, hmax,
                         RC_NULL_AREA, *b.chf);
  }
  // Erosion comes after carving so that the agent radius is also kept from the boxes. The regions
  // are grown from the distance field, so that must be built first.
  if (!rcErodeWalkableArea(&b.ctx, cfg.walkableRadius, *b.chf) || !rcBuildDistanceField(&b.ctx, *b.chf) ||
      !rcBuildRegions(&b.ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    log::Error("nav: could not build the walkable regions");
    return false;
  }
  b.cset = rcAllocContourSet();
  b.pmesh = rcAllocPolyMesh();
  b.dmesh = rcAllocPolyMeshDetail();
  // Each step reads the previous one's result, and the short-circuit stops the chain at the first
  // failure.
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
  // The parameters only point into pmesh and dmesh, so both must outlive the dtCreateNavMeshData
  // call.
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
  // These three are in metres, unlike the cell counts in cfg.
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
  // The bytes are copied into the store, then Detour's buffer goes back through dtFree, matching
  // the allocator it came from.
  StoredBake baked{key, b.pmesh->npolys, std::vector<unsigned char>(data, data + size)};
  dtFree(data);
  // `baked` has been moved from, so the count comes from pmesh. Publish does not touch the store,
  // so the reference Add returns stays good throughout the call.
  return Publish(Store().Add(std::move(baked)).data, b.pmesh->npolys, st);
}

bool NavWorld::Impl::Publish(const std::vector<unsigned char>& bytes, int polygonCount,
                             const NavMeshBuildSettings& st) {
  // The old mesh is given up here, so a failure further down leaves no mesh at all.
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
    // The tile takes ownership of the buffer only when init succeeds; after a failure it must be
    // freed here.
    dtFree(data);
    FreeMesh();
    log::Error("nav: could not initialise the Detour mesh");
    return false;
  }
  query = dtAllocNavMeshQuery();
  crowd = dtAllocCrowd();
  // 2048 is the size of the search's node pool; a search that runs out of nodes yields only a
  // partial path.
  if (!query || dtStatusFailed(query->init(mesh, 2048)) || !crowd ||
      !crowd->init(st.maxAgents, st.maxAgentRadius, mesh)) {
    FreeMesh();
    log::Error("nav: could not initialise the mesh query or the crowd");
    return false;
  }
  // Starts from a copy of the crowd's preset so that the fields not set here keep their values.
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 7;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(0);
  // The crowd plans with its own filter, so it needs the same flag as the member filter; otherwise
  // the two could disagree on what is walkable.
  crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
  polygons = polygonCount;
  // Comes last because seating needs the finished crowd.
  for (NavMeshAgent* a : agents) Seat(*a);
  return true;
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
  // The checksum is computed before Put appends it, so it covers everything up to but not
  // including itself.
  Put(out, Checksum(out.data(), out.size()));
  // Written aside and renamed, so a reader never sees half a file.
  std::filesystem::path part = file;
  // Added to the full name, so levels.bin becomes levels.bin.part in the same directory and the
  // rename stays within one directory.
  part += ".part";
  {
    // The inner scope closes the stream before the file is renamed.
    std::ofstream stream(part, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(out.data()),
                 static_cast<std::streamsize>(out.size()));
    // Catches a failed open as well, because the stream stays in its failed state through write
    // and flush.
    if (!stream.flush()) {
      log::Error("nav: could not write the baked meshes to {}", part.string());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, file, error);
  if (error) {
    // A separate code, so a failed removal cannot replace the rename error in the log line.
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
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                         std::istreambuf_iterator<char>());
  auto refuse = [&file](const std::string& what) {
    log::Error("nav: baked meshes {}: {}; none of them is used, levels bake their own",
               file.string(), what);
    return false;
  };
  // The smallest valid file has 8 + 4 + 8 = 20 bytes. The size is tested first so that the
  // comparison and the subtraction below stay in range.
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
  // The result needs no check, since the size test above guarantees these four bytes.
  in.Get(count);
  if (count > kMaxFileBakes) {
    return refuse(fmt::format("{} meshes, more than {}", count, kMaxFileBakes));
  }
  // Entries wait here until the whole file has passed, so a refused file adds nothing to the
  // store.
  std::vector<StoredBake> loaded;
  for (uint32_t i = 0; i < count; ++i) {
    StoredBake b;
    int32_t polygons = 0;
    uint32_t size = 0;
    // The reader can run on into the checksum, so `at` is compared with `body` before the
    // subtraction, which would otherwise wrap. With body 100 and `at` 90, a size of 20 is refused
    // because only 10 bytes are left.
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
    // Copied out because the bytes in the vector need not be aligned for the header type.
    std::memcpy(&header, b.data.data(), sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION ||
        header.polyCount != polygons || polygons <= 0) {
      return refuse(
          fmt::format("mesh {} is not Detour data of version {}", i + 1, DT_NAVMESH_VERSION));
    }
    loaded.push_back(std::move(b));
  }
  if (in.at != body) return refuse("unexpected bytes after the last mesh");
  // Add skips keys already present and evicts the oldest above its limit, so a large file may not
  // stay in the store whole.
  for (StoredBake& b : loaded) Store().Add(std::move(b));
  return true;
}

}  // namespace platform
