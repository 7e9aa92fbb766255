// A player's way from the program's start through the menu pages into level 1 and home again,
// with a gun bought on the way.
#include <gtest/gtest.h>

#include <functional>

#include "menus/menu_fixture.h"
#include "player/playercontroller.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_ad_network.h"
#include "weapons/gun_catalogue.h"

using Progress = battle::Upgradepage;

namespace {

class MenuFlow : public testing_support::MenuScene {
 protected:
  // No network fills: the launch ad never covers the pages this walk taps (the ads' own flows
  // are in ad_flow_test.cpp).
  void SetUp() override {
    MenuScene::SetUp();
    platform::AdProfiles noFill;
    noFill.admob.fill_rate = noFill.lumen.fill_rate = noFill.ironsource.fill_rate = 0;
    platform::SetActiveAdProfiles(noFill);
  }
  void TearDown() override {
    platform::SetActiveAdProfiles({});
    MenuScene::TearDown();
  }
  // Frames until `done` holds, at most `seconds` of game time.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += testing_support::kFrame) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  static bool InScene(const char* name) {
    return platform::SceneManager::GetActiveScene().name == name;
  }
};

TEST_F(MenuFlow, ABoughtGunGoesIntoLevelOneAndHomeOpensTheUpgradePageOnIt) {
  const auto& guns = weapons::ShippedGunCatalogue();
  // A player who has launched the game before, so no welcome gift covers the menu.
  platform::PlayerPrefs::SetInt("SessionCount", 1);
  platform::PlayerPrefs::SetInt(Progress::Totalcash, guns[1].price + 100);
  platform::SceneManager::LoadScene(0);
  ASSERT_TRUE(RunUntil([] { return InScene("Menu") && Shown("Menuplaybutton"); }, 10));
  OpenUpgradePage();
  Tap("Gunnextbutton");
  Tap("Gunbuybutton");
  EXPECT_TRUE(Progress::IsGunUnlocked(1));
  EXPECT_EQ(Progress::CheckCash(), 100);
  Tap("Gunplaybutton");
  RunFor(0.5f);  // the level list opens and slides in
  Tap("Levelbutton1");
  ASSERT_TRUE(RunUntil([] { return InScene("Ingame1") && battle::UIcontrol::Obj; }, 10));
  EXPECT_EQ(battle::UIcontrol::Levelselected, 1);
  EXPECT_EQ(Progress::Gunindexvalue, 1) << "the level is played with the bought gun";

  RunFor(1.0f);
  battle::UIcontrol::Obj->Showpauseset();  // the pause page, as its button opens it
  Tap("Homebutton");
  ASSERT_TRUE(RunUntil([] { return InScene("Menu"); }, 10));
  ASSERT_TRUE(RunUntil([] { return Shown("Upgradepage"); }, 1));
  EXPECT_TRUE(Shown("Gunplaybutton"));
  EXPECT_TRUE(Shown("Gunmodel1"));
  EXPECT_EQ(TextOf("Assignpower"), std::to_string(guns[1].power));
  EXPECT_EQ(TextOf("Upgradecoinstext"), "100");
  RunFor(1.5f);
  EXPECT_FALSE(Shown("Menupage"));
  const platform::Vector3 rig = menus::Upgradepage::Obj->Camparentobj->position();
  EXPECT_NEAR(rig.x, menus::Upgradepage::Obj->Gunspositions[1].x, 0.01f);
}

TEST_F(MenuFlow, ALockedGunBrowsedToIsNotPlayedTheLevelTakesTheBestUnlockedGun) {
  // A player who owns guns 0 and 2 and cannot afford gun 4.
  platform::PlayerPrefs::SetInt("SessionCount", 1);
  platform::PlayerPrefs::SetString(Progress::Gunsunlocked, "101" + std::string(41, '0'));
  platform::SceneManager::LoadScene(0);
  ASSERT_TRUE(RunUntil([] { return InScene("Menu") && Shown("Menuplaybutton"); }, 10));
  OpenUpgradePage();
  for (int i = 0; i < 4; ++i) Tap("Gunnextbutton");
  ASSERT_EQ(Progress::Gunindexvalue, 4);
  EXPECT_TRUE(Shown("Gunbuybutton"));
  Tap("Upgradebackbutton");
  ASSERT_TRUE(RunUntil([] { return Shown("Menulevelsbutton"); }, 2));
  RunFor(1.0f);
  Tap("Menulevelsbutton");
  ASSERT_TRUE(RunUntil([] { return Shown("Levelbutton1"); }, 2));
  RunFor(1.0f);
  platform::log::Capture log;
  Tap("Levelbutton1");
  ASSERT_TRUE(RunUntil([] { return InScene("Ingame1") && battle::UIcontrol::Obj; }, 10));
  EXPECT_EQ(Progress::Gunindexvalue, 2) << "the best gun the player owns";
  EXPECT_TRUE(log.Contains("gun 4 is not an unlocked main gun; the level is played with gun 2"));
  ASSERT_TRUE(player::playercontroller::Obj);
  const auto& models = player::playercontroller::Obj->Allguns;
  ASSERT_GT(models.size(), 4u);
  EXPECT_TRUE(models[2] && models[2]->activeSelf());
  EXPECT_FALSE(models[4] && models[4]->activeSelf());
}

}  // namespace
