/*
 * Decides which timed reward, if any, the menu shows, and opens its page. The choice is a pure
 * function of two spans and a flag; OfferTimedRewards gathers these from the clock and the popups
 * and acts on the result.
 */
#include "engagement/opening_rule.h"

#include "engagement/date_controller.h"
#include "engagement/popup.h"
#include "engagement/stored_moment.h"
#include "engagement/timed_rewards.h"
#include "platform/core/log.h"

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
  // Set before anything is decided, so an offer blocked by another popup still uses up this run's
  // only chance.
  clock->timedRewardsOffered = true;
  const int64_t daily = clock->GetTimeSpanDifference_DailyGift();
  const int64_t offline = clock->GetTimeSpanDifference_OfflineEarnings();
  const bool covered = Popup::AnyOpen();
  const TimedReward choice = ChooseTimedReward(daily, offline, covered);
  if (covered) platform::log::Info("timed rewards: another popup is open; none offered");
  if (choice == TimedReward::kDailyGift && DailyGiftPage::Instance) {
    DailyGiftPage::Instance->Open();
  } else if (choice == TimedReward::kOfflineEarnings && OfflineEarningsPage::Instance) {
    OfflineEarningsPage::Instance->Open(Hours(offline));
  } else {
    // Also reached when the chosen page does not exist; the other reward is not tried in its
    // place.
    return TimedReward::kNone;
  }
  return choice;
}

void TimedRewardOffer::Start() { OfferTimedRewards(); }

}  // namespace engagement
