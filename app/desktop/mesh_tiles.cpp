/*
 * Cuts a mesh's triangles into a grid on the x-z plane and later picks the index runs a camera
 * needs. TileMesh regroups the indices so that each tile's triangles are contiguous, and records a
 * box around them. VisibleRanges tests those boxes against the clip volume and relies on that same
 * order to merge neighbouring runs. Its ranges count into TiledMesh::indices, not into the mesh's
 * own index list.
 */
#include "desktop/mesh_tiles.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/physics/collider.h"

namespace desktop {

using platform::MeshData;
using platform::Matrix4;
using platform::Vector3;
using platform::Vector4;

TiledMesh TileMesh(const MeshData& mesh, int across) {
  TiledMesh out;
  const size_t count = mesh.vertices.size();
  std::vector<std::array<unsigned, 3>> triangles;
  triangles.reserve(mesh.indices.size() / 3);
  // The bounds start inside out so the first corner sets both. Only corners of kept triangles
  // count, so an unused vertex cannot stretch the grid.
  Vector3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= count ||
        static_cast<size_t>(b) >= count || static_cast<size_t>(c) >= count) {
      continue;
    }
    triangles.push_back({static_cast<unsigned>(a), static_cast<unsigned>(b), static_cast<unsigned>(c)});
    for (unsigned k : triangles.back()) {
      low = glm::min(low, mesh.vertices[k]);
      high = glm::max(high, mesh.vertices[k]);
    }
  }
  if (triangles.empty()) return out;
  const int n = triangles.size() < static_cast<size_t>(kTileTriangles) ? 1 : std::max(across, 1);
  // A mesh flat along an axis has no extent there; the tiny minimum keeps cell() from dividing by
  // zero.
  const Vector3 extent = glm::max(high - low, Vector3(1e-6f));
  auto cell = [&](float v, float from, float span) {
    // A centre on the far edge would fall one past the end: with n = 16, 160 of a span of 160
    // gives 16, clamped to 15.
    return std::clamp(static_cast<int>((v - from) / span * static_cast<float>(n)), 0, n - 1);
  };
  std::vector<std::vector<size_t>> members(static_cast<size_t>(n * n));
  for (size_t t = 0; t < triangles.size(); ++t) {
    const auto& tri = triangles[t];
    const Vector3 centre =
        (mesh.vertices[tri[0]] + mesh.vertices[tri[1]] + mesh.vertices[tri[2]]) / 3.0f;
    const int i = cell(centre.x, low.x, extent.x), j = cell(centre.z, low.z, extent.z);
    members[static_cast<size_t>(j * n + i)].push_back(t);
  }
  out.indices.reserve(triangles.size() * 3);
  for (const std::vector<size_t>& tile : members) {
    if (tile.empty()) continue;
    MeshTile m;
    m.firstIndex = static_cast<int>(out.indices.size());
    m.min = Vector3(std::numeric_limits<float>::max());
    m.max = Vector3(std::numeric_limits<float>::lowest());
    for (size_t t : tile) {
      for (unsigned k : triangles[t]) {
        out.indices.push_back(k);
        // The box grows from the corners, not the grid cell, because a triangle filed by its
        // centre can reach into neighbouring cells.
        m.min = glm::min(m.min, mesh.vertices[k]);
        m.max = glm::max(m.max, mesh.vertices[k]);
      }
    }
    m.indexCount = static_cast<int>(out.indices.size()) - m.firstIndex;
    out.tiles.push_back(m);
  }
  return out;
}

namespace {

// Whether any of the box lies inside the clip volume: it does not when all eight corners lie
// beyond one of the volume's six planes.
bool BoxInView(const Matrix4& mvp, const Vector3& min, const Vector3& max) {
  std::array<Vector4, 8> clip;
  for (int k = 0; k < 8; ++k) {
    const Vector3 corner{(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
    clip[static_cast<size_t>(k)] = mvp * Vector4(corner, 1.0f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      bool allBeyond = true;
      for (const Vector4& c : clip) {
        // Inside means -w <= c <= w, tested without dividing by w, which may be zero or negative
        // for corners behind the eye. With w = 10, x = 12 lies beyond side 1.
        if (side * c[axis] <= c.w) {
          allBeyond = false;
          break;
        }
      }
      if (allBeyond) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<IndexRange> VisibleRanges(const TiledMesh& tiled, const Matrix4& modelViewProj) {
  std::vector<IndexRange> out;
  for (const MeshTile& tile : tiled.tiles) {
    if (!BoxInView(modelViewProj, tile.min, tile.max)) continue;
    // Tiles follow each other in the index list, so runs 0..299 and 300..449 become one of 450; a
    // hidden tile between them leaves a gap and starts a new run.
    if (!out.empty() && out.back().first + out.back().count == tile.firstIndex) {
      out.back().count += tile.indexCount;
    } else {
      out.push_back({tile.firstIndex, tile.indexCount});
    }
  }
  return out;
}

}  // namespace desktop
