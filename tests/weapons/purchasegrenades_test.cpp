/*
 * Tests the shop component without a level: the fixture builds it by hand with two popups, four
 * texts and the shipped offers. A purchase by offer index takes coins from the stored balance,
 * adds items to a stored count and shows that count in a text. The tests read both the stored
 * values and the texts, so the two cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include "battle/saved_progress.h"
#include "platform/ui/graphic.h"
#include "weapons/purchasegrenades.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

using battle::Upgradepage;
using weapons::Purchasegrenades;

class Shop : public WeaponsWorld {
 protected:
  Purchasegrenades* shop = nullptr;
  Text *coins1 = nullptr, *coins2 = nullptr, *grenades = nullptr, *rockets = nullptr;

  void SetUp() override {
    WeaponsWorld::SetUp();
    // Writes the default counts that the first test compares the texts with.
    Upgradepage::Initializedata();
    // Lives until SetUp returns, so the shop's fields are all filled while it is open.
    BuildScope scope;
    GameObject* go = Make("Shop");
    shop = go->AddComponent<Purchasegrenades>();
    shop->Granadepopup = Make("Granadepopup");
    shop->Launcherpopup = Make("Launcherpopup");
    coins1 = Make("c1")->AddComponent<Text>();
    coins2 = Make("c2")->AddComponent<Text>();
    grenades = Make("g")->AddComponent<Text>();
    rockets = Make("r")->AddComponent<Text>();
    shop->Availabetext1 = coins1;
    shop->Availabletext2 = coins2;
    shop->Availablegrenadestext = grenades;
    shop->Availablelaunchertext = rockets;
    const auto& offers = weapons::ShippedShopOffers();
    shop->Grenadesprices = offers.Grenadesprices;
    shop->Assigngrenades = offers.Assigngrenades;
    shop->Launcherprices = offers.Launcherprices;
    shop->AssignLauncher = offers.AssignLauncher;
  }
};

TEST_F(Shop, BothPanelsStartClosedAndOpeningOneShowsTheCoinsAndTheStoredCount) {
  // SetUp leaves both popups as they were made, so the shop itself must have closed them.
  EXPECT_FALSE(shop->Granadepopup->activeSelf());
  EXPECT_FALSE(shop->Launcherpopup->activeSelf());
  Upgradepage::Addcash(750);
  shop->OpenGreandepoupup();
  EXPECT_TRUE(shop->Granadepopup->activeSelf());
  EXPECT_EQ(coins1->text(), "750");
  EXPECT_EQ(grenades->text(), std::to_string(Upgradepage::kDefaultGrenades));
  shop->OpenLauncherpoupup();
  EXPECT_EQ(rockets->text(), std::to_string(Upgradepage::kDefaultLaunchers));
}

TEST_F(Shop, ABuySucceedsWithExactlyThePriceAndNothingChangesWithOneCoinLess) {
  struct Case {
    bool rockets;
    int coinsShort;  // coins below the price
  };
  for (Case c : {Case{false, 0}, Case{false, 1}, Case{true, 0}, Case{true, 1}}) {
    SCOPED_TRACE(testing::Message() << (c.rockets ? "rockets" : "grenades") << " short "
                                    << c.coinsShort);
    const std::string& key = c.rockets ? Upgradepage::Launchersavailable : Upgradepage::Grenadesavailable;
    const int price = c.rockets ? shop->Launcherprices[1] : shop->Grenadesprices[1];
    const int items = c.rockets ? shop->AssignLauncher[1] : shop->Assigngrenades[1];
    // Overwrites the balance left by the previous case. The item counts do carry over, which is
    // why the count is read afresh in each pass.
    PlayerPrefs::SetInt(Upgradepage::Totalcash, price - c.coinsShort);
    const int before = PlayerPrefs::GetInt(key);
    if (c.rockets) {
      shop->PurchaseLaunchersnow(1);
    } else {
      shop->Purchasegrenadesnow(1);
    }
    if (c.coinsShort == 0) {
      EXPECT_EQ(Upgradepage::CheckCash(), 0);
      EXPECT_EQ(PlayerPrefs::GetInt(key), before + items);
    } else {
      // The only shortage tried is one coin, so an untouched balance is price - 1.
      EXPECT_EQ(Upgradepage::CheckCash(), price - 1);
      EXPECT_EQ(PlayerPrefs::GetInt(key), before);
    }
    Text* count = c.rockets ? rockets : grenades;
    // No popup is opened in this test, so the purchase call itself has to write the text.
    EXPECT_EQ(count->text(), std::to_string(PlayerPrefs::GetInt(key)));
  }
}

TEST_F(Shop, AnOfferOutsideTheListIsRefusedWithAReasonAndBuysNothing) {
  // Plenty of coins, so that a refusal comes from the index and not from the price.
  Upgradepage::Addcash(100000);
  // Must exist before the calls, so that it can record their messages. The indices 99 and -1 lie
  // beyond the two ends of the list.
  log::Capture capture;
  shop->Purchasegrenadesnow(99);
  shop->PurchaseLaunchersnow(-1);
  EXPECT_EQ(Upgradepage::CheckCash(), 100000);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "grenade shop has no offer 99"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "rocket shop has no offer -1"));
}

}  // namespace
}  // namespace weapons_test
