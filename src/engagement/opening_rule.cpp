#include "engagement/opening_rule.h"

#include "engagement/date_controller.h"
#include "engagement/popup.h"
#include "engagement/stored_moment.h"
#include "engagement/timed_rewards.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace engagement {

namespace {

double Hours(int64_t span) { return static_cast<double>(span) / kTicksPerHour; }

}  // namespace

TimedReward ChooseTimedReward(int64_t dailyGiftSpan, int64_t offlineSpan, bool otherPopupOpen) {
  if (otherPopupOpen) return TimedReward::kNone;
  // The daily gift wins when both are due. Reaching the limit exactly counts, and a negative span
  // after a clock change does not.
  if (Hours(dailyGiftSpan) >= kDailyGiftHours) return TimedReward::kDailyGift;
  if (Hours(offlineSpan) >= kOfflineEarningsHours) return TimedReward::kOfflineEarnings;
  return TimedReward::kNone;
}

TimedReward OfferTimedRewards() {
  DateController* clock = DateController::Instance.get();
  if (!clock || clock->timedRewardsOffered) return TimedReward::kNone;
  clock->timedRewardsOffered = true;
  const bool covered = Popup::AnyOpen();
  TimedReward choice = TimedReward::kNone;
  int64_t offline = 0;
  // The choice and the moment it claims are one immediate store transaction: of several
  // launches at one moment, the first to get the store claims the reward, and the others
  // measure from the moment it stored.
  const bool claimed = platform::PlayerPrefs::Transact([&](platform::PrefsTransaction& tx) {
    const int64_t daily = clock->GetTimeSpanDifference_DailyGift(tx);
    offline = clock->GetTimeSpanDifference_OfflineEarnings(tx);
    choice = ChooseTimedReward(daily, offline, covered);
    if (choice == TimedReward::kDailyGift && DailyGiftPage::Instance) {
      clock->SetDailyGiftLastTime(tx);
    } else if (choice == TimedReward::kOfflineEarnings && OfflineEarningsPage::Instance) {
      clock->SetOfflineEarningLastTime(tx);
    } else {
      choice = TimedReward::kNone;
    }
  });
  if (covered) platform::log::Info("timed rewards: another popup is open; none offered");
  if (!claimed) {
    // Unclaimed, a reward could be paid twice; it waits for a launch that can save its moment.
    if (choice != TimedReward::kNone) {
      platform::log::Error(
          "timed rewards: the store could not save the moment of the reward "
          "due (the log above says why); none offered in this run");
    }
    return TimedReward::kNone;
  }
  if (choice == TimedReward::kDailyGift) {
    DailyGiftPage::Instance->Open();
  } else if (choice == TimedReward::kOfflineEarnings) {
    OfflineEarningsPage::Instance->Open(Hours(offline));
  }
  return choice;
}

void TimedRewardOffer::Start() { OfferTimedRewards(); }

}  // namespace engagement
