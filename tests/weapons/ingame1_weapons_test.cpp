/*
 * Plays a loaded level through its buttons and checks that guns, shop, HUD and stored counts
 * agree. WeaponsInLevel stores the gun to carry and loads the scene; the tests then tap the shop,
 * or call Land() to get the player on the ground and the guns it holds. Results are read from what
 * an action leaves behind: ammunition, impact marks, hits kept by a RecordingOwner, pooled objects
 * and PlayerPrefs values. Steps inside a test build on one another, because coins, clips and
 * stored rockets carry over from step to step.
 */
#include <gtest/gtest.h>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/squadai/hit_box.h"
#include "platform/ui/graphic.h"
#include "player/playercontroller.h"
#include "scenes/ingame1.h"
#include "support/level_scene.h"
#include "weapons/gun_catalogue.h"
#include "weapons/poolmanager.h"
#include "weapons/raycastfire.h"
#include "weapons/shooter.h"
#include "weapons/weapon_kit.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

using namespace platform;
using battle::UIcontrol;
using battle::Upgradepage;

class WeaponsInLevel : public testing_support::LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    // The gun index and its ownership are stored before Load, so that the scene already finds them
    // when it starts.
    Upgradepage::Gunindexvalue = GunInHand();
    Upgradepage::Unlockbikenow(GunInHand());  // the level plays only a gun the player owns
    Load(2);
  }

  // SetUp runs after construction, so a derived fixture's override decides which gun is stored
  // there.
  virtual int GunInHand() const { return 3; }  // a scoped rifle
};

TEST_F(WeaponsInLevel, AScriptedPlayerBuysGrenadesAndRocketsWithCoinsAndTheCountsAreStored) {
  const weapons::ShopOffers& offers = weapons::ShippedShopOffers();
  // Exactly the price of both purchases. The balance must therefore start at zero and return to
  // zero, which lets the last tap try an offer without coins.
  const int cash = offers.Grenadesprices[1] + offers.Launcherprices[0];
  Upgradepage::Addcash(cash);
  const int grenades = PlayerPrefs::GetInt(Upgradepage::Grenadesavailable);
  const int rockets = PlayerPrefs::GetInt(Upgradepage::Launchersavailable);
  Tap("Pausebutton");
  Tap("Grenadeshopbutton");
  EXPECT_TRUE(GameObject::Find("Granadepopup"));
  Tap("Granadepopupoffer1");
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), grenades + offers.Assigngrenades[1]);
  Tap("Granadepopupclose");
  EXPECT_FALSE(GameObject::Find("Granadepopup"));
  Tap("Rocketshopbutton");
  Tap("Launcherpopupoffer0");
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), rockets + offers.AssignLauncher[0]);
  EXPECT_EQ(Upgradepage::CheckCash(), 0);
  Tap("Launcherpopupoffer0");  // no coins left: nothing changes
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), rockets + offers.AssignLauncher[0]);
  // The popup's own text must still match the stored count after the refused purchase.
  EXPECT_EQ(GameObject::Find("Launcherpopupstored")->GetComponent<Text>()->text(),
            std::to_string(rockets + offers.AssignLauncher[0]));
}

TEST_F(WeaponsInLevel, AScriptedPlayerShootsReloadsZoomsThrowsAGrenadeAndFiresRockets) {
  auto* ground = Land();
  ASSERT_NE(ground, nullptr);
  // The test indexes Allguns with catalogue positions, so both lists must have the same length
  // before gun 3 is used.
  ASSERT_EQ(ground->Allguns.size(), weapons::ShippedGunCatalogue().size());
  Transform& eye = ground->mycamera->transform();
  auto* rifle = ground->Allguns[3]->GetComponent<weapons::genericShooter>();
  ASSERT_NE(rifle, nullptr);
  // Guns out of hand stay in the list and are scaled to zero, so the scale tells which one is
  // shown.
  EXPECT_EQ(ground->Allguns[3]->transform().localScale(), rifle->scalevalues) << "the gun in hand";
  EXPECT_EQ(ground->Allguns[0]->transform().localScale(), vec3::kZero);

  // Scenery 15 m ahead takes impact marks.
  const Vector3 ahead = Normalized(eye.forward());
  GameObject* wall = CreateGameObject("Practicewall");
  wall->transform().SetPosition(eye.position() + ahead * 15.0f);
  // Turned with the eye, the box has its 0.5 m depth along the line of fire: its near face is
  // 14.75 m away.
  wall->transform().SetRotation(eye.rotation());
  wall->AddComponent<BoxCollider>()->SetSize({6, 6, 0.5f});
  Step();
  Hold("Shootbutton", 0.3f);
  // The hold is short enough for a single shot from a full clip, hence exactly one round less.
  EXPECT_EQ(rifle->currentammo, rifle->ammoToReload - 1);
  EXPECT_GE(CountActive("Bullethole"), 1);

  // A target's neck 8 m ahead: damage and one headshot.
  GameObject* target = CreateGameObject("Practicetarget");
  auto* recorder = target->AddComponent<RecordingOwner>();
  // The neck is a child of the target, so destroying the target later also clears the line of fire
  // to the wall. Its world position is set after parenting and does not depend on where the target
  // stands.
  GameObject* neck = CreateGameObject("NeckHead", &target->transform());
  neck->SetTag("HitBox");
  neck->transform().SetPosition(eye.position() + ahead * 8.0f);
  neck->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f));
  neck->AddComponent<HitBox>()->SetOwner(recorder, recorder);
  Step();
  Hold("Shootbutton", 1.0f);
  ASSERT_FALSE(recorder->hits.empty());
  // The scoped rifle in hand does 49 a ray ("damage_value" of gun 3 in the catalogue); a neck
  // takes twice that.
  EXPECT_FLOAT_EQ(recorder->hits[0].damage.amount, 98.0f);
  EXPECT_EQ(UIcontrol::Noofheadshots, 1);
  platform::Destroy(target);

  // Holding fire empties the clip; the rifle reloads from its reserve.
  const int reserve = rifle->ammo;
  Hold("Shootbutton", 6.0f);
  EXPECT_LT(rifle->ammo, reserve);
  // The button is up during this wait, so a reload still running can finish before the clip is
  // checked.
  RunFor(3.0f);
  EXPECT_GT(rifle->currentammo, 0);

  // The zoom shows the scope and narrows the view.
  Tap("Zoombutton");
  RunFor(1.0f);
  EXPECT_TRUE(UIcontrol::Obj->Sniperscope->enabled());
  // The margin of 5 degrees keeps a zoom that has barely begun from passing.
  EXPECT_LT(ground->mycamera->GetComponent<Camera>()->fieldOfView(), rifle->normalFOV - 5.0f);
  Tap("Zoombutton");
  RunFor(1.0f);
  EXPECT_FALSE(UIcontrol::Obj->Sniperscope->enabled());

  // A grenade: taken from the stored count, thrown at 1 s, exploding 3 s later.
  const int grenades = PlayerPrefs::GetInt(Upgradepage::Grenadesavailable);
  Tap("Grenadebutton");
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), grenades - 1);
  // At 1.2 s the grenade is out but not yet due to explode. The next wait ends at 4.2 s, just past
  // the explosion at 1 + 3 = 4 s.
  RunFor(1.2f);
  EXPECT_EQ(CountActive("Grenade"), 1);
  EXPECT_EQ(CountActive("Grenadeexplosion"), 0);
  RunFor(3.0f);
  EXPECT_EQ(CountActive("Grenade"), 0);
  // The size of the pool is checked instead of the active count, so the result does not depend on
  // the effect still being visible.
  EXPECT_EQ(weapons::Poolmanager::Obj->Allbulletobjects[weapons::pool::kGrenadeExplosion]
                .Objectpool.size(),
            1u);

  // The launcher: its stored rocket loads, flies and explodes on the wall.
  PlayerPrefs::SetInt(Upgradepage::Launchersavailable, 2);
  Tap("Launcherbutton");
  EXPECT_TRUE(weapons::raycastfire::instance->CheckIsLauncher);
  RunFor(2.0f);  // loading is a reload
  Hold("Shootbutton", 0.2f);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), 1);
  RunFor(1.0f);
  EXPECT_EQ(CountActive("Rocket"), 0) << "exploded on contact";
  EXPECT_EQ(CountActive("Rocketexplosion"), 1);
}

TEST_F(WeaponsInLevel, BuyingInTheShopShowsTheNewGrenadeCountOnTheHudAndArmsTheShownLauncher) {
  const weapons::ShopOffers& offers = weapons::ShippedShopOffers();
  Upgradepage::Addcash(offers.Grenadesprices[0] + offers.Launcherprices[0]);
  // With no rockets stored, the launcher comes up empty, and only the later purchase can arm it.
  PlayerPrefs::SetInt(Upgradepage::Launchersavailable, 0);
  ASSERT_NE(Land(), nullptr);
  Tap("Launcherbutton");
  RunFor(0.5f);  // the empty launcher has tried to load and given up

  const int grenades = PlayerPrefs::GetInt(Upgradepage::Grenadesavailable);
  UIcontrol::Obj->Showpauseset();  // the pause button (other controls overlap it in this layout)
  Tap("Grenadeshopbutton");
  Tap("Granadepopupoffer0");
  Tap("Granadepopupclose");
  // The HUD is checked before the game continues, so the purchase or the closing popup must have
  // refreshed it.
  EXPECT_EQ(UIcontrol::Obj->Availablegrenadestext->text(),
            std::to_string(grenades + offers.Assigngrenades[0]));
  Tap("Rocketshopbutton");
  Tap("Launcherpopupoffer0");
  Tap("Launcherpopupclose");
  Tap("Continuebutton");
  // The count started at 0, so it now equals the offer. The check after the shot relies on this
  // and expects one less.
  ASSERT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), offers.AssignLauncher[0]);

  RunFor(2.0f);  // loading the bought rocket is a reload
  // The launcher button is not tapped again: the launcher shown since before the purchase has to
  // pick up the new stock itself.
  Hold("Shootbutton", 0.2f);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Launchersavailable), offers.AssignLauncher[0] - 1)
      << "the bought rocket is fired in this level";
}

// The first gun of the catalogue that fires more than one ray per shot.
int FirstPelletGun() {
  const auto& catalogue = weapons::ShippedGunCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].projectilecount > 1) return static_cast<int>(i);
  }
  // No gun matches. The test asserts that the index is not negative before it looks up the ray
  // count.
  return -1;
}

// Repeats the level setup with a gun whose single shot gives several hits to count.
class PelletGunInLevel : public WeaponsInLevel {
 protected:
  int GunInHand() const override { return FirstPelletGun(); }
};

TEST_F(PelletGunInLevel, APelletGunStillCastsAllItsRaysAfterASwitchToTheLauncherAndBack) {
  const int gun = FirstPelletGun();
  ASSERT_GE(gun, 0);
  const int rays = weapons::ShippedGunCatalogue()[static_cast<size_t>(gun)].projectilecount;
  // One rocket gives the launcher something to load during the switch.
  PlayerPrefs::SetInt(Upgradepage::Launchersavailable, 1);
  auto* ground = Land();
  ASSERT_NE(ground, nullptr);
  Transform& eye = ground->mycamera->transform();
  GameObject* target = CreateGameObject("Practicetarget");
  auto* recorder = target->AddComponent<RecordingOwner>();
  GameObject* chest = CreateGameObject("Chest", &target->transform());
  chest->SetTag("HitBox");
  chest->transform().SetPosition(eye.position() + Normalized(eye.forward()) * 8.0f);
  // The box has to catch the whole spread, because a ray that misses it would look the same as a
  // ray that was not cast.
  chest->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f));
  chest->AddComponent<HitBox>()->SetOwner(recorder, recorder);
  Step();

  // Clears earlier hits, then holds fire too briefly for a second shot, so the number of hits is
  // the number of rays of one shot.
  auto oneShot = [&] {
    recorder->hits.clear();
    Hold("Shootbutton", 0.05f);
    return static_cast<int>(recorder->hits.size());
  };
  EXPECT_EQ(oneShot(), rays) << "before the switch";
  Tap("Launcherbutton");
  RunFor(1.0f);
  Tap("Weaponbutton");
  // Leaves the gun time to come back into hand before it is fired again.
  RunFor(1.0f);
  EXPECT_EQ(oneShot(), rays) << "after the launcher was shown";
}

TEST_F(WeaponsInLevel, TheNextLevelStartsAtFullSpeedThoughTheLastOneEndedMidBurst) {
  // The flag is static and survives the change of scene, so the new level has to clear it. If it
  // stayed set, the player could start slower than runspeed.
  weapons::raycastfire::IsShooting = true;  // a shot just before the level ended
  SceneManager::LoadScene(scenes::kIngame1);
  Step();
  EXPECT_FALSE(weapons::raycastfire::IsShooting);
  auto* ground = Land();
  ASSERT_NE(ground, nullptr);
  EXPECT_FLOAT_EQ(ground->speed, ground->runspeed);
}

TEST_F(WeaponsInLevel, TheLevelHasThePoolWithEveryEntry) {
  ASSERT_TRUE(weapons::Poolmanager::Obj);
  // Pool entries are addressed by index, as with kGrenadeExplosion above. An index added without
  // its entry in the scene, or the reverse, fails here.
  EXPECT_EQ(weapons::Poolmanager::Obj->Allbulletobjects.size(),
            static_cast<size_t>(weapons::pool::kEntryCount));
}

}  // namespace
}  // namespace weapons_test
