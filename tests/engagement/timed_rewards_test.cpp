/*
 * Checks what the daily gift and the offline earnings pay, and which of them the menu offers when
 * it is entered. The date controller has to exist before the menu, because the moments it stores
 * at start-up are what the time away is measured from; the tests then advance the device clock.
 * Opening a page stores the present moment under that page's key. Payment comes later, from a
 * plain claim or an answered video, and whichever settles first is the only one that pays.
 */
#include "engagement/timed_rewards.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engagement/date_controller.h"
#include "engagement/gift_popups.h"
#include "engagement/opening_rule.h"
#include "engagement/stored_moment.h"
#include "engagement_fixture.h"
#include "scenes/engagement_popups.h"

namespace engagement {
namespace {

using namespace std::chrono_literals;
namespace log = platform::log;
using platform::PlayerPrefs;

// The menu's timed rewards with the run's date controller, as start-up and the menu build them.
class TimedRewardsTest : public testing_support::EngagementWorld {
 protected:
  void SetUp() override {
    EngagementWorld::SetUp();
    // Controller and menu are built at the same moment, so both spans are 0 and no page opens by
    // itself; the tests open them by hand.
    Make("DateController")->AddComponent<DateController>();
    scenes::BuildMenuEngagement(Make("Menupage"));
    Step();
    daily = DailyGiftPage::Instance.get();
    offline = OfflineEarningsPage::Instance.get();
    ASSERT_TRUE(daily && offline);
  }
  DailyGiftPage* daily = nullptr;
  OfflineEarningsPage* offline = nullptr;
};

TEST_F(TimedRewardsTest, OfflineEarningsPayEachWholeHourUpToFiveHoursAndAVideoDoublesThem) {
  struct Case {
    double hours;
    int plain;
    int doubled;
  };
  // At 200 coins an hour, 0.9 h holds no whole hour and pays 0, 3.7 h counts as 3 and pays 600,
  // and 12 h is cut to 5 and pays 1000. A video doubles each amount.
  const Case cases[] = {{0.9, 0, 0}, {3.7, 600, 1200}, {12, 1000, 2000}};
  manager->OfflineBonus_Hour = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours);
    for (bool byVideo : {false, true}) {
      // The balance carries over from round to round, so the test compares differences.
      const int before = Coins();
      offline->Open(c.hours);
      EXPECT_EQ(TextOf(offline->CoinsTxt), std::to_string(c.plain));
      if (byVideo) {
        offline->Claim_DoubleClick();
        videos->Answer(true);
      } else {
        offline->ClaimBtnClick();
      }
      EXPECT_EQ(Coins() - before, byVideo ? c.doubled : c.plain);
      // Waits past the delay between claim and close, so that the next round opens a closed page.
      RunFor(1.6f);
      EXPECT_FALSE(offline->IsOpen());
    }
  }
}

TEST_F(TimedRewardsTest, OfflineEarningsForNoTimeOrABackwardClockPayNothing) {
  // NaN fails every ordered comparison, so a test for too few hours can miss it, and converting it
  // to an integer is undefined behaviour. It needs to come out as 0 like the rest.
  for (double hours : {-30.0, -0.5, 0.0, std::nan("")}) {
    EXPECT_EQ(OfflineEarningsPage::EarningsFor(hours, 200), 0) << hours;
  }
  // 1e12 does not fit an int, so the limit of five hours has to apply before any such conversion:
  // 5 * 200 = 1000.
  EXPECT_EQ(OfflineEarningsPage::EarningsFor(1e12, 200), 1000);
}

TEST_F(TimedRewardsTest, TheDailyGiftByVideoPaysDoubleWithTheExtraAndSaysSo) {
  for (int extra : {0, 50}) {
    SCOPED_TRACE(extra);
    manager->RewardToWatchAnotherVideo = extra;
    const int before = Coins();
    daily->Open();
    EXPECT_EQ(TextOf(daily->RewardValueTxt), "1000");
    log::Capture capture;
    daily->ClaimVideoBtnClick();
    videos->Answer(true);
    // The gift of 1000 is doubled and the extra is added once, undoubled: with 50 the claim pays
    // 2050.
    EXPECT_EQ(Coins() - before, 2000 + extra);
    EXPECT_TRUE(capture.Contains(std::to_string(2000 + extra) + " coins added successfully"));
    EXPECT_TRUE(On(daily->CoinEffect));
    RunFor(1.4f);
    EXPECT_TRUE(daily->IsOpen());  // it closes 1.5 s after the claim
    RunFor(0.2f);
    EXPECT_FALSE(daily->IsOpen());
  }
}

TEST_F(TimedRewardsTest, AVideoWithoutItsRewardPaysTheSingleGift) {
  daily->Open();
  daily->ClaimVideoBtnClick();
  videos->Answer(false);
  // A refusal counts as a plain claim here, unlike in the coins popup, where a declined video pays
  // nothing.
  EXPECT_EQ(Coins(), 1000);
}

TEST_F(TimedRewardsTest, AClaimPaysOnceWhateverArrivesAfterIt) {
  daily->Open();
  daily->ClaimVideoBtnClick();
  daily->ClaimBtnClick();
  daily->ClaimBtnClick();
  videos->Answer(true);  // the video's outcome comes after the plain claim
  EXPECT_EQ(Coins(), 1000);
  offline->Open(2);
  offline->Claim_DoubleClick();
  // Two presses leave two requests waiting and both are answered with a reward, but only the first
  // pays: 2 hours at 200, doubled, is 800.
  offline->Claim_DoubleClick();
  videos->Answer(true);
  videos->Answer(true);
  EXPECT_EQ(Coins(), 1000 + 800);
}

TEST_F(TimedRewardsTest, WithoutAVideoToShowNothingIsPaidUntilThePlayerClaimsAgain) {
  // A network that cannot show a video never answers.
  daily->Open();
  daily->ClaimVideoBtnClick();
  // Throws the request away unanswered, so its callback never runs. The page must then neither pay
  // nor close by itself.
  videos->pending.clear();
  RunFor(3.0f);
  EXPECT_TRUE(daily->IsOpen());
  EXPECT_EQ(Coins(), 0);
  daily->ClaimBtnClick();
  EXPECT_EQ(Coins(), 1000);
}

TEST_F(TimedRewardsTest, OpeningStoresNowAndClaimingDoesNot) {
  Advance(5h);
  daily->Open();
  EXPECT_EQ(PlayerPrefs::GetString(DateController::kDailyGiftKey), FormatStoredMoment(now));
  Advance(1h);
  daily->ClaimBtnClick();
  offline->ClaimBtnClick();
  // One hour back is the moment of opening, so the claim did not move the stored moment and the
  // next span is still measured from there.
  EXPECT_EQ(PlayerPrefs::GetString(DateController::kDailyGiftKey), FormatStoredMoment(now - 1h));
  offline->Open(6);
  EXPECT_EQ(PlayerPrefs::GetString(DateController::kOfflineEarningsKey), FormatStoredMoment(now));
}

// ---------------------------------------------------------------- the opening rule

TEST(OpeningRule, TheDailyGiftNeedsADayTheOfflineEarningsAWholeHourAndNeitherOpensOverAPopup) {
  struct Case {
    double dailyHours, offlineHours;
    bool covered;
    TimedReward expected;
  };
  // Exactly 24 hours and exactly 1 hour are enough, while 23.99 and 0.99 are not. When both are
  // due the daily gift goes first, and an open popup rules out both however long the time away.
  const Case cases[] = {
      {24.0, 30.0, false, TimedReward::kDailyGift},
      {23.99, 30.0, false, TimedReward::kOfflineEarnings},
      {23.0, 1.0, false, TimedReward::kOfflineEarnings},
      {23.0, 0.99, false, TimedReward::kNone},
      {48.0, 48.0, true, TimedReward::kNone},
      {-30.0, -30.0, false, TimedReward::kNone},  // the clock went back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dailyHours << " h, " << c.offlineHours << " h");
    const auto ticks = [](double h) { return static_cast<int64_t>(h * kTicksPerHour); };
    EXPECT_EQ(ChooseTimedReward(ticks(c.dailyHours), ticks(c.offlineHours), c.covered),
              c.expected);
  }
}

// Start-up's date controller, then the menu entered as the test says.
class OpeningRuleTest : public testing_support::EngagementWorld {
 protected:
  // The menu is left out here, so that a test can advance the clock between the stored moments and
  // the menu's entry.
  void SetUp() override {
    EngagementWorld::SetUp();
    Make("DateController")->AddComponent<DateController>();
    Step();
  }
  void EnterMenu() {
    scenes::BuildMenuEngagement(Make("Menupage"));
    Step();
    // Read again at each entry, because a second call builds a second menu.
    daily = DailyGiftPage::Instance.get();
    offline = OfflineEarningsPage::Instance.get();
    ASSERT_TRUE(daily && offline);
  }
  DailyGiftPage* daily = nullptr;
  OfflineEarningsPage* offline = nullptr;
};

TEST_F(OpeningRuleTest, TheMenuOffersOneTimedRewardPerRun) {
  Advance(25h);
  EnterMenu();
  EXPECT_TRUE(daily->IsOpen());
  EXPECT_FALSE(offline->IsOpen());
  EXPECT_EQ(OfferTimedRewards(), TimedReward::kNone);  // once per run
  EXPECT_TRUE(daily->IsOpen());
  EXPECT_FALSE(offline->IsOpen());
  daily->Close();
  Advance(3h);
  // The daily page is closed and the offline moment was never stored again, so 28 hours of
  // earnings are due with nothing in the way. Only the limit of one offer per run keeps both pages
  // closed.
  EnterMenu();  // the menu entered again in the same run
  EXPECT_FALSE(DailyGiftPage::Instance->IsOpen() || OfflineEarningsPage::Instance->IsOpen());
}

TEST_F(OpeningRuleTest, TheMenuOffersTheHoursAwayWhenTheDailyGiftIsNotDue) {
  Advance(2h + 50min);
  EnterMenu();
  EXPECT_TRUE(offline->IsOpen());
  // 2 h 50 min holds two whole hours, and 2 * 200 = 400.
  EXPECT_EQ(TextOf(offline->CoinsTxt), "400");
}

TEST_F(OpeningRuleTest, NoTimedRewardOpensOverAnotherPopup) {
  Advance(25h);
  platform::GameObject* other = Make("GiftBox");
  other->AddComponent<GiftBoxPopUp>();
  // Opened before the menu is built, so it is already up when the menu makes its offer. After 25
  // hours the daily gift would be due, and this popup alone holds it back.
  GiftBoxPopUp::instance->Open();
  EnterMenu();
  EXPECT_FALSE(daily->IsOpen());
  EXPECT_FALSE(offline->IsOpen());
}

}  // namespace
}  // namespace engagement
