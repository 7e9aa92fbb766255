/*
 * Bakes a small physics world into a navigation mesh, then queries it, walks agents over it, bakes
 * it again and sends it through a file. The fixture builds the ground and the obstacle before each
 * test but leaves the bake to the test, because some tests need an agent, a changed collider or an
 * emptied store to be in place first. Walking happens as the world is stepped, so those tests set
 * a destination, step on and then read the transform. The tests of stored meshes compare a running
 * count of built bakes before and after a call, which tells a reused mesh from a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/services/temp_folder.h"
#include "support/test_world.h"

namespace {

using namespace platform;

class Nav : public testing_support::TestWorld {
 protected:
  // A 40 x 40 floor with a wall across the middle (z = 0) from x = -15 to x = 15.
  void SetUp() override {
    GameObject* floor = Make("Floor");
    // The box is 1 high and centred at y = -0.5, so the ground the agents walk on lies at y = 0.
    floor->transform().SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->SetSize({40, 1, 40});
    // The bake needs at least one walkable collider and fails without it. The wall is left
    // unmarked.
    box->SetWalkable(true);
    GameObject* wall = Make("Wall");
    // Centred at 1.5 with height 3, the wall stands on the floor. Its ends at x = -15 and 15 leave
    // 5 m of floor on either side to walk through.
    wall->transform().SetPosition({0, 1.5f, 0});
    wall->AddComponent<BoxCollider>()->SetSize({30, 3, 1});
  }
  NavMeshAgent* Agent(const std::string& name, const Vector3& pos) {
    GameObject* go = Make(name);
    // The position is set before the agent component is added, so the agent starts out at pos and
    // not at the origin.
    go->transform().SetPosition(pos);
    return go->AddComponent<NavMeshAgent>();
  }
};

TEST_F(Nav, BakeCarvesTheWallOutOfTheFloor) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({10, 0, 10}, hit, 1.0f));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.25f);
  // Inside the wall and within the agent radius of it there is no mesh.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.6f));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -10}, {0, 0, 10}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::kPathComplete);
  // A straight way has just two corners, its start and its end, so a third one proves a bend.
  ASSERT_GE(path.corners.size(), 3u);  // around an end of the wall
  bool aroundTheEnd = false;
  for (const Vector3& c : path.corners) aroundTheEnd = aroundTheEnd || std::fabs(c.x) > 14.5f;
  EXPECT_TRUE(aroundTheEnd);
}

TEST_F(Nav, AgentWalksAroundTheWallAndStopsWithinItsStoppingDistance) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshAgent* agent = Agent("Bot", {0, 0, -10});
  agent->SetSpeed(5);
  agent->SetStoppingDistance(1.5f);
  // The call accepts the request but does not wait for a route: until the next step the path is
  // pending and the remaining distance reads as infinity.
  ASSERT_TRUE(agent->SetDestination({0, 0, 10}));
  EXPECT_TRUE(agent->pathPending());
  EXPECT_EQ(agent->remainingDistance(), std::numeric_limits<float>::infinity());
  Step();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  // By way of a wall end at x = 15 the distance is about 2 * sqrt(15² + 10²) = 36 m, so 30
  // separates the detour from the straight line.
  EXPECT_GT(agent->remainingDistance(), 30.0f);  // the way round, not the straight 20 m
  float maxAbsX = 0;
  for (int i = 0; i < 750; ++i) {
    Step();
    const Vector3 p = agent->transform()->position();
    maxAbsX = std::max(maxAbsX, std::fabs(p.x));
    // The check applies only alongside the wall, as crossing z = 0 is right beyond its ends. With
    // a radius of 0.5 the agent's centre must keep 0.5 + 0.5 - 0.05 = 0.95 m from the wall's
    // middle plane.
    if (std::fabs(p.x) < 14.5f) {
      EXPECT_FALSE(std::fabs(p.z) < 0.5f + agent->radius() - 0.05f) << "walked through the wall";
    }
  }
  const Vector3 p = agent->transform()->position();
  EXPECT_GT(maxAbsX, 14.5f);
  EXPECT_LE(Distance(p, {0, 0, 10}), 1.5f + 0.1f);
  EXPECT_GT(Distance(p, {0, 0, 10}), 1.0f);  // stopped, did not walk on to the goal
  EXPECT_LT(Magnitude(agent->velocity()), 0.2f);
  // Arriving within the stopping distance also ends the path, although the goal point itself was
  // not reached.
  EXPECT_FALSE(agent->hasPath());
}

TEST_F(Nav, FortyAgentsReachASharedGoalWithoutOverlapping) {
  ASSERT_TRUE(NavMesh::Bake());
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 40; ++i) {
    // Rows of ten, 4 m apart in x and 3 m in z: i = 23 gives x = -18 + 12 = -6 and z = -17 + 6 =
    // -11. All rows lie at z = -8 or less, so the whole crowd has to get round the wall to the
    // goal at z = 12.
    NavMeshAgent* a = Agent("Bot" + std::to_string(i), {-18.0f + (i % 10) * 4.0f, 0, -17.0f + (i / 10) * 3.0f});
    a->SetSpeed(4);
    a->SetStoppingDistance(3.0f);
    agents.push_back(a);
  }
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination({0, 0, 12}));
  RunFor(40.0f);
  int near = 0;
  float closest = 1e9f;
  for (size_t i = 0; i < agents.size(); ++i) {
    const Vector3 p = agents[i]->transform()->position();
    // Forty agents of radius 0.5 cover about 31 m² of floor and cannot share one point, so up to 8
    // m from the goal counts as arrived.
    near += Distance(p, {0, 0, 12}) < 8.0f ? 1 : 0;
    // Starting at i + 1 measures each pair once and keeps an agent from being compared with
    // itself, which would give a distance of 0.
    for (size_t j = i + 1; j < agents.size(); ++j) {
      closest = std::min(closest, Distance(p, agents[j]->transform()->position()));
    }
  }
  EXPECT_EQ(near, 40);
  EXPECT_GT(closest, 2 * 0.5f * 0.8f);  // radii 0.5: at most a slight squeeze
}

TEST_F(Nav, WalkingAgentsTurnUprightToFaceTheWayTheyGo) {
  ASSERT_TRUE(NavMesh::Bake());
  struct Case {
    Vector3 from, to;
  };
  // Starting with forward +z: right, left, straight on and straight back.
  for (const Case& c : {Case{{-8, 0, 10}, {8, 0, 10}}, Case{{8, 0, 10}, {-8, 0, 10}},
                        Case{{0, 0, 3}, {0, 0, 18}}, Case{{0, 0, 18}, {0, 0, 3}}}) {
    NavMeshAgent* agent = Agent("Bot", c.from);
    // At 720 degrees a second even the full turn for the straight-back case takes a quarter of a
    // second.
    agent->SetAngularSpeed(720);
    ASSERT_TRUE(agent->SetDestination(c.to));
    // The agent must still be walking when it is checked, since one that has arrived has no
    // velocity to take a direction from. The ways are 15 and 16 m long.
    Step(50);
    const Vector3 heading = Normalized(c.to - c.from);
    const Transform& t = *agent->transform();
    EXPECT_GT(Dot(Normalized(agent->velocity()), heading), 0.99f) << ToString(c.to);
    // A dot product above 0.99 allows about 8 degrees between the facing and the way. The 0.999
    // for the up axis allows under 3 degrees of tilt.
    EXPECT_GT(Dot(t.forward(), heading), 0.99f) << ToString(c.to);
    EXPECT_GT(t.up().y, 0.999f) << ToString(c.to);
    // The agent goes before the next case starts, or two of them would be on the floor together
    // and could steer round each other.
    Destroy(agent->gameObject());
    Step();
  }
}

TEST_F(Nav, StopKeepsTheDestinationAndResumeWalksOn) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshAgent* agent = Agent("Bot", {10, 0, 10});
  ASSERT_TRUE(agent->SetDestination({-10, 0, 10}));
  Step(50);
  const float x = agent->transform()->position().x;
  agent->Stop();
  Step(50);
  // Braking from 3.5 m/s at 8 m/s² takes 3.5² / (2 * 8) = 0.77 m, which the 1 m tolerance covers.
  EXPECT_NEAR(agent->transform()->position().x, x, 1.0f);  // brakes (3.5 m/s at 8 m/s²), then stands
  EXPECT_LT(Magnitude(agent->velocity()), 0.1f);
  // No new destination is given here, so reaching x = -10 shows that the one from before the stop
  // was kept.
  agent->Resume();
  Step(300);
  EXPECT_NEAR(agent->transform()->position().x, -10, 0.2f);
}

TEST_F(Nav, UnreachableDestinationStopsTheAgentInsteadOfJittering) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshAgent* agent = Agent("Bot", {10, 0, 10});
  log::Capture capture;
  EXPECT_FALSE(agent->SetDestination({500, 0, 500}));
  EXPECT_TRUE(capture.Contains("not on the nav mesh"));
  const Vector3 start = agent->transform()->position();
  Step(50);
  EXPECT_LT(Distance(agent->transform()->position(), start), 0.01f);
  EXPECT_FALSE(agent->hasPath());
}

TEST_F(Nav, EachAgentReportsOnlyItsFirstDestinationOffTheMesh) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshAgent* first = Agent("First", {10, 0, 10});
  NavMeshAgent* second = Agent("Second", {-10, 0, 10});
  Step();
  log::Capture capture;
  // Ten refused calls, y = 400 down to 310. The point is above good ground, so its height alone
  // puts it off the mesh.
  for (float y = 400; y > 300; y -= 10) EXPECT_FALSE(first->SetDestination({10, y, 10}));
  EXPECT_EQ(capture.Count("'First': destination"), 1u);
  // An accepted destination in between must not rearm the report: the refusal after it leaves the
  // count for this agent at 1.
  EXPECT_TRUE(first->SetDestination({12, 0, 12}));
  EXPECT_FALSE(first->SetDestination({500, 0, 500}));
  EXPECT_FALSE(second->SetDestination({500, 0, 500}));
  EXPECT_EQ(capture.Count("'First': destination"), 1u);
  EXPECT_EQ(capture.Count("'Second': destination"), 1u);
}

TEST_F(Nav, WarpAndCodeMovesLandOnTheMeshAndOffMeshMovesAreClampedBack) {
  ASSERT_TRUE(NavMesh::Bake());
  NavMeshAgent* agent = Agent("Bot", {10, 0, 10});
  Step();
  EXPECT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->Warp({-10, 0.7f, -10}));
  EXPECT_NEAR(agent->transform()->position().y, 0.0f, 0.25f);
  // Moved by code just outside the floor's edge: clamped to the nearest mesh point.
  agent->transform()->SetPosition({20.5f, 0, 5});
  Step(2);
  const Vector3 p = agent->transform()->position();
  // The mesh ends an agent radius short of the floor's edge, at about 20 - 0.5 = 19.5. The bound
  // of 19.6 leaves 0.1 for the cell size.
  EXPECT_LT(p.x, 20.0f - 0.4f);
  EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(Nav, AgentCreatedBeforeTheBakeJoinsTheCrowdAfterIt) {
  NavMeshAgent* agent = Agent("Early", {5, 0, 5});
  EXPECT_FALSE(agent->isOnNavMesh());
  ASSERT_TRUE(NavMesh::Bake());
  // No step comes between the bake and this check, so the bake itself has to take in agents that
  // already exist.
  EXPECT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination({5, 0, 15}));
  Step(200);
  EXPECT_NEAR(agent->transform()->position().z, 15, 0.2f);
}

TEST_F(Nav, BakeWithoutWalkableGroundFailsWithALogLine) {
  GameObject::Find("Floor")->GetComponent<BoxCollider>()->SetWalkable(false);
  log::Capture capture;
  EXPECT_FALSE(NavMesh::Bake());
  EXPECT_TRUE(capture.Contains(log::Level::kError, "no walkable collider"));
  NavMeshBuildSettings bad;
  bad.cellSize = 0;
  EXPECT_FALSE(NavMesh::Bake(bad));
  NavMeshHit hit;
  // Even a 5 m search finds nothing, so a failed bake leaves no mesh that could be queried.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5));
}

}  // namespace

namespace {

using namespace platform;

// A second bake of the same world reuses the first one's mesh; a moved obstacle must not.
TEST_F(Nav, BakingAgainAfterAnObstacleMovedCarvesItsNewPlace) {
  ASSERT_TRUE(NavMesh::Bake());
  const int polygons = NavWorld::Get()->polygonCount();
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavWorld::Get()->polygonCount(), polygons);
  NavMeshHit hit;
  // The cut reaches 0.5 of wall plus 0.5 of agent radius, 1 m from the wall's middle, so a 0.6 m
  // search from there cannot touch ground.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.6f));
  GameObject* wall = GameObject::Find("Wall");
  ASSERT_NE(wall, nullptr);
  wall->transform().SetPosition({0, 1.5f, 12});
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.6f)) << "the old place is ground again";
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 12}, hit, 0.6f)) << "the new place is carved";
  // And back: the first mesh again.
  wall->transform().SetPosition({0, 1.5f, 0});
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavWorld::Get()->polygonCount(), polygons);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.6f));
}

}  // namespace

namespace {

using namespace platform;
using testing_support::TempFolder;

// The mesh's answers that agents rely on: the way from one side of the wall to the other.
std::vector<Vector3> WayAcross() {
  NavMeshPath path;
  // A failed query gives an empty list, which the size checks of the callers then reject.
  if (!NavMesh::CalculatePath({0, 0, -10}, {0, 0, 10}, path)) return {};
  return path.corners;
}

TEST_F(Nav, AKeptMeshServesTheSameInputAndAMovedObstacleIsBakedAfresh) {
  // Emptying the store first makes the next bake a real build, whatever tests that ran earlier in
  // the process left in it.
  NavMesh::ForgetStoredBakes();
  // The count is compared with this starting value and not with 0, because earlier tests may have
  // raised it.
  const int built = NavMesh::builtBakeCount();
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavMesh::builtBakeCount(), built + 1);
  const std::vector<Vector3> around = WayAcross();
  ASSERT_GE(around.size(), 3u);
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavMesh::builtBakeCount(), built + 1) << "the same input was built again";
  EXPECT_EQ(NavMesh::storedBakeCount(), 1u);
  EXPECT_EQ(WayAcross(), around);
  // Other settings are another input, even over the same geometry.
  NavMeshBuildSettings finer;
  finer.cellSize = 0.25f;
  ASSERT_TRUE(NavMesh::Bake(finer));
  EXPECT_EQ(NavMesh::builtBakeCount(), built + 2);
  // The wall moved off the straight line: the way across is straight now.
  GameObject::Find("Wall")->transform().SetPosition({0, 1.5f, 15});
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavMesh::builtBakeCount(), built + 3);
  // One entry each for the default settings, the finer cells and the moved wall: a new input is
  // stored beside the older ones.
  EXPECT_EQ(NavMesh::storedBakeCount(), 3u);
  const std::vector<Vector3> straight = WayAcross();
  // The wall now covers z = 14.5 to 15.5, beyond the goal at z = 10, which leaves just the start
  // and the end as corners.
  EXPECT_EQ(straight.size(), 2u);
  EXPECT_NE(straight, around);
}

TEST_F(Nav, SavedMeshesLoadBackAndServeALaterBakeWithoutBuildingIt) {
  TempFolder folder;
  const auto file = folder.path() / "meshes.bin";
  NavMesh::ForgetStoredBakes();
  ASSERT_TRUE(NavMesh::Bake());
  const std::vector<Vector3> around = WayAcross();
  const int polygons = NavWorld::Get()->polygonCount();
  ASSERT_TRUE(NavMesh::SaveBakes(file));
  // A finished save must not leave its partial file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "meshes.bin.part"));
  {
    log::Capture capture;
    const auto nowhere = folder.path() / "missing" / "meshes.bin";
    EXPECT_FALSE(NavMesh::SaveBakes(nowhere));
    EXPECT_TRUE(capture.Contains(log::Level::kError, nowhere.string()));
  }
  // Both the store and the mesh in use are dropped, so what the next bake finds can have come from
  // the file alone.
  NavMesh::ForgetStoredBakes();
  NavMesh::Clear();
  ASSERT_TRUE(NavMesh::LoadBakes(file));
  EXPECT_EQ(NavMesh::storedBakeCount(), 1u);
  // Taken after the load, so the comparison below covers the bake by itself.
  const int built = NavMesh::builtBakeCount();
  ASSERT_TRUE(NavMesh::Bake());
  EXPECT_EQ(NavMesh::builtBakeCount(), built) << "built again instead of using the loaded mesh";
  EXPECT_EQ(NavWorld::Get()->polygonCount(), polygons);
  EXPECT_EQ(WayAcross(), around);
}

// FNV-1a 64, the file's checksum, so a test can damage the inside of a file consistently.
void Reseal(std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  // Hashes all but the last 8 bytes, where the sum is kept. Writing i + 8 < size avoids size - 8,
  // which would wrap round for a shorter string. The write after the loop does need at least 8
  // bytes.
  for (size_t i = 0; i + 8 < bytes.size(); ++i) {
    h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  }
  std::memcpy(bytes.data() + bytes.size() - 8, &h, 8);
}

TEST_F(Nav, ADamagedMeshesFileIsRefusedWithItsNameAndLevelsStillBake) {
  TempFolder folder;
  const auto good = folder.path() / "good.bin";
  NavMesh::ForgetStoredBakes();
  ASSERT_TRUE(NavMesh::Bake());
  ASSERT_TRUE(NavMesh::SaveBakes(good));
  const std::string bytes = testing_support::ReadFile(good);
  // The cases below cut at byte 60 and overwrite byte 48, so the file must be longer than that.
  ASSERT_GT(bytes.size(), 64u);
  // Offsets: magic 0..7, count 8..11, first mesh's key 12..35, polygons 36..39, size 40..43,
  // its Detour data from 44 (its format version at 48).
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Works on a copy of the good file. Resealing carries the damage past the checksum to the checks
  // behind it, and leaving the old sum in place tests the checksum itself.
  auto with = [&](size_t at, char value, bool reseal) {
    std::string b = bytes;
    b[at] = value;
    if (reseal) Reseal(b);
    return b;
  };
  const size_t middle = bytes.size() / 2;
  // Keeps the 44 bytes up to the Detour data and 16 bytes of that data, then adds 8 bytes for a
  // valid checksum. The file is sound as a whole, but its mesh ends too early.
  std::string shortened = bytes.substr(0, 60);
  shortened.resize(68, '\0');
  Reseal(shortened);
  const Case cases[] = {
      {"empty", "", "not a file of baked meshes"},
      {"other file", "GIF89a................", "not a file of baked meshes"},
      {"a flipped byte", with(middle, static_cast<char>(bytes[middle] ^ 1), false), "damaged"},
      {"cut short", shortened, "cut short"},
      {"another Detour version", with(48, 99, true), "not Detour data"},
      {"a huge count", with(11, 0x7f, true), "more than"},
  };
  for (const Case& c : cases) {
    const auto file = folder.path() / "bad.bin";
    testing_support::WriteFile(file, c.bytes);
    // Each case starts with an empty store, so the count of 0 at the end shows that nothing of the
    // bad file was kept.
    NavMesh::ForgetStoredBakes();
    log::Capture capture;
    EXPECT_FALSE(NavMesh::LoadBakes(file)) << c.name;
    EXPECT_TRUE(capture.Contains(log::Level::kError, file.string())) << c.name;
    EXPECT_TRUE(capture.Contains(c.reason)) << c.name;
    EXPECT_EQ(NavMesh::storedBakeCount(), 0u) << c.name;
  }
  {
    log::Capture capture;
    EXPECT_FALSE(NavMesh::LoadBakes(folder.path() / "missing.bin"));
    EXPECT_TRUE(capture.Contains("cannot open"));
  }
  // The level still gets its mesh, baked.
  const int built = NavMesh::builtBakeCount();
  ASSERT_TRUE(NavMesh::Bake());
  // The refused files left the store empty, so this mesh has to be built.
  EXPECT_EQ(NavMesh::builtBakeCount(), built + 1);
  EXPECT_GE(WayAcross().size(), 3u);
}

}  // namespace
