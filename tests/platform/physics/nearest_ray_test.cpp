/*
 * Checks RaycastNearestAccepted, with and without a SceneryRayCache, by asking for the same answer
 * another way. The first fixture stacks objects under one downward ray and compares the result
 * with the first entry of Physics::RaycastAll that passes the same accept rule. The second lays
 * out spots along x, fills a cache with a spot's ray, changes the scene there, then asks both
 * through the cache and without it. Points, normals and distances are compared exactly, so a
 * result that is merely close fails.
 */
#include "platform/physics/nearest_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// A stack under a downward ray: a trigger, a roof, a body with two boxes (cabin over chassis),
// the floor and a slab deep below it.
class NearestRay : public PhysicsTest {
 protected:
  // From y = 10 downwards the ray meets upper faces at 8.1 (trigger), 6.1 (roof), 3.7 (cabin) and
  // 2.7 (chassis), then the floor, and last Deep at -49.5. The expected names in the tests depend
  // on this order.
  void SetUp() override {
    Box("Trigger", {0, 8, 0}, {4, 0.2f, 4})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Box("Roof", {0, 6, 0}, {4, 0.2f, 4});
    car_ = Make("Car");
    car_->transform().SetPosition({0, 3, 0});
    // Kinematic, so the step at the end of the setup does not let the car fall out of its place in
    // the stack.
    car_->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (auto [name, y] : {std::pair{"Cabin", 3.5f}, std::pair{"Chassis", 2.5f}}) {
      GameObject* part = Make(name, &car_->transform());
      // A world position, not an offset from the car at y = 3: taken as local, 3.5 would put the
      // cabin at 6.5, above the roof.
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
    // Refusal goes by object name, so each further name in the table peels one more layer off the
    // stack.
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
    // Points into the list returned below, so that list has to stay alive until the comparisons
    // are done. Stopping at the first accepted entry relies on the list running from nearest to
    // farthest.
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
    // Without a hit there is no collider to read a name from, and the case is already settled by
    // the assertion above.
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
  // Matches the car's root object, which has no collider itself. Cabin and chassis are on its
  // children, so the skip has to reach them through their parent.
  const auto car = [this](const GameObject& go) { return &go == car_; };
  RaycastHit hit;
  ASSERT_TRUE(RaycastNearestAccepted(origin, vec3::kDown, 1000.0f, kDefaultRaycastLayers,
                                     QueryTriggerInteraction::kIgnore, notRoof, &hit, car));
  // The accept rule removes the roof and the skip rule removes both car boxes, which leaves the
  // floor as the next surface.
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
  // A marker value: the refused call must leave the caller's hit as it was, so 7 has to survive.
  hit.distance = 7.0f;
  EXPECT_FALSE(RaycastNearestAccepted({0, nan, 0}, vec3::kDown, 10.0f, kDefaultRaycastLayers,
                                      QueryTriggerInteraction::kIgnore,
                                      [](const Collider&) { return true; }, &hit));
  EXPECT_EQ(hit.distance, 7.0f);
  EXPECT_TRUE(capture.Contains("the ray is not finite"));
}

// Marks objects the ground rule below refuses, with everything under them.
class Refused : public Component {};

// One spot per case over a wide floor: a slab the downward ray meets first, and a marked stand
// off the ray.
class CachedRay : public PhysicsTest {
 protected:
  struct Spot {
    Vector3 at;
    GameObject* slab = nullptr;
    GameObject* stand = nullptr;
  };
  Spot MakeSpot(int index) {
    Spot spot;
    // Spots are 20 m apart while a slab reaches 2 m from its centre and a stand is 8 m off, so a
    // change at one spot does not touch a neighbour's ray.
    spot.at = {20.0f * static_cast<float>(index), 0.0f, 0.0f};
    spot.slab = Box("Slab", spot.at + Vector3(0, 5, 0), {4, 0.5f, 4});
    spot.stand = Make("Stand");
    spot.stand->transform().SetPosition(spot.at + Vector3(8, 0, 8));
    spot.stand->AddComponent<Refused>();
    return spot;
  }
  // Sends the same ray with the same rule either through the cache or, when cache is null,
  // straight to the uncached overload. The number 7 is the same for every spot, which the end of
  // the test uses to make two rays share it.
  static bool Ask(SceneryRayCache* cache, const Spot& spot, RaycastHit* hit) {
    // The answer depends on the object's parents as well as on its shape: a slab that gains the
    // component, or a parent that has it, becomes refused without moving.
    const auto accept = [](const Collider& c) { return !c.GetComponentInParent<Refused>(); };
    const Vector3 origin = spot.at + Vector3(0.3f, 10.0f, 0.2f);
    return cache ? RaycastNearestAccepted(*cache, 7, origin, vec3::kDown, 1000.0f, LayerMask::Only(0),
                                          QueryTriggerInteraction::kIgnore, accept, hit)
                 : RaycastNearestAccepted(origin, vec3::kDown, 1000.0f, LayerMask::Only(0),
                                          QueryTriggerInteraction::kIgnore, accept, hit);
  }
};

TEST_F(CachedRay, GivesBulletsAnswerBitForBitAndDropsItWhenWhatTheRayMeetsChanges) {
  struct Case {
    const char* change;
    std::function<void(const Spot&)> apply;
    const char* expected;  // the nearest accepted hit afterwards
  };
  const Case cases[] = {
      {"the slab moves",
       [this](const Spot& s) {
         // The same collider is hit, but its upper face goes from 5.25 to 6.25, so remembering
         // just the collider is not enough.
         s.slab->transform().SetPosition(s.at + Vector3(0, 6, 0));
         Step();
       },
       "Slab"},
      {"the slab turns on the spot",
       [this](const Spot& s) {
         // The centre stays put. The tilt about z is what moves the hit, as the ray passes 0.3 m
         // off centre; a turn about y would leave point and normal unchanged.
         s.slab->transform().SetRotation(quat::Euler({0, 0, 20}));
         Step();
       },
       "Slab"},
      {"a shelf is placed above the slab",
       [this](const Spot& s) { Box("Shelf", s.at + Vector3(0, 8, 0), {4, 0.5f, 4}); },
       "Shelf"},
      {"the slab is switched off", [](const Spot& s) { s.slab->SetActive(false); },
       "Floor"},
      {"the slab goes to a layer the ray leaves out",
       [this](const Spot& s) {
         // The ray's mask holds layer 0 alone, so on layer 3 the slab drops out of the query.
         s.slab->SetLayer(3);
         Step();
       },
       "Floor"},
      {"the slab is given a component the rule refuses",
       [](const Spot& s) { s.slab->AddComponent<Refused>(); }, "Floor"},
      {"the slab is put under the refused stand where it stands",
       [](const Spot& s) { s.slab->transform().SetParent(&s.stand->transform()); },
       "Floor"},
      {"a body comes between",
       [this](const Spot& s) {
         // Kinematic, so it hangs in the ray's path. The ray passes off its centre and meets it at
         // about y = 8.35, not at the top at 8.5.
         Ball("Ball", s.at + Vector3(0, 8, 0), 0.5f)->GetComponent<Rigidbody>()->SetIsKinematic(true);
       },
       "Ball"},
  };
  // Reaches 300 m to each side with its upper face at y = 0, so the last spot, at x = 140, still
  // has ground under it.
  Box("Floor", {0, -0.5f, 0}, {600, 1, 600});
  std::vector<Spot> spots;
  for (size_t i = 0; i < std::size(cases); ++i) spots.push_back(MakeSpot(static_cast<int>(i)));
  Step();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Spot& spot = spots[i];
    // A new cache for each case, so its hit count starts from zero.
    SceneryRayCache cache;
    RaycastHit first, again, plain;
    ASSERT_TRUE(Ask(&cache, spot, &first)) << c.change;
    ASSERT_TRUE(Ask(&cache, spot, &again)) << c.change;
    // The first question fills the cache and the second is answered from it. Without this check
    // the test could pass with a cache that remembers nothing.
    EXPECT_EQ(cache.hits(), 1u) << c.change;
    ASSERT_TRUE(Ask(nullptr, spot, &plain)) << c.change;
    EXPECT_EQ(again.collider.get(), plain.collider.get()) << c.change;
    EXPECT_EQ(again.point, plain.point) << c.change;
    EXPECT_EQ(again.normal, plain.normal) << c.change;
    EXPECT_EQ(again.distance, plain.distance) << c.change;

    c.apply(spot);
    RaycastHit cached, fresh;
    ASSERT_TRUE(Ask(nullptr, spot, &fresh)) << c.change;
    ASSERT_TRUE(Ask(&cache, spot, &cached)) << c.change;
    EXPECT_EQ(fresh.gameObject()->name(), c.expected) << c.change;
    // Guards the test itself: if the change left the hit point where it was, a stale cached answer
    // would look right.
    EXPECT_NE(fresh.point, plain.point) << c.change;
    EXPECT_EQ(cached.collider.get(), fresh.collider.get()) << c.change;
    EXPECT_EQ(cached.point, fresh.point) << c.change;
    EXPECT_EQ(cached.normal, fresh.normal) << c.change;
    EXPECT_EQ(cached.distance, fresh.distance) << c.change;
  }
  // A ray from elsewhere under a number already used gets its own answer.
  SceneryRayCache shared;
  RaycastHit there, reference;
  ASSERT_TRUE(Ask(&shared, spots[0], &there));
  ASSERT_TRUE(Ask(&shared, spots[2], &there));
  ASSERT_TRUE(Ask(nullptr, spots[2], &reference));
  EXPECT_EQ(there.collider.get(), reference.collider.get());
  EXPECT_EQ(there.point, reference.point);
  // Both questions used number 7 from different origins, so the second must not count as a hit.
  EXPECT_EQ(shared.hits(), 0u);
}

}  // namespace
}  // namespace physics_test
