/*
 * Builds a small town out of plain boxes and checks the scenery derived from it. Most tests go in
 * two steps: ReadSceneryLayout gathers buildings, lake and markers from the live scene, and
 * BuildScenery turns that layout into roads, trees, openings and shapes. The test of destroyed and
 * hidden buildings calls AppendScenery instead, which needs no layout from the caller. The
 * selected level is shared static state, so it must be set before a layout is read.
 */
#include "desktop/scenery.h"

#include <gtest/gtest.h>

#include "battle/uicontrol.h"
#include "platform/render/render_state.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::Scenery;
using desktop::SceneryLayout;
using testing_support::TestWorld;

// A small town as the level scene lays one out: two levels' markers, buildings by each (walls
// sunk half a metre into the flat ground) and the lake west of them.
class SceneryOfATown : public TestWorld {
 protected:
  struct House {
    const char* name;
    Vector3 at;  // on the ground plan; y ignored
    Vector3 size;
  };
  // The order matters: an opening's building number and the layout's building list are both
  // compared with positions in this list.
  const std::vector<House> houses{{"Building1_1", {60, 0, 20}, {12, 10, 9}},
                                  {"Building1_2", {-50, 0, 40}, {8, 6, 16}},
                                  {"Building2_1", {250, 0, -60}, {16, 14, 12}},
                                  {"Building2_2", {150, 0, 100}, {10, 8, 10}}};

  // Levelselected is static and outlives a test, and the marker ring test changes it, so each test
  // starts again from level 2.
  void SetUp() override { battle::UIcontrol::Levelselected = 2; }

  // `reversed` changes only the order in which the houses are made; names, places and sizes stay
  // the same.
  void BuildTown(bool reversed = false) {
    GameObject* levels = Make("Levels");
    for (const Vector3& m : {Vector3{0, 400, -100}, Vector3{200, 400, -200}}) {
      Make("Level", &levels->transform())->transform().SetPosition(m);
    }
    GameObject* town = Make("Town");
    std::vector<House> order = houses;
    if (reversed) std::reverse(order.begin(), order.end());
    for (const House& h : order) {
      // The centre is half the height less the sunk half metre: a house 10 high is centred at 4.5
      // and reaches from -0.5 to 9.5.
      Box(h.name, {h.at.x, h.size.y / 2 - 0.5f, h.at.z}, h.size, &town->transform());
    }
    const scenes::GroundRect& lake = scenes::kLake;
    // Centred at -1 and 2.6 high, the box has its top at -1 + 1.3 = 0.3, the lake surface the
    // layout test expects.
    Box("Lake", {(lake.minX + lake.maxX) / 2, -1.0f, (lake.minZ + lake.maxZ) / 2},
        {lake.maxX - lake.minX, 2.6f, lake.maxZ - lake.minZ});
  }
  GameObject* Box(const std::string& name, Vector3 at, Vector3 size, Transform* parent = nullptr) {
    GameObject* go = Make(name, parent);
    go->transform().SetPosition(at);
    go->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCube, size);
    return go;
  }
  // Strict comparisons leave the edge itself outside, so something that just touches a rectangle
  // does not count as in it.
  static bool Inside(const scenes::GroundRect& r, float x, float z) {
    return x > r.minX && x < r.maxX && z > r.minZ && z < r.maxZ;
  }
  // The house's ground rectangle, widened by `grown` on all four sides: Building1_1 grown by 0.5
  // covers x from 53.5 to 66.5 and z from 15 to 25.
  static scenes::GroundRect Footprint(const House& h, float grown) {
    return {h.at.x - h.size.x / 2 - grown, h.at.x + h.size.x / 2 + grown,
            h.at.z - h.size.z / 2 - grown, h.at.z + h.size.z / 2 + grown};
  }
  // Projects p on the line through a and b and clamps the result to the segment, so beyond an end
  // the distance is to that end point. The two ends must differ, as the squared length is the
  // divisor. For p (5, 3) and a segment from (0, 0) to (4, 0), t is 20 / 16, clamped to 1, and the
  // distance is that from (4, 0), about 3.16.
  static float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
  }
};

TEST_F(SceneryOfATown, TheLayoutIsReadFromTheScenesTownLakeAndMarkers) {
  BuildTown();
  const SceneryLayout layout = desktop::ReadSceneryLayout();
  ASSERT_EQ(layout.buildings.size(), houses.size());
  EXPECT_EQ(layout.buildings[2].object->name(), "Building2_1");
  EXPECT_EQ(layout.buildings[2].level, 2);
  EXPECT_TRUE(layout.hasLake);
  EXPECT_FLOAT_EQ(layout.lakeSurface, 0.3f);
  ASSERT_EQ(layout.markers.size(), 2u);
  EXPECT_EQ(layout.level, 2);
}

TEST_F(SceneryOfATown, NoTreeStandsOnARoadABuildingTheLakeOrADropZone) {
  BuildTown();
  const Scenery scenery = desktop::BuildScenery(desktop::ReadSceneryLayout());
  ASSERT_GE(scenery.roads.size(), houses.size()) << "a road from every door, and one between the markers";
  ASSERT_GT(scenery.trees.size(), 50u);
  const std::vector<scenes::GroundRect> zones{scenes::DropZone({0, 400, -100}),
                                              scenes::DropZone({200, 400, -200})};
  for (const Scenery::Tree& t : scenery.trees) {
    // Widening each forbidden rectangle by the crown's radius lets a test of the trunk's point
    // alone keep the whole crown out.
    const float x = t.base.x, z = t.base.z, r = t.crownRadius;
    for (const House& h : houses) EXPECT_FALSE(Inside(Footprint(h, r + 0.3f), x, z)) << h.name;
    for (const auto& zone : zones) {
      EXPECT_FALSE(Inside({zone.minX - r, zone.maxX + r, zone.minZ - r, zone.maxZ + r}, x, z));
    }
    const auto& l = scenes::kLake;
    EXPECT_FALSE(Inside({l.minX - r, l.maxX + r, l.minZ - r, l.maxZ + r}, x, z)) << "in the lake";
    for (const Scenery::Road& road : scenery.roads) {
      EXPECT_GE(DistanceToSegment({x, z}, road.from, road.to), road.width / 2 + r) << "on a road";
    }
  }
}

TEST_F(SceneryOfATown, EveryBuildingGetsADoorOnTheGroundAndWindowsInsideItsWalls) {
  BuildTown();
  const Scenery scenery = desktop::BuildScenery(desktop::ReadSceneryLayout());
  for (int i = 0; i < static_cast<int>(houses.size()); ++i) {
    const House& h = houses[static_cast<size_t>(i)];
    int doors = 0, windows = 0;
    // The walls start half a metre below ground, so their top is that much lower than the house's
    // height.
    const float top = h.size.y - 0.5f;
    for (const Scenery::Opening& o : scenery.openings) {
      if (o.building != i) continue;
      // On a wall: as far out from the centre as the wall along its normal, within its length.
      const Vector3 off = o.centre - Vector3(h.at.x, o.centre.y, h.at.z);
      // The normal tells which pair of walls the opening is on. Multiplying by its sign makes the
      // distance outward positive on either side: on the west wall of the 12 m wide Building1_1,
      // -6 * -1 gives 6, half the width.
      const bool acrossX = o.normal.x != 0.0f;
      const float out = acrossX ? off.x * o.normal.x : off.z * o.normal.z;
      const float along = acrossX ? off.z : off.x;
      const float half = acrossX ? h.size.x / 2 : h.size.z / 2;
      const float length = acrossX ? h.size.z : h.size.x;
      EXPECT_NEAR(out, half, 1e-3f) << h.name;
      EXPECT_LE(std::abs(along) + o.width / 2, length / 2) << h.name;
      EXPECT_LE(o.centre.y + o.height / 2, top) << h.name;
      if (o.door) {
        ++doors;
        EXPECT_NEAR(o.centre.y - o.height / 2, 0.0f, 1e-3f) << h.name << "'s door stands on the ground";
        EXPECT_GE(o.height, 2.0f);
      } else {
        ++windows;
        EXPECT_GE(o.centre.y - o.height / 2, 0.5f) << h.name << "'s window is above the ground";
      }
    }
    EXPECT_EQ(doors, 1) << h.name;
    EXPECT_GE(windows, 8) << h.name;
  }
}

TEST_F(SceneryOfATown, TheSameSceneGivesTheSameSceneryWhateverOrderItsObjectsWereMadeIn) {
  BuildTown();
  const Scenery first = desktop::BuildScenery(desktop::ReadSceneryLayout());
  // The markers and houses hang under Levels and Town, so naming the roots is enough; a step then
  // runs before the names are used again.
  for (const char* name : {"Levels", "Town", "Lake"}) Destroy(GameObject::Find(name));
  Step();
  BuildTown(true);
  const Scenery again = desktop::BuildScenery(desktop::ReadSceneryLayout());
  ASSERT_EQ(first.shapes.size(), again.shapes.size());
  ASSERT_FALSE(first.shapes.empty());
  for (size_t k = 0; k < first.shapes.size(); ++k) {
    // Matrices are compared exactly and by position, so both the values and the order of the
    // shapes must not depend on creation order.
    EXPECT_EQ(first.shapes[k].model, again.shapes[k].model) << k;
  }
  ASSERT_EQ(first.buildingShapes.size(), again.buildingShapes.size());
  for (size_t b = 0; b < first.buildingShapes.size(); ++b) {
    ASSERT_EQ(first.buildingShapes[b].size(), again.buildingShapes[b].size());
    for (size_t k = 0; k < first.buildingShapes[b].size(); ++k) {
      EXPECT_EQ(first.buildingShapes[b][k].model, again.buildingShapes[b][k].model);
    }
  }
}

TEST_F(SceneryOfATown, NothingIsDrawnForADestroyedOrHiddenBuilding) {
  BuildTown();
  auto inHouse = [](const std::vector<desktop::FigureShape>& shapes, const House& h) {
    int n = 0;
    for (const auto& s : shapes) {
      // The fourth column of a model matrix is its translation, so a shape counts by where its
      // origin lies. The half metre of margin takes in doors and windows centred on the wall
      // faces.
      const Vector3 c(s.model[3]);
      if (Inside(Footprint(h, 0.5f), c.x, c.z)) ++n;
    }
    return n;
  };
  std::vector<desktop::FigureShape> before;
  desktop::AppendScenery(before);
  // Without shapes at every house beforehand, the zeros expected below would prove nothing.
  for (const House& h : houses) ASSERT_GT(inHouse(before, h), 10) << h.name;

  Destroy(GameObject::Find("Building1_2"));
  GameObject::Find("Building2_1")->SetActive(false);
  Step();
  std::vector<desktop::FigureShape> after;
  desktop::AppendScenery(after);
  EXPECT_EQ(inHouse(after, houses[1]), 0);
  EXPECT_EQ(inHouse(after, houses[2]), 0);
  EXPECT_EQ(inHouse(after, houses[0]), inHouse(before, houses[0]));
  EXPECT_EQ(inHouse(after, houses[3]), inHouse(before, houses[3]));
}

TEST_F(SceneryOfATown, TheMarkerRingLiesAroundTheLevelsOwnMarker) {
  BuildTown();
  for (int level : {1, 2}) {
    battle::UIcontrol::Levelselected = level;
    // The markers hang 400 m up; the ring is looked for on the ground beneath them.
    const Vector3 marker = level == 1 ? Vector3{0, 0, -100} : Vector3{200, 0, -200};
    const Scenery scenery = desktop::BuildScenery(desktop::ReadSceneryLayout());
    int ring = 0;
    for (const auto& s : scenery.shapes) {
      const Vector3 c(s.model[3]);
      // Counts shapes centred 13.5 to 14.5 m from the marker and within half a metre of ground
      // level.
      if (std::abs(glm::length(Vector2(c.x - marker.x, c.z - marker.z)) - 14.0f) < 0.5f &&
          std::abs(c.y) < 0.5f) {
        ++ring;
      }
    }
    EXPECT_GE(ring, 24) << "level " << level;
  }
}

TEST_F(SceneryOfATown, TheWaterShowsOverEveryRiseOfTheRollingGroundItCovers) {
  BuildTown();
  SceneryLayout layout = desktop::ReadSceneryLayout();
  layout.terrain = true;  // the level's rolling ground rises above the lake box's top in places
  const Scenery scenery = desktop::BuildScenery(layout);
  const auto& l = scenes::kLake;
  const desktop::FigureShape* water = nullptr;
  for (const auto& s : scenery.shapes) {
    // The water is recognised by its width: the first entry of an unrotated model matrix is the
    // scale along x, which must equal the lake's.
    if (s.shape == desktop::Shape::kPlane && std::abs(s.model[0][0] - (l.maxX - l.minX)) < 1e-3f) water = &s;
  }
  ASSERT_NE(water, nullptr);
  EXPECT_FLOAT_EQ(water->color.a, 1.0f);
  const float surface = water->model[3][1];
  // Samples the lake every 2 m, starting 1 m in from its edges. ASSERT stops at the first point
  // where ground shows, instead of reporting each one.
  for (float x = l.minX + 1.0f; x <= l.maxX; x += 2.0f) {
    for (float z = l.minZ + 1.0f; z <= l.maxZ; z += 2.0f) {
      ASSERT_GT(surface, scenes::TerrainHeight(x, z)) << x << ", " << z;
    }
  }
}

}  // namespace
