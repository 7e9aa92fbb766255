/*
 * Runs the coins, gift box and welcome popups together as the start-up scene builds them, and
 * follows coins from an opened popup to the player's balance. A claim by video waits in the
 * fixture's fake network until the test answers it, so the test decides when the outcome arrives
 * and whether it rewards. The gift box pays nothing itself: a rewarded video makes it open the
 * coins popup, and the claim there pays. The later tests ask Popup which button comes next, with
 * and without videos.
 */
#include "engagement/gift_popups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engagement/popup.h"
#include "engagement_fixture.h"
#include "platform/services/reachability.h"
#include "scenes/engagement_popups.h"

namespace engagement {
namespace {

namespace log = platform::log;
using platform::PlayerPrefs;
using Type = ads::AdManager::RewardDescType;

// The start-up scene's popups on a later launch, or on the first one.
class GiftPopupsTest : public testing_support::EngagementWorld {
 protected:
  // SessionCount has to be stored before the scene is built, because it is what tells a later
  // launch from the first one. A failed ASSERT in here leaves only Build, not the test that called
  // it.
  void Build(bool firstLaunch) {
    if (!firstLaunch) PlayerPrefs::SetInt("SessionCount", 1);
    scenes::BuildStartupEngagement(manager);
    Step();
    coins = CoinsAddedPopUp::instance.get();
    box = GiftBoxPopUp::instance.get();
    welcome = WelcomeGiftPage::instance.get();
    ASSERT_TRUE(coins && box && welcome);
  }
  CoinsAddedPopUp* coins = nullptr;
  GiftBoxPopUp* box = nullptr;
  WelcomeGiftPage* welcome = nullptr;
};

TEST_F(GiftPopupsTest, AGiftOfFiveHundredIsClaimedPlainOrDoubledByVideo) {
  Build(false);
  coins->Open(500, static_cast<int>(Type::Gift));
  EXPECT_EQ(TextOf(coins->Desc), "Claim your gift.");
  EXPECT_EQ(TextOf(coins->RewardDesc), "500");
  coins->ClaimBtnClick();
  EXPECT_EQ(Coins(), 500);
  EXPECT_FALSE(coins->IsOpen());

  coins->Open(500, static_cast<int>(Type::Gift));
  coins->Claim2XBtnClick();
  videos->Answer(true);
  // The doubled claim adds 2 * 500 = 1000 to the 500 from the plain claim above.
  EXPECT_EQ(Coins(), 1500);
  // A plain claim closes the popup at once, but after a video it stays up for a moment: still open
  // at 0.4 s, closed by 0.6 s.
  RunFor(0.4f);
  EXPECT_TRUE(coins->IsOpen());
  RunFor(0.2f);
  EXPECT_FALSE(coins->IsOpen());
}

TEST_F(GiftPopupsTest, ADeclinedDoubleClaimKeepsBothButtonsAndPaysNothing) {
  Build(false);
  coins->Open(500, static_cast<int>(Type::Gift));
  RunFor(3.5f);  // both buttons have popped in
  coins->Claim2XBtnClick();
  videos->Answer(false);
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(coins->IsOpen());
  EXPECT_TRUE(On(coins->ClaimBtn) && On(coins->Claim2XBtn));
  // A late video outcome after a plain claim pays nothing more.
  coins->Claim2XBtnClick();
  // Settles the gift while the second video request is still pending, so the answer below reaches
  // a popup that has already paid.
  coins->ClaimBtnClick();
  videos->Answer(true);
  EXPECT_EQ(Coins(), 500);
}

TEST_F(GiftPopupsTest, EachRewardTypeShowsItsThankYouLineAndTheWelcomeGiftKeepsTheOldOne) {
  Build(false);
  struct Case {
    int type;
    const char* line;
  };
  const Case cases[] = {
      {static_cast<int>(Type::WatchVideo), "Thank you for Watching!"},
      {static_cast<int>(Type::Sharing), "Thank you for Sharing!"},
      {static_cast<int>(Type::Rating), "Thank you for Rating!"},
      {static_cast<int>(Type::Notification), ""},
      {static_cast<int>(Type::Gift), "Claim your gift."},
      {static_cast<int>(Type::Other), ""},
  };
  for (const Case& c : cases) {
    // The preset text tells an empty line that was written, as for Notification, from a line that
    // was left alone, as for WelcomeGift in the loop below.
    coins->Desc->SetText("before");
    coins->Open(10, c.type);
    EXPECT_EQ(TextOf(coins->Desc), c.line) << c.type;
  }
  for (int keeps : {static_cast<int>(Type::WelcomeGift), 99, -1}) {
    coins->Desc->SetText("before");
    coins->Open(10, keeps);
    EXPECT_EQ(TextOf(coins->Desc), "before") << keeps;
  }
}

TEST_F(GiftPopupsTest, TheGiftBoxOpensTheCoinsPopupWithAConfiguredAmountOnlyAfterAVideo) {
  Build(false);
  manager->M_Ad_Configs.GiftBoxCoinsList = {100, 250};
  box->Open();
  box->ContinueBtnClick();
  videos->Answer(false);
  EXPECT_TRUE(box->IsOpen());
  EXPECT_FALSE(coins->IsOpen());
  // A refused video leaves the box open, so the player can ask again without another Open.
  box->ContinueBtnClick();
  videos->Answer(true);
  EXPECT_FALSE(box->IsOpen());
  ASSERT_TRUE(coins->IsOpen());
  // The box picks one entry of the list and the test does not control which, so either amount is
  // right.
  EXPECT_TRUE(coins->gotCoins == 100 || coins->gotCoins == 250) << coins->gotCoins;
  EXPECT_EQ(TextOf(coins->Desc), "Claim your gift.");
  // Opening the coins popup only offers the amount; the balance changes when it is claimed.
  EXPECT_EQ(Coins(), 0);
}

TEST_F(GiftPopupsTest, NoThanksClosesTheGiftBoxWithoutCoins) {
  Build(false);
  box->Open();
  box->NoThanksBtnClick();
  EXPECT_FALSE(box->IsOpen());
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(videos->pending.empty());
}

TEST_F(GiftPopupsTest, TheGiftBoxIsWhatTheManagerOpensAfterAGiftLevel) {
  Build(false);
  // Reachability is process-wide, so the test puts it back itself as soon as the manager has made
  // its choice.
  platform::Reachability::Set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  manager->M_Ad_Configs.GiftPopInLevels = {6};
  manager->RunActions(battle::PageType::LCPage, 6, 0);
  platform::Reachability::Reset();
  EXPECT_TRUE(box->IsOpen());
}

TEST_F(GiftPopupsTest, TheWelcomeGiftOpensOnTheFirstLaunchAndPaysOnce) {
  Build(true);
  EXPECT_TRUE(welcome->IsOpen());
  EXPECT_EQ(Popup::ButtonToPress(), "Welcomeclaimbutton");
  log::Capture capture;
  // With a gift of 0 the checks below would pass even if nothing were ever paid.
  ASSERT_GT(manager->WelcomeGiftReward, 0);
  const int gift = manager->WelcomeGiftReward;
  welcome->claimBtnClick();
  // This calls the handler directly, past the button that is no longer interactable, so the
  // handler itself has to refuse the second claim.
  welcome->claimBtnClick();
  EXPECT_EQ(Coins(), gift);
  EXPECT_FALSE(welcome->ClaimBtn->GetComponent<platform::Button>()->interactable());
  EXPECT_FALSE(welcome->IsOpen());
  EXPECT_TRUE(capture.Contains("LoadFirstscene"));  // the start-up flow goes on
  // Opened again in the same run, its claim stays inert.
  welcome->Open();
  welcome->claimBtnClick();
  EXPECT_EQ(Coins(), gift);
}

TEST_F(GiftPopupsTest, TheWelcomeGiftStaysClosedOnLaterLaunches) {
  Build(false);
  // Gives a delayed opening time to show itself before the check.
  RunFor(1.0f);
  EXPECT_FALSE(welcome->IsOpen());
  EXPECT_FALSE(Popup::AnyOpen());
}

}  // namespace
}  // namespace engagement

namespace engagement {
namespace {

TEST_F(GiftPopupsTest, APlayerAsksForTheVideoFirstAndTakesTheSingleOfferWhenItIsRefused) {
  Build(false);
  box->Open();
  RunFor(2.1f);  // every button has popped in
  EXPECT_EQ(Popup::ButtonToPress(), "Giftboxvideobutton");
  box->ContinueBtnClick();
  videos->Answer(false);
  // The refusal changes the answer: the video button is still on screen, but the plain one is now
  // named.
  EXPECT_EQ(Popup::ButtonToPress(), "Giftboxnothanksbutton");
  // Closed so that the coins popup is the only one that can name a button.
  box->Close();

  coins->Open(100, static_cast<int>(Type::Gift));
  RunFor(3.1f);
  EXPECT_EQ(Popup::ButtonToPress(), "Coinsaddeddoublebutton");
  coins->Claim2XBtnClick();
  videos->Answer(false);
  EXPECT_EQ(Popup::ButtonToPress(), "Coinsaddedclaimbutton");
  coins->ClaimBtnClick();
  // An empty name means that no popup is waiting for an answer.
  EXPECT_EQ(Popup::ButtonToPress(), "");
}

TEST_F(GiftPopupsTest, APlayerWithoutAnyVideoDeclinesTheGiftBoxAndTakesTheSingleCoins) {
  Build(false);
  box->Open();
  RunFor(2.1f);
  // No video has been asked for or refused here; this query passes over the video button from the
  // outset.
  EXPECT_EQ(Popup::ButtonWithoutVideo(), "Giftboxnothanksbutton");
  box->Close();
  coins->Open(100, static_cast<int>(Type::Gift));
  RunFor(3.1f);
  EXPECT_EQ(Popup::ButtonWithoutVideo(), "Coinsaddedclaimbutton");
  coins->ClaimBtnClick();
  EXPECT_EQ(Popup::ButtonWithoutVideo(), "");
}

}  // namespace
}  // namespace engagement
