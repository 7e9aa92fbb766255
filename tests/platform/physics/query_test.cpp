/*
 * Checks what ray casts, sphere casts and sphere overlaps report about a small scene, and when
 * changes to that scene become visible to them. The shared fixture puts three thin walls on the +z
 * axis, and each test aims from a start point or with a layer mask chosen so that one particular
 * wall is the expected answer. Scenes are queried straight after they are built, without a step,
 * while changes of layer, position and existence are checked after a Step. Extra objects are
 * placed away from the walls or beyond them so that the two do not mix.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "physics_fixture.h"

namespace physics_test {
namespace {

class Queries : public PhysicsTest {
 protected:
  // Three walls across the +z axis at z = 5 (layer 0), 10 (layer 8), 15 (trigger, layer 0).
  void SetUp() override {
    // The walls are 0.2 thick, so the face turned towards the origin lies 0.1 before the centre:
    // 4.9, 9.9 and 14.9. The distances expected below rest on this.
    near_ = Box("Near", {0, 0, 5}, {4, 4, 0.2f});
    far_ = Box("Far", {0, 0, 10}, {4, 4, 0.2f}, 8);
    trigger_ = Box("Trigger", {0, 0, 15}, {4, 4, 0.2f});
    trigger_->GetComponent<BoxCollider>()->SetIsTrigger(true);
  }
  GameObject* near_ = nullptr;
  GameObject* far_ = nullptr;
  GameObject* trigger_ = nullptr;
};

TEST_F(Queries, RaycastReportsTheNearestColliderWithPointNormalAndDistance) {
  RaycastHit hit;
  // The direction has length 2, yet the expected distance is 4.9 and not 2.45: distance is
  // measured in world units, whatever the length of the direction.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.gameObject(), near_);
  EXPECT_EQ(hit.rigidbody.get(), nullptr);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.0f));  // too short
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));
}

TEST_F(Queries, RaycastHonoursTheLayerMask) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::Only(8)));
  EXPECT_EQ(hit.gameObject(), far_);
  // Starting at z = 7 leaves Near behind the ray and the mask drops Far, so the trigger at 15 is
  // the first collider that can answer.
  ASSERT_TRUE(Physics::Raycast({0, 0, 7}, {0, 0, 1}, hit, 100, LayerMask::All().Without(8)));
  EXPECT_EQ(hit.gameObject(), trigger_);
  // Layer changes are seen from the next step on.
  near_->SetLayer(8);
  Step();
  // Near and Far now share layer 8, so the nearer one wins where Far was returned before.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::Only(8)));
  EXPECT_EQ(hit.gameObject(), near_);
}

TEST_F(Queries, RaycastTriggerPolicyDecidesWhetherTriggersAreHit) {
  RaycastHit hit;
  // z = 12 lies past both solid walls, which leaves the trigger as the only thing ahead. A hit or
  // a miss therefore depends on the trigger policy alone.
  const Vector3 from(0, 0, 12);
  EXPECT_TRUE(Physics::Raycast(from, {0, 0, 1}, hit, 100, LayerMask::All(), QueryTriggerInteraction::kCollide));
  EXPECT_FALSE(Physics::Raycast(from, {0, 0, 1}, hit, 100, LayerMask::All(), QueryTriggerInteraction::kIgnore));
  EXPECT_TRUE(Physics::Raycast(from, {0, 0, 1}, hit));  // the global default hits triggers
  Physics::SetQueriesHitTriggers(false);
  EXPECT_FALSE(Physics::Raycast(from, {0, 0, 1}, hit));
}

TEST_F(Queries, DisabledCollidersAndInactiveObjectsAreNotHitAndComeBack) {
  RaycastHit hit;
  // No Step follows the enabling and disabling here: the very next ray must already see the
  // change, unlike the layer change tested above.
  near_->GetComponent<BoxCollider>()->SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), far_);
  far_->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), trigger_);
  near_->GetComponent<BoxCollider>()->SetEnabled(true);
  far_->SetActive(true);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), near_);
  Destroy(near_);
  Step();
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), far_);
}

TEST_F(Queries, RaycastAllListsEveryHitNearestFirst) {
  auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject(), near_);
  EXPECT_EQ(hits[1].gameObject(), far_);
  EXPECT_EQ(hits[2].gameObject(), trigger_);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_LT(hits[1].distance, hits[2].distance);
  // Ignoring triggers leaves Near and Far, hence 2.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerMask::All(),
                                QueryTriggerInteraction::kIgnore).size(), 2u);
}

TEST_F(Queries, ObjectsMovedByCodeAreFoundAtTheirNewPlaceAfterAStep) {
  near_->transform().SetPosition({0, 0, 2});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);
}

TEST_F(Queries, SphereCastFindsWhatARayWouldMiss) {
  // The post spans x from 1.0 to 1.4, so a ray along x = 0 passes it by 1.0, while a sphere of
  // radius 1.5 reaches it. Contact with the edge at z = 29.8 comes when the centre is sqrt(1.5² -
  // 1.0²) = 1.12 before it, at a distance of about 8.68, inside the loose bounds below.
  GameObject* post = Box("Post", {1.2f, 0, 30}, {0.4f, 4, 0.4f});
  RaycastHit hit;
  ASSERT_FALSE(Physics::Raycast({0, 0, 20}, {0, 0, 1}, hit));
  ASSERT_TRUE(Physics::SphereCast({0, 0, 20}, 1.5f, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.gameObject(), post);
  EXPECT_GT(hit.distance, 7.0f);
  EXPECT_LT(hit.distance, 10.0f);
}

TEST_F(Queries, OverlapSphereReturnsExactlyTheCollidersWithinTheRadius) {
  GameObject* centre = Ball("Centre", {100, 0, 0}, 0.5f, false);
  GameObject* inside = Ball("Inside", {104.4f, 0, 0}, 0.5f, false);    // surface at 3.9
  GameObject* outside = Ball("Outside", {104.6f, 0, 0}, 0.5f, false);  // surface at 4.1
  GameObject* crate = Box("Crate", {100, 0, 4.4f}, {1, 1, 1});          // face at 3.9
  GameObject* far = Box("FarCrate", {100, 0, -4.6f}, {1, 1, 1});        // face at 4.1
  // Only 2 away from the centre of the query, so the layer mask is the one thing that keeps it out
  // of the result.
  GameObject* hidden = Ball("Hidden", {100, 2, 0}, 0.5f, false);
  hidden->SetLayer(9);
  auto found = Physics::OverlapSphere({100, 0, 0}, 4.0f, LayerMask::All().Without(9));
  // Looks the object up anywhere in the result, so the test does not depend on the order of the
  // colliders.
  auto has = [&](GameObject* go) {
    return std::any_of(found.begin(), found.end(), [&](Collider* c) { return c->gameObject() == go; });
  };
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(has(centre));
  EXPECT_TRUE(has(inside));
  EXPECT_TRUE(has(crate));
  EXPECT_FALSE(has(outside));
  EXPECT_FALSE(has(far));
  EXPECT_FALSE(has(hidden));
}

TEST_F(Queries, OverlapSphereSeesCompoundChildrenOneByOne) {
  GameObject* bot = Make("Bot");
  bot->transform().SetPosition({50, 0, 0});
  bot->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* head = Make("NeckHead", &bot->transform());
  head->transform().SetLocalPosition({0, 1.6f, 0});
  head->AddComponent<SphereCollider>()->SetRadius(0.2f);
  GameObject* leg = Make("Leg", &bot->transform());
  leg->transform().SetLocalPosition({0, -5, 0});
  leg->AddComponent<SphereCollider>()->SetRadius(0.2f);
  // The query sits on the head at y = 1.6. The leg is 6.6 lower and must stay out although it
  // belongs to the same body, so the result lists single colliders and not whole bodies.
  auto found = Physics::OverlapSphere({50, 1.6f, 0}, 1.0f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject(), head);
  EXPECT_EQ(found[0]->attachedRigidbody(), bot->GetComponent<Rigidbody>());
}

TEST_F(Queries, MeshColliderIsHitWithItsTriangle) {
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  // Both triangles are wound so that cross(second - first, third - first) points to +y, for the
  // first one (0, 400, 0). The upward normal expected below depends on this order.
  mesh->indices = {0, 2, 1, 0, 3, 2};
  GameObject* ground = Make("Terrain");
  ground->transform().SetPosition({0, -20, 0});
  ground->AddComponent<MeshCollider>()->SetMesh(mesh);
  RaycastHit hit;
  // x = 3, z = 1 lies off the diagonal x = z that the two triangles share, so the hit falls
  // clearly inside one of them.
  ASSERT_TRUE(Physics::Raycast({3, -10, 1}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject(), ground);
  EXPECT_NEAR(hit.point.y, -20, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  EXPECT_GE(hit.triangleIndex, 0);
}

TEST_F(Queries, BadInputIsRejectedWithALogLine) {
  log::Capture capture;
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({NAN, 0, 0}, {0, 0, 1}, hit));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));  // no direction: nothing hit
  EXPECT_TRUE(capture.Contains(log::Level::kError, "not finite"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "OverlapSphere"));
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 7 points past the two vertices, and the log line must name it.
  mesh->indices = {0, 1, 7};
  Make("Broken")->AddComponent<MeshCollider>()->SetMesh(mesh);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "index 7"));
  // The world must still be able to step while an object with a refused mesh is in it.
  Step();
}

}  // namespace
}  // namespace physics_test
