#include "desktop/mesh_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/collider.h"
#include "scenes/ingame1.h"

namespace {

using namespace platform;
using desktop::IndexRange;
using desktop::TiledMesh;

// The level's ground: 80 x 80 cells of rolling terrain across the whole field.
MeshData Ground() {
  constexpr int kCells = 80;
  const float cell = scenes::kFieldSize / kCells;
  MeshData mesh;
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      const float x = -scenes::kFieldSize / 2 + static_cast<float>(i) * cell;
      const float z = -scenes::kFieldSize / 2 + static_cast<float>(j) * cell;
      mesh.vertices.emplace_back(x, scenes::TerrainHeight(x, z), z);
    }
  }
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
  }
  return mesh;
}

// A camera at `eye` looking at `at`, seeing from `nearPlane` to `farPlane` metres.
Matrix4 Look(Vector3 eye, Vector3 at, float nearPlane = 0.3f, float farPlane = 2000.0f) {
  return glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, nearPlane, farPlane) *
         glm::lookAt(eye, at, Vector3(0, 1, 0));
}

int Drawn(const std::vector<IndexRange>& ranges) {
  int n = 0;
  for (const IndexRange& r : ranges) n += r.count;
  return n;
}

// Whether the tile whose triangles cover the ground at (x, z) is in one of the ranges.
bool TileAtDrawn(const TiledMesh& tiled, const std::vector<IndexRange>& ranges, float x, float z) {
  for (const desktop::MeshTile& t : tiled.tiles) {
    if (x < t.min.x || x > t.max.x || z < t.min.z || z > t.max.z) continue;
    for (const IndexRange& r : ranges) {
      if (t.firstIndex >= r.first && t.firstIndex + t.indexCount <= r.first + r.count) return true;
    }
    return false;
  }
  ADD_FAILURE() << "no tile at " << x << ", " << z;
  return false;
}

TEST(MeshTiles, TheGroundIsCutIntoTilesThatKeepEveryTriangleOnce) {
  const MeshData ground = Ground();
  const TiledMesh tiled = desktop::TileMesh(ground);
  EXPECT_EQ(tiled.tiles.size(), 16u * 16u);
  ASSERT_EQ(tiled.indices.size(), ground.indices.size());
  auto triangles = [](auto begin, auto end) {
    std::vector<std::array<int, 3>> out;
    for (auto it = begin; it != end; it += 3) {
      out.push_back({static_cast<int>(it[0]), static_cast<int>(it[1]), static_cast<int>(it[2])});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(triangles(tiled.indices.begin(), tiled.indices.end()),
            triangles(ground.indices.begin(), ground.indices.end()));
  // The tiles follow one another through the index list and their boxes hold their triangles.
  int next = 0;
  for (const desktop::MeshTile& t : tiled.tiles) {
    EXPECT_EQ(t.firstIndex, next);
    next += t.indexCount;
    for (int k = t.firstIndex; k < t.firstIndex + t.indexCount; ++k) {
      const Vector3& v = ground.vertices[tiled.indices[static_cast<size_t>(k)]];
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(v, t.min)) && glm::all(glm::lessThanEqual(v, t.max)));
    }
  }
}

TEST(MeshTiles, AViewDrawsTheTilesInsideItAndLeavesOutTheRest) {
  const MeshData ground = Ground();
  const TiledMesh tiled = desktop::TileMesh(ground);
  const int whole = static_cast<int>(ground.indices.size());
  const float half = scenes::kFieldSize / 2;

  // From high over the middle, straight down or on the map's flat projection, all of it, in one run.
  const Matrix4 map = glm::ortho(-half, half, -half, half, 1.0f, 3000.0f) *
                      glm::lookAt(Vector3(0, 1500, 0), Vector3(0), Vector3(0, 0, 1));
  const Matrix4 high = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 5000.0f) *
                       glm::lookAt(Vector3(0, 1500, 0), Vector3(0), Vector3(0, 0, 1));
  for (const Matrix4& above : {map, high}) {
    const std::vector<IndexRange> ranges = desktop::VisibleRanges(tiled, above);
    EXPECT_EQ(Drawn(ranges), whole);
    EXPECT_EQ(ranges.size(), 1u);
  }

  // Over a shoulder near the west edge, looking east to 250 m: the ground ahead, not what lies
  // behind or beyond.
  const Matrix4 shoulder = Look({-700, scenes::TerrainHeight(-700, 0) + 2, 0}, {-600, 0, 0}, 0.3f, 250);
  const std::vector<IndexRange> ahead = desktop::VisibleRanges(tiled, shoulder);
  EXPECT_TRUE(TileAtDrawn(tiled, ahead, -650, 0));
  EXPECT_TRUE(TileAtDrawn(tiled, ahead, -500, 100));
  EXPECT_FALSE(TileAtDrawn(tiled, ahead, -790, 0));   // behind the eye
  EXPECT_FALSE(TileAtDrawn(tiled, ahead, -600, 700));  // far off to the side
  EXPECT_FALSE(TileAtDrawn(tiled, ahead, 0, 0));       // past the view's end
  EXPECT_LT(Drawn(ahead), whole / 10);

  // The same look through the far camera (200 m on): the ground under the eye is left out.
  const Matrix4 far = Look({-700, scenes::TerrainHeight(-700, 0) + 2, 0}, {-600, 0, 0}, 200, 2000);
  const std::vector<IndexRange> beyond = desktop::VisibleRanges(tiled, far);
  EXPECT_FALSE(TileAtDrawn(tiled, beyond, -650, 0));
  EXPECT_TRUE(TileAtDrawn(tiled, beyond, 0, 0));

  // A moved mesh is seen where it now lies: shifted a field east, the look sees none of it.
  const Matrix4 moved = shoulder * glm::translate(Matrix4(1.0f), Vector3(0, 0, 3 * half));
  EXPECT_TRUE(desktop::VisibleRanges(tiled, moved).empty());
}

TEST(MeshTiles, ASmallMeshStaysOneTileAndBadTrianglesAreLeftOut) {
  MeshData box;
  box.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  box.indices = {0, 2, 1, 1, 2, 3, 0, 1, 9, 2, -1, 3};
  const TiledMesh tiled = desktop::TileMesh(box);
  ASSERT_EQ(tiled.tiles.size(), 1u);
  EXPECT_EQ(tiled.indices, (std::vector<unsigned>{0, 2, 1, 1, 2, 3}));
  EXPECT_EQ(tiled.tiles[0].indexCount, 6);
  EXPECT_TRUE(desktop::TileMesh(MeshData{}).tiles.empty());
}

}  // namespace
