/*
 * Checks the popup that offers a gun for watching a rewarded video, then a sample menu that pays
 * coins for one. A test opens the popup, asks for the video and answers it with true or false,
 * then looks at the panels, the models and the saved preferences. An unlock is kept in two places,
 * a "Sportbike_" flag for the item and the saved gun string: a gun found in either is passed over,
 * and a watched video must write both or neither. The place in the offer list is saved too, so
 * successive openings move through the guns.
 */
#include "engagement/watch_to_unlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "battle/saved_progress.h"
#include "engagement/gift_popups.h"
#include "engagement_fixture.h"

namespace engagement {
namespace {

namespace log = platform::log;
using platform::PlayerPrefs;

// The offer built by hand for guns 3, 7 and 9, one model per list position.
class WatchToUnlockTest : public testing_support::EngagementWorld {
 protected:
  void SetUp() override {
    EngagementWorld::SetUp();
    platform::GameObject* root = Make("WatchToUnlockPopUp");
    offer = root->AddComponent<WatchToUnlockPopUp>();
    offer->PopUp = Make("Panel", &root->transform());
    offer->WatchTounlockPop = Make("Offer", &root->transform());
    offer->CongratulationsPop = Make("Congratulations", &root->transform());
    offer->NoThanksBtn = Make("NoThanks", &root->transform());
    // The label has to be the button's first child, because the fade test fetches it with
    // GetChild(0).
    platform::GameObject* label = Make("NoThanksLabel", &offer->NoThanksBtn->transform());
    label->AddComponent<platform::Text>()->SetText("NO THANKS");
    // These are gun numbers, while AllUpgrades, SelectedUpgradeIndex and CurrentUpgradeIndex go by
    // list position: position 1 is gun 7, shown by Model1 and saved under "Sportbike_7". Both
    // lists must keep the same length and order.
    offer->UnlockUpgradeIndexs = {3, 7, 9};
    for (int i = 0; i < 3; ++i) {
      offer->AllUpgrades.emplace_back(Make("Model" + std::to_string(i), &root->transform()));
    }
    camera = Make("Upgrades_N_Camera");
    manager->Upgrades_N_Camera = camera;
    // The first frame runs only after every field is set, so the popup never starts half wired.
    Step();
  }
  // Takes a list position from 0 to 2, not a gun number, and does not check the range.
  platform::GameObject* Model(int position) { return offer->AllUpgrades[position].get(); }
  WatchToUnlockPopUp* offer = nullptr;
  platform::GameObject* camera = nullptr;
};

TEST_F(WatchToUnlockTest, TheOfferStepsPastUnlockedItemsAndStoresItsPlace) {
  PlayerPrefs::SetInt("Sportbike_7", 1);
  // The stored place is that of the last offer, so the search begins one past it: from 0 it tries
  // position 1, finds gun 7 unlocked and settles on position 2, gun 9.
  PlayerPrefs::SetInt("CurrentUpgradeIndex", 0);
  offer->Open();
  EXPECT_EQ(offer->SelectedUpgradeIndex, 2);
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentUpgradeIndex"), 2);
  EXPECT_TRUE(Model(2)->activeSelf());
  EXPECT_FALSE(Model(0)->activeSelf() || Model(1)->activeSelf());
  EXPECT_TRUE(camera->activeSelf());
  EXPECT_TRUE(On(offer->WatchTounlockPop));
  // The next offer wraps to the front.
  offer->Close();
  offer->Open();
  // One past position 2 is the end of the list, so the search goes on at position 0, where gun 3
  // is still locked.
  EXPECT_EQ(offer->SelectedUpgradeIndex, 0);
}

TEST_F(WatchToUnlockTest, AGunTheSavedGunStringAlreadyHoldsIsNeverOffered) {
  // Gun 7 bought on the upgrade page, without a video.
  battle::Upgradepage::Unlockbikenow(7);
  // The search again begins at position 1, but this time it is the gun string, not a flag set by
  // the test, that rules gun 7 out.
  PlayerPrefs::SetInt("CurrentUpgradeIndex", 0);
  offer->Open();
  EXPECT_EQ(offer->SelectedUpgradeIndex, 2) << "gun 9, past the owned gun 7";
  EXPECT_TRUE(Model(2)->activeSelf());
  EXPECT_FALSE(Model(1)->activeSelf());
  offer->Close();
  // Guns 3 and 9 bought too: nothing is left to offer.
  battle::Upgradepage::Unlockbikenow(3);
  battle::Upgradepage::Unlockbikenow(9);
  EXPECT_TRUE(offer->IsAllUpgradesUnLocked());
  offer->Open();
  EXPECT_FALSE(offer->IsOpen());
}

TEST_F(WatchToUnlockTest, WithEveryItemUnlockedOpenDoesNothing) {
  for (int item : {3, 7, 9}) PlayerPrefs::SetInt("Sportbike_" + std::to_string(item), 1);
  EXPECT_TRUE(offer->IsAllUpgradesUnLocked());
  offer->Open();
  EXPECT_FALSE(offer->IsOpen());
  // The missing key shows that Open gave up before it stored any place.
  EXPECT_FALSE(PlayerPrefs::HasKey("CurrentUpgradeIndex"));
}

TEST_F(WatchToUnlockTest, ADeclinedVideoKeepsTheOfferAndContinueClosesWithoutAChange) {
  offer->Open();
  offer->WatchToUnlockBtnClick();
  // The request stays pending until the test answers it; false stands for a video that earned no
  // reward.
  videos->Answer(false);
  EXPECT_TRUE(offer->IsOpen());
  EXPECT_TRUE(On(offer->WatchTounlockPop));
  offer->ContinueBtnClick();
  EXPECT_FALSE(offer->IsOpen());
  EXPECT_FALSE(camera->activeSelf());
  // Both records of gun 3, the first in the list, must be untouched: neither the item's flag nor
  // the gun string may change.
  EXPECT_FALSE(PlayerPrefs::HasKey("Sportbike_3"));
  EXPECT_FALSE(battle::Upgradepage::IsGunUnlocked(3));
}

TEST_F(WatchToUnlockTest, AWatchedVideoUnlocksTheItemAndItsGunAndCongratulatesWithItsModel) {
  PlayerPrefs::SetInt("CurrentUpgradeIndex", 0);  // the offer is gun 7
  offer->Open();
  offer->WatchToUnlockBtnClick();
  videos->Answer(true);
  EXPECT_EQ(PlayerPrefs::GetInt("Sportbike_7"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("UpgradeSingleItemWatch"), 1);
  EXPECT_TRUE(battle::Upgradepage::IsGunUnlocked(7));
  EXPECT_TRUE(On(offer->CongratulationsPop));
  EXPECT_FALSE(On(offer->WatchTounlockPop));
  EXPECT_TRUE(Model(1)->activeSelf());
  // Every later opening in this scene shows the same congratulation.
  offer->Close();
  offer->Open();
  EXPECT_TRUE(On(offer->CongratulationsPop));
  // The place stays at 1. An ordinary opening would have moved on to position 2, gun 9, and the
  // congratulation would show the wrong model.
  EXPECT_EQ(offer->SelectedUpgradeIndex, 1);
}

TEST_F(WatchToUnlockTest, TheDeclineLabelIsClearAtFirstAndFadesInAfterTwoSeconds) {
  offer->Open();
  auto* label = offer->NoThanksBtn->transform().GetChild(0)->gameObject()->GetComponent<platform::Text>();
  EXPECT_EQ(label->color().a, 0.0f);
  // Stops just short of the two-second delay, when the label must still be fully clear.
  RunFor(1.9f);
  EXPECT_EQ(label->color().a, 0.0f);
  // 4.1 seconds have now passed since opening, so the fade has had about 2.1 seconds after its
  // delay to reach full opacity.
  RunFor(2.2f);
  EXPECT_EQ(label->color().a, 1.0f);
}

// A store whose transactions fail (a store busy beyond its wait).
class BusyStore final : public platform::KeyValueStore {
 public:
  // Shares ownership of the inner store, so a test can keep its own handle and see what really
  // arrived there.
  explicit BusyStore(std::shared_ptr<platform::KeyValueStore> inner) : inner_(std::move(inner)) {}
  int GetInt(std::string_view k, int d) override { return inner_->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner_->GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override {
    return inner_->GetString(k, d);
  }
  void SetInt(std::string_view k, int v) override { inner_->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { inner_->SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override { inner_->SetString(k, v); }
  bool HasKey(std::string_view k) override { return inner_->HasKey(k); }
  void DeleteKey(std::string_view k) override { inner_->DeleteKey(k); }
  void DeleteAll() override { inner_->DeleteAll(); }
  std::optional<platform::PrefValue> Get(std::string_view k) override { return inner_->Get(k); }
  std::vector<std::pair<std::string, platform::PrefValue>> List() override {
    return inner_->List();
  }
  // Reports failure without running the callback, so nothing written inside a transaction reaches
  // the inner store. Single writes still pass through, which means an unlock saved outside a
  // transaction would show up and fail the test.
  bool Transact(const std::function<void(platform::PrefsTransaction&)>&) override {
    return false;
  }

 private:
  std::shared_ptr<platform::KeyValueStore> inner_;
};

TEST_F(WatchToUnlockTest, AnUnlockThatCannotBeSavedLeavesNeitherTheFlagNorTheGun) {
  offer->Open();
  // The video is requested while the normal store is in use. The store is swapped before the
  // answer, so the failure hits the saving of the unlock and not the offer.
  offer->WatchToUnlockBtnClick();
  auto memory = std::make_shared<platform::MemoryStore>();
  // Carries the current int and string entries over, so the popup finds the same saved state after
  // the swap; other types are not copied.
  for (const auto& [key, value] : PlayerPrefs::List()) {
    if (value.type == platform::PrefType::kInt) memory->SetInt(key, value.i);
    if (value.type == platform::PrefType::kString) memory->SetString(key, value.s);
  }
  PlayerPrefs::Use(std::make_shared<BusyStore>(memory));
  log::Capture capture;
  videos->Answer(true);
  EXPECT_FALSE(memory->HasKey("Sportbike_3"));
  EXPECT_FALSE(memory->HasKey("UpgradeSingleItemWatch"));
  // The whole gun string is compared, so a change to any gun would be noticed, not just one to gun
  // 3.
  EXPECT_EQ(memory->GetString(battle::Upgradepage::Gunsunlocked), battle::Upgradepage::kDefaultGuns);
  EXPECT_TRUE(On(offer->WatchTounlockPop));  // the offer stays
  EXPECT_TRUE(capture.Contains(log::Level::kError, "could not be saved"));
}

// ---------------------------------------------------------------- sample menu

class MenuSampleTest : public testing_support::EngagementWorld {};

TEST_F(MenuSampleTest, TheSampleMenuCountsItsOwnCoinsAndStaysWithoutItsScene) {
  platform::GameObject* popupObject = Make("CoinsAddedPopUp");
  auto* coins = popupObject->AddComponent<CoinsAddedPopUp>();
  coins->Desc = Make("Desc", &popupObject->transform())->AddComponent<platform::Text>();
  platform::GameObject* go = Make("MenuSample");
  auto* sample = go->AddComponent<MenuSample>();
  Step();
  log::Capture capture;
  // The scene asked for does not exist here. The request must end in a log message and leave the
  // menu in place, since the same sample object is used again below.
  sample->PlayClick();
  Step();
  EXPECT_TRUE(capture.Contains("no scene 'LevelSelectionSample'"));
  sample->WatchVideo();
  videos->Answer(true);
  // The video pays 1000, as gotCoins confirms below, so the sample's own count stood at 100 before
  // it.
  EXPECT_EQ(PlayerPrefs::GetInt("MyCoins"), 1100);
  EXPECT_TRUE(coins->IsOpen());
  EXPECT_EQ(coins->gotCoins, 1000);
  EXPECT_EQ(TextOf(coins->Desc), "Thank you for Watching!");
}

TEST_F(MenuSampleTest, ItsCoinsStayAtTheLargestStorableTotalWithAWarning) {
  // Leaves room for 10 coins: 2147483637 + 1000 would overflow an int, so the total has to stop at
  // 2147483647 and the other 990 coins are dropped with a warning.
  PlayerPrefs::SetInt("MyCoins", INT_MAX - 10);
  auto* sample = Make("MenuSample")->AddComponent<MenuSample>();
  Step();
  log::Capture capture;
  sample->WatchVideo();
  videos->Answer(true);
  EXPECT_EQ(PlayerPrefs::GetInt("MyCoins"), INT_MAX);
  EXPECT_TRUE(capture.Contains(log::Level::kWarning, "MyCoins: 2147483637 coins + 1000"));
}

}  // namespace
}  // namespace engagement
