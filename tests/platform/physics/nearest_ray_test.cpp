#include "platform/physics/nearest_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// A stack under a downward ray: a trigger, a roof, a body with two boxes (cabin over chassis),
// the floor and a slab deep below it.
class NearestRay : public PhysicsTest {
 protected:
  void SetUp() override {
    Box("Trigger", {0, 8, 0}, {4, 0.2f, 4})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Box("Roof", {0, 6, 0}, {4, 0.2f, 4});
    car_ = Make("Car");
    car_->transform().SetPosition({0, 3, 0});
    car_->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (auto [name, y] : {std::pair{"Cabin", 3.5f}, std::pair{"Chassis", 2.5f}}) {
      GameObject* part = Make(name, &car_->transform());
      part->transform().SetPosition({0, y, 0});
      part->AddComponent<BoxCollider>()->SetSize({2, 0.4f, 4});
    }
    Floor();
    Box("Deep", {0, -50, 0}, {4, 1, 4});
    Step();
  }
  GameObject* car_ = nullptr;
};

TEST_F(NearestRay, GivesTheFirstAcceptedHitOfTheFullListBitForBitOrNoneWhenAllAreRefused) {
  const Vector3 origin(0.3f, 10.0f, 0.2f);
  struct Case {
    std::set<std::string> refused;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
  };
  const Case cases[] = {
      {{}, QueryTriggerInteraction::kIgnore, "Roof"},
      {{}, QueryTriggerInteraction::kCollide, "Trigger"},
      {{"Roof"}, QueryTriggerInteraction::kIgnore, "Cabin"},
      {{"Roof", "Cabin"}, QueryTriggerInteraction::kIgnore, "Chassis"},
      {{"Roof", "Cabin", "Chassis"}, QueryTriggerInteraction::kIgnore, "Floor"},
      {{"Roof", "Cabin", "Chassis", "Floor"}, QueryTriggerInteraction::kIgnore, "Deep"},
      {{"Roof", "Cabin", "Chassis", "Floor", "Deep"}, QueryTriggerInteraction::kIgnore, nullptr},
  };
  for (const Case& c : cases) {
    const auto accept = [&](const Collider& collider) {
      return c.refused.count(collider.gameObject()->name()) == 0;
    };
    const RaycastHit* reference = nullptr;
    const auto all = Physics::RaycastAll(origin, vec3::kDown, 1000.0f, kDefaultRaycastLayers, c.triggers);
    for (const RaycastHit& h : all) {
      if (accept(*h.collider)) {
        reference = &h;
        break;
      }
    }
    RaycastHit hit;
    const bool found =
        RaycastNearestAccepted(origin, vec3::kDown, 1000.0f, kDefaultRaycastLayers, c.triggers, accept, &hit);
    ASSERT_EQ(found, c.expected != nullptr) << c.refused.size();
    if (!found) continue;
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(hit.gameObject()->name(), c.expected);
    EXPECT_EQ(hit.collider.get(), reference->collider.get());
    EXPECT_EQ(hit.rigidbody.get(), reference->rigidbody.get());
    EXPECT_EQ(hit.point, reference->point) << c.expected;
    EXPECT_EQ(hit.normal, reference->normal) << c.expected;
    EXPECT_EQ(hit.distance, reference->distance) << c.expected;
  }
}

TEST_F(NearestRay, ObjectsLookedThroughAreSkippedWithEveryColliderUnderThem) {
  const Vector3 origin(0.3f, 10.0f, 0.2f);
  const auto notRoof = [](const Collider& c) { return c.gameObject()->name() != "Roof"; };
  const auto car = [this](const GameObject& go) { return &go == car_; };
  RaycastHit hit;
  ASSERT_TRUE(RaycastNearestAccepted(origin, vec3::kDown, 1000.0f, kDefaultRaycastLayers,
                                     QueryTriggerInteraction::kIgnore, notRoof, &hit, car));
  EXPECT_EQ(hit.gameObject()->name(), "Floor");
  // Without it the body's cabin is the nearest accepted hit.
  ASSERT_TRUE(RaycastNearestAccepted(origin, vec3::kDown, 1000.0f, kDefaultRaycastLayers,
                                     QueryTriggerInteraction::kIgnore, notRoof, &hit));
  EXPECT_EQ(hit.gameObject()->name(), "Cabin");
}

TEST_F(NearestRay, ARayThatIsNotFiniteIsRefusedWithALogLine) {
  const float nan = std::nanf("");
  log::Capture capture;
  RaycastHit hit;
  hit.distance = 7.0f;
  EXPECT_FALSE(RaycastNearestAccepted({0, nan, 0}, vec3::kDown, 10.0f, kDefaultRaycastLayers,
                                      QueryTriggerInteraction::kIgnore,
                                      [](const Collider&) { return true; }, &hit));
  EXPECT_EQ(hit.distance, 7.0f);
  EXPECT_TRUE(capture.Contains("the ray is not finite"));
}

}  // namespace
}  // namespace physics_test
