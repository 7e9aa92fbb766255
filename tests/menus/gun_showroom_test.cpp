// The upgrade page in the shipped menu scene: the gun view, browsing, buying, leaving to the
// level list and the camera rig's glide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/services/kv_store.h"
#include "weapons/gun_catalogue.h"

using namespace menus;
using Progress = battle::Upgradepage;
using platform::PlayerPrefs;

namespace {

// Drives the upgrade page through the loaded menu scene: the tests set coins, unlocks or the gun
// index, tap buttons or call the page directly, then read back labels, visible objects and the
// store. The gun index is a static value outside the scene, so a test may set it before or after
// loading. LoadMenu comes first in each test, because the page and its objects belong to the
// scene, and OpenUpgradePage then walks there from the main menu.
class UpgradePage : public testing_support::MenuScene {
 protected:
  Upgradepage& Page() { return *Upgradepage::Obj; }
  static int Price(int gun) {
    return weapons::ShippedGunCatalogue()[static_cast<size_t>(gun)].price;
  }
  // The name must belong to an object that Find returns and that has an Image, since the result is
  // dereferenced directly; TextOf gives a placeholder text instead.
  static float Alpha(const char* name) {
    return platform::GameObject::Find(name)->GetComponent<platform::Image>()->color().a;
  }
};

TEST_F(UpgradePage, AFreshStoreShowsPlayForTheFirstGunAndThePriceOfTheSecond) {
  LoadMenu();
  OpenUpgradePage();
  EXPECT_TRUE(Shown("Gunplaybutton"));
  EXPECT_FALSE(Shown("Gunbuybutton"));
  const auto& first = weapons::ShippedGunCatalogue()[0];
  EXPECT_EQ(TextOf("Assignpower"), std::to_string(first.power));
  EXPECT_EQ(TextOf("Assigndamage"), std::to_string(first.damage));
  EXPECT_EQ(TextOf("Assignbullets"), std::to_string(first.bullets));
  EXPECT_EQ(TextOf("Gunname"), first.name);
  EXPECT_EQ(TextOf("Upgradecoinstext"), "0");

  Tap("Gunnextbutton");
  EXPECT_EQ(Progress::Gunindexvalue, 1);
  EXPECT_FALSE(Shown("Gunplaybutton"));
  EXPECT_TRUE(Shown("Gunbuybutton"));
  EXPECT_EQ(TextOf("Pricetext"), std::to_string(Price(1)));
  EXPECT_EQ(TextOf("Gunname"), weapons::ShippedGunCatalogue()[1].name);
  // Both models have been shown; the first one is not switched off.
  EXPECT_TRUE(Shown("Gunmodel0"));
  EXPECT_TRUE(Shown("Gunmodel1"));
}

TEST_F(UpgradePage, APurchaseNeedsTheWholePriceAndStoresTheUnlockWithTheNewBalance) {
  struct Case {
    int coinsBelowPrice;
    bool bought;
  };
  // One coin short must fail and the exact price must succeed, which pins the comparison at its
  // boundary and leaves a balance of 0.
  for (const Case& c : std::vector<Case>{{1, false}, {0, true}}) {
    SCOPED_TRACE(c.coinsBelowPrice);
    PlayerPrefs::SetString(Progress::Gunsunlocked, Progress::kDefaultGuns);
    const int gun = 4;
    PlayerPrefs::SetInt(Progress::Totalcash, Price(gun) - c.coinsBelowPrice);
    Progress::Gunindexvalue = gun;
    LoadMenu();
    RunFor(1.5f);
    // The first pass stays on the main menu and has to walk to the page. The second load in the
    // same process opens the upgrade page by itself, so walking there again would fail.
    if (!Shown("Upgradepage")) OpenUpgradePage();
    ASSERT_TRUE(Shown("Gunbuybutton"));
    // Taken after the page has opened, so that any difference found later comes from the tap
    // alone.
    const auto before = PlayerPrefs::Store().List();
    const int clicks = Clicks();
    Tap("Gunbuybutton");
    EXPECT_EQ(Clicks(), clicks + 1);
    if (c.bought) {
      EXPECT_TRUE(Progress::IsGunUnlocked(gun));
      EXPECT_EQ(Progress::CheckCash(), 0);
      EXPECT_EQ(TextOf("Upgradecoinstext"), "0");
      EXPECT_TRUE(Shown("Gunplaybutton"));
      EXPECT_FALSE(Shown("Gunbuybutton"));
      EXPECT_EQ(TextOf("Buymessage"), "");
    } else {
      EXPECT_EQ(PlayerPrefs::Store().List(), before);
      EXPECT_TRUE(Shown("Gunbuybutton"));
      EXPECT_EQ(TextOf("Buymessage"), "Not enough coins: this gun costs " + std::to_string(Price(gun)));
    }
  }
}

TEST_F(UpgradePage, TheArrowsStopAtBothEndsAndStepOverTheRocketLauncher) {
  const int last = static_cast<int>(weapons::ShippedGunCatalogue().size()) - 1;
  ASSERT_EQ(last, 29);
  LoadMenu();
  OpenUpgradePage();
  EXPECT_FLOAT_EQ(Alpha("Gunprevbutton"), 0.5f);
  EXPECT_FLOAT_EQ(Alpha("Gunnextbutton"), 1.0f);
  Tap("Gunprevbutton");
  EXPECT_EQ(Progress::Gunindexvalue, 0);

  std::vector<int> seen;
  // Forty taps are more than the way needs. Taps at the end leave the index unchanged and add
  // nothing to the list, which starts at gun 1: 29 guns follow the first, less the launcher, gives
  // 28 entries.
  for (int i = 0; i < 40; ++i) {
    Tap("Gunnextbutton");
    if (seen.empty() || seen.back() != Progress::Gunindexvalue)
      seen.push_back(Progress::Gunindexvalue);
  }
  EXPECT_EQ(seen.back(), last);
  EXPECT_EQ(seen.size(), static_cast<size_t>(last - 1)) << "every gun but the launcher";
  for (int gun : seen) EXPECT_NE(gun, weapons::kLauncherGunIndex);
  EXPECT_FLOAT_EQ(Alpha("Gunnextbutton"), 0.5f);
  EXPECT_FLOAT_EQ(Alpha("Gunprevbutton"), 1.0f);
  EXPECT_FALSE(Shown("Gunmodel15"));

  // Approaches the launcher from above: the index is written directly, CheckGuns makes the page
  // take it up, and one step back must go from 16 to 14.
  Progress::Gunindexvalue = 16;
  Page().CheckGuns();
  Tap("Gunprevbutton");
  EXPECT_EQ(Progress::Gunindexvalue, 14);
}

TEST_F(UpgradePage, TheLauncherIsNeverSoldEvenWhenTheIndexPointsAtIt) {
  PlayerPrefs::SetInt(Progress::Totalcash, 100000);
  LoadMenu();
  OpenUpgradePage();
  Progress::Gunindexvalue = weapons::kLauncherGunIndex;
  // Called directly because the arrows never stop at the launcher. The coins are ample, so a
  // refusal cannot come from the balance.
  Page().Purchasegunnow();
  EXPECT_FALSE(Progress::IsGunUnlocked(weapons::kLauncherGunIndex));
  EXPECT_EQ(Progress::CheckCash(), 100000);
  EXPECT_EQ(Progress::Gunindexvalue, 0) << "the page falls back to the first gun";
}

TEST_F(UpgradePage, TheCameraRigCoversFiveTimesTheFrameTimeOfTheWayAndLandsAtOnceOnLongFrames) {
  LoadMenu();
  OpenUpgradePage();
  platform::Transform& rig = *Page().Camparentobj;
  const platform::Vector3 target = Page().Gunspositions[2];
  Progress::Gunindexvalue = 2;
  // Start and target are copied before the frame runs, as the rig's own position changes during
  // it.
  const platform::Vector3 start = rig.position();
  Step();  // f = 0.02 s x 5 = 0.1
  const platform::Vector3 expected = start + (target - start) * 0.1f;
  EXPECT_NEAR(rig.position().x, expected.x, 1e-4f);
  EXPECT_NEAR(rig.position().z, expected.z, 1e-4f);
  // 0.25 s x 5 would be 1.25; without the limit the rig would overshoot the target by a quarter of
  // the remaining way.
  engine.Frame(0.25f);  // f held at 1
  EXPECT_NEAR(rig.position().x, target.x, 1e-4f);
}

TEST_F(UpgradePage, PlayLeavesAtOnceForTheLevelListAndBackReturnsToTheMainMenu) {
  LoadMenu();
  OpenUpgradePage();
  const int clicks = Clicks();
  Tap("Gunplaybutton");
  EXPECT_FALSE(Shown("Upgradepage"));
  EXPECT_FALSE(Shown("Upgradecam"));
  EXPECT_EQ(Clicks(), clicks + 1);
  RunFor(0.2f);
  EXPECT_TRUE(Shown("Missionselectionpage"));
  EXPECT_TRUE(Shown("Bgimage")) << "the page's close switched the background on again";
  RunFor(0.3f);  // slid in

  Tap("Levelsupgradebutton");
  // Longer than the one second the level list takes to close.
  RunFor(1.2f);
  ASSERT_TRUE(Shown("Upgradepage"));
  EXPECT_FALSE(Shown("Bgimage")) << "the showroom is seen instead";
  const int before = Clicks();
  Tap("Upgradebackbutton");
  EXPECT_EQ(Clicks(), before + 2) << "back clicks twice";
  RunFor(0.2f);
  EXPECT_TRUE(Shown("Menupage"));
  RunFor(0.1f);
  EXPECT_FALSE(Shown("Upgradepage"));
}

}  // namespace
