/*
 * Drives a shot pedestrian through death, money drop and timed return, next to a mission-listed
 * one that comes back only when Resurrect is called.
 */
#include <gtest/gtest.h>

#include "sandbox/catchable_items.h"
#include "sandbox_fixture.h"

namespace sandbox_test {
namespace {

TEST_F(MissionWorld, AShotPedestrianDiesDropsMoneyAndStandsUpAgainUnlessAMissionListsIt) {
  sandbox::Pedestrian* walker;
  sandbox::Pedestrian* listed;
  sandbox::CatchableItemsHandler* pickups;
  {
    BuildScope scope;
    pickups = Make("Pickups")->AddComponent<sandbox::CatchableItemsHandler>();
    pickups->probabilityToThrowSomething = 100;
    walker = Make("Walker")->AddComponent<sandbox::Pedestrian>();
    walker->walkPoints = {{0, 0, 0}, {10, 0, 0}};
    listed = Make("Listed")->AddComponent<sandbox::Pedestrian>();
    listed->partOfMission = true;
  }
  RunFor(1.0f);
  EXPECT_NEAR(walker->transform()->position().x, 1.4f, 0.1f) << "walks at 1.4 m/s";
  // The walker survives 10 and dies when the second hit brings the total to 35. Its death and the
  // listed one's, at a drop chance of 100, take nextItem to 2.
  walker->TakeGunHit(10.0f, {});
  EXPECT_FALSE(walker->GetDead());
  walker->TakeGunHit(25.0f, {});
  listed->TakeGunHit(100.0f, {});
  EXPECT_TRUE(walker->GetDead());
  EXPECT_EQ(pickups->nextItem, 2) << "each death drops money";
  const float x = walker->transform()->position().x;
  RunFor(9.0f);
  EXPECT_TRUE(walker->GetDead());
  EXPECT_FLOAT_EQ(walker->transform()->position().x, x) << "the dead do not walk";
  // Together with the 9 s above this makes 10.1 s since death, so the return falls between the two
  // checks.
  RunFor(1.1f);
  EXPECT_FALSE(walker->GetDead());
  EXPECT_FLOAT_EQ(walker->health, walker->maxHealth);
  EXPECT_TRUE(listed->GetDead()) << "a mission's bystander waits for the mission";
  listed->Resurrect("test");
  EXPECT_FALSE(listed->GetDead());
}

}  // namespace
}  // namespace sandbox_test
