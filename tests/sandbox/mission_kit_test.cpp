/*
 * Plays the mission kit on flat ground with simulated keys and mouse and checks the mission
 * objects, HUD texts, weapons and save files. KitWorld places the marker, crate and pickup
 * straight ahead of or behind the player, so no test has to steer. Each test is one long run in
 * which a step builds on the state left by the one before, so moving or inserting a step can break
 * those after it.
 */
#include <gtest/gtest.h>

#include "sandbox/catchable_items.h"
#include "sandbox/mission_files.h"
#include "sandbox/mission_kit.h"
#include "sandbox_fixture.h"
#include "weapons/crosshair.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_controller.h"
#include "weapons/gun_effects.h"
#include "weapons/weapon_selection.h"

namespace sandbox_test {
namespace {

using sandbox::cState;
using sandbox::MissionDiskSaver;
using sandbox::SavegamesHandler;

// The kit on open flat ground: the player at the origin looking along +z, the drive marker
// 6 m ahead with the car beside it, the drive target 34 m further, a crate 15 m ahead and a
// pickup 3 m behind.
class KitWorld : public MissionWorld {
 protected:
  sandbox::MissionKit kit;

  void SetUp() override {
    MissionWorld::SetUp();
    sandbox::MissionSite site;
    // The car and its target share x = 3.5, so holding W drives straight from z = 6 to the flag at
    // z = 40.
    site.carSpot = {3.5f, 0.0f, 6.0f};
    site.driveTarget = {3.5f, 0.0f, 40.0f};
    site.pickupSpots = {{0.0f, 0.0f, -3.0f}};
    site.crateSpots = {{0.0f, 0.0f, 15.0f}};
    site.pedestrianSpots = {{-30.0f, 0.0f, -30.0f}};
    kit = sandbox::BuildMissionKit(site);
    Step(2);
  }
  Vector3 Player() const { return kit.character->transform()->position(); }
};

TEST_F(KitWorld, ThePlayerWalksIntoTheDriveMarkerDrivesTheCarThereAndTheProgressIsSaved) {
  ASSERT_TRUE(kit.drive->missionEnabled);
  EXPECT_FALSE(kit.cash->gameObject()->activeSelf());
  input->KeyDown(KeyCode::kW);
  // StepUntil also returns when its time runs out, so the condition is asserted again after the
  // key is released.
  StepUntil([&] { return kit.drive->weAreInsideMissionTriggerCounter > 0.0f; }, 3.0f);
  input->KeyUp(KeyCode::kW);
  ASSERT_GT(kit.drive->weAreInsideMissionTriggerCounter, 0.0f);
  EXPECT_EQ(kit.hud->description().text->text(), "Take the car to the green flag");
  input->TapKey(KeyCode::kM);
  Step(3);
  ASSERT_EQ(kit.drive->state, cState::working);
  EXPECT_EQ(kit.hud->specificInformation().text->text(), "Take a car");

  input->TapKey(KeyCode::kE);
  Step(2);
  ASSERT_EQ(kit.character->vehicle(), kit.car.get());
  input->KeyDown(KeyCode::kW);
  StepUntil([&] { return kit.drive->state == cState::finishing; }, 6.0f);
  input->KeyUp(KeyCode::kW);
  ASSERT_EQ(kit.drive->state, cState::finishing);
  // Two texts two seconds apart come before done, which makes four seconds plus a margin.
  RunFor(4.2f);
  EXPECT_EQ(kit.drive->state, cState::done);
  EXPECT_NE(kit.story->state, cState::inactive) << "the linked story step follows";
  RunFor(4.2f);
  EXPECT_EQ(kit.story->state, cState::done);
  EXPECT_TRUE(kit.cash->missionEnabled) << "the next mission is offered";
  // Index 0 is the drive mission and 3 the linked story step; missions 1 and 2 are still to do.
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({0, 3}));
  // Only the drive mission has paid, since the story step brings no money.
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()).substr(0, 4), "500\n");
  EXPECT_EQ(kit.hud->scoreText()->text(), "500$");
}

TEST_F(KitWorld, ThePlayerPicksTheRifleShootsTheCrateToPiecesSwitchesGunsThrowsAGrenadeAndTakesMoney) {
  weapons::Gun_Controller* rifle = kit.guns[1].get();
  EXPECT_EQ(kit.weapons->selectedWeapon, 0);
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  input->TapKey(KeyCode::kAlpha1);
  // Drawing the gun takes a moment, so the checks wait.
  RunFor(0.8f);
  ASSERT_TRUE(rifle->gameObject()->activeSelf());
  EXPECT_TRUE(kit.crosshair->gameObject()->activeSelf()) << "drawn once the gun is out";
  EXPECT_TRUE(kit.grenadeSlot->gameObject()->activeSelf());

  // The Ref turns false once the crate is destroyed, where a raw pointer would dangle.
  Ref<weapons::DestructibleObject> crate = kit.crates[0];
  input->system().MouseButtonDown(0);
  StepUntil([&] { return !crate; }, 4.0f);
  input->system().MouseButtonUp(0);
  EXPECT_FALSE(crate) << "ten hits of 10 break it";
  EXPECT_NE(GameObject::Find("CrateDebris"), nullptr);
  // An upper bound, since misses and shots fired before the button is released use up more rounds.
  EXPECT_LE(rifle->clip, 20);

  input->system().Scroll(-1.0f);
  Step(2);
  EXPECT_EQ(kit.weapons->selectedWeapon, 2);
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  EXPECT_TRUE(kit.guns[2]->gameObject()->activeSelf());
  RunFor(0.8f);

  EXPECT_EQ(kit.grenadeSlot->grenadeQuantity, 3);
  input->KeyDown(KeyCode::kG);
  RunFor(1.2f);
  input->KeyUp(KeyCode::kG);
  EXPECT_EQ(kit.grenadeSlot->grenadeQuantity, 2);
  GameObject* grenade = GameObject::Find("HandGrenade_Live");
  ASSERT_NE(grenade, nullptr) << "a live grenade flies";
  EXPECT_GT(grenade->transform().position().z, 2.0f) << "forward, the way the player looks";

  // The player walks backwards to the pickup 3 m behind.
  input->KeyDown(KeyCode::kS);
  StepUntil([&] { return kit.missions->playerMoney() > 0; }, 3.0f);
  input->KeyUp(KeyCode::kS);
  // The smallest amount a draw can give is 100.
  EXPECT_GE(kit.missions->playerMoney(), 100);
  EXPECT_FALSE(kit.placedPickups[0]->gameObject()->activeSelf());
}

}  // namespace
}  // namespace sandbox_test
