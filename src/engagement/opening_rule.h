// When the menu offers the timed rewards. On entering the menu from start-up (once per run):
// the daily gift opens when at least 24 hours have passed since it was last shown; otherwise
// the offline earnings popup opens when at least one whole hour has passed since it was last
// shown, with those hours; never both in one run, and neither while another engagement popup
// is open. The README's "Rewards and engagement" section describes the same rule.
#pragma once

#include <cstdint>

#include "platform/core/component.h"

namespace engagement {

enum class TimedReward { kNone, kDailyGift, kOfflineEarnings };

inline constexpr double kDailyGiftHours = 24.0;
inline constexpr double kOfflineEarningsHours = 1.0;

// The choice for spans (100-nanosecond ticks since each popup was last shown) when
// `otherPopupOpen` tells whether another popup covers the menu.
TimedReward ChooseTimedReward(int64_t dailyGiftSpan, int64_t offlineSpan, bool otherPopupOpen);

// Measures both spans with the live DateController, applies the choice, stores now as the
// chosen popup's moment and opens it (when its scene holds one). The measuring and the storing
// are one store transaction, so launches at one moment open each reward once between them.
// Does nothing without a DateController, when this run has offered them already, or when the
// store cannot save the moment (logged). Returns what it opened.
TimedReward OfferTimedRewards();

// Offers the timed rewards when the menu scene starts.
class TimedRewardOffer : public platform::Component {
 protected:
  void Start() override;
};

}  // namespace engagement
