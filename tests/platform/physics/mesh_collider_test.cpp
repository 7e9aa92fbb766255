#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/physics/physics_internal.h"

namespace physics_test {
namespace {

class MeshTrees : public PhysicsTest {
 protected:
  // A square of ground 20 m across at y = 0, centred on the origin.
  static std::shared_ptr<MeshData> Square() {
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    return mesh;
  }
  MeshCollider* Ground(std::shared_ptr<MeshData> mesh) {
    auto* collider = Make("Terrain")->AddComponent<MeshCollider>();
    collider->SetMesh(std::move(mesh));
    Step();  // enters the world: its shape and tree are built
    return collider;
  }
  static const btOptimizedBvh* TreeOf(const MeshCollider* c) { return c->state().meshTree.get(); }
  static bool GroundBelow(float x, float z) {
    RaycastHit hit;
    return Physics::Raycast({x, 10, z}, {0, -1, 0}, hit, 50) && std::abs(hit.point.y) < 1e-3f;
  }
};

TEST_F(MeshTrees, EqualMeshesShareATreeAndAChangedMeshGetsItsOwn) {
  MeshCollider* first = Ground(Square());
  MeshCollider* same = Ground(Square());  // other triangles, the same contents
  ASSERT_NE(TreeOf(first), nullptr);
  EXPECT_EQ(TreeOf(first), TreeOf(same));

  // One corner pulled out to (30, 0, 30): the ground now reaches places the old tree's boxes
  // never covered, so a reused tree would let rays through there.
  auto stretched = Square();
  stretched->vertices[2] = {30, 0, 30};
  Destroy(first->gameObject());
  Destroy(same->gameObject());
  Step();
  MeshCollider* changed = Ground(stretched);
  EXPECT_NE(TreeOf(changed), nullptr);
  EXPECT_TRUE(GroundBelow(20, 15)) << "the stretched corner is solid";
  EXPECT_TRUE(GroundBelow(-5, 5));
  EXPECT_FALSE(GroundBelow(-15, 0));

  // Same counts, one index changed: another triangle list, another tree.
  auto flipped = Square();
  flipped->indices = {0, 2, 1, 1, 3, 2};
  const btOptimizedBvh* changedTree = TreeOf(changed);  // the cache keeps it alive
  Destroy(changed->gameObject());
  Step();
  MeshCollider* other = Ground(flipped);
  EXPECT_NE(TreeOf(other), changedTree);
  EXPECT_TRUE(GroundBelow(5, -5));
}

}  // namespace
}  // namespace physics_test
