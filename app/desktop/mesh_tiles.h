// A big static mesh (the level's terrain) cut into a grid of tiles across its ground plane,
// each tile a run of the index list with its own bounding box, so a view draws only the tiles
// it can see: a software OpenGL shades every vertex it is handed, on the drawing thread, in
// each camera's pass.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace platform {
struct MeshData;
}

namespace desktop {

// One tile: `indexCount` indices from `firstIndex` of TiledMesh::indices, and the box (in the
// mesh's own space) their triangles lie in.
struct MeshTile {
  int firstIndex = 0;
  int indexCount = 0;
  platform::Vector3 min{0.0f};
  platform::Vector3 max{0.0f};
};

struct TiledMesh {
  std::vector<unsigned> indices;  // every sound triangle once, tile after tile
  std::vector<MeshTile> tiles;    // rows of the grid along z, each row along x; empty ones left out
};

// The grid a mesh is cut into, tiles a side. A mesh of fewer than kTileTriangles triangles
// stays one tile: cutting it would cost more draw calls than the triangles it saves.
inline constexpr int kTilesAcross = 16;
inline constexpr int kTileTriangles = 2048;

// Cuts `mesh` into at most `across` x `across` tiles by where each triangle's centre lies on
// the x-z plane. Triangles with an index out of range are left out (the collider logs them).
TiledMesh TileMesh(const platform::MeshData& mesh, int across = kTilesAcross);

// A run of indices to draw: `count` from `first`.
struct IndexRange {
  int first = 0;
  int count = 0;
};

// The runs of `tiled.indices` whose tiles lie (even in part) inside the view of
// `modelViewProj` (the mesh's space to OpenGL clip space), neighbouring tiles joined into one
// run.
std::vector<IndexRange> VisibleRanges(const TiledMesh& tiled, const platform::Matrix4& modelViewProj);

}  // namespace desktop
