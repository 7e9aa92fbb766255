// The clock of the timed rewards: keeps the moment the daily gift and the offline earnings
// popups were last shown in the key-value store (as stored moment texts) and measures the time
// since then on the device clock. One instance per run, published in `Instance` when created.
#pragma once

#include <cstdint>
#include <string>

#include "engagement/stored_moment.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engagement {

class DateController : public platform::Component {
 public:
  static inline platform::Ref<DateController> Instance;
  // Store keys (stored moment texts).
  static constexpr const char* kDailyGiftKey = "DailyGiftLastTime";
  static constexpr const char* kOfflineEarningsKey = "OfflineEarningsLastTime";

  // The last "now" each measurement took.
  Moment currentDate_OfflineEarnings{};
  Moment currentDate_DailyGift{};
  // The menu has offered the timed rewards in this run (they are offered once per launch).
  bool timedRewardsOffered = false;

  // Store now under the key.
  void SetDailyGiftLastTime();
  void SetOfflineEarningLastTime();
  // 100-nanosecond ticks from the stored moment to now; negative when the clock moved back.
  // A missing key measures 0; so does a stored text that does not parse (logged with the key
  // and the text), which is then left as it is until the popup next opens.
  int64_t GetTimeSpanDifference_DailyGift();
  int64_t GetTimeSpanDifference_OfflineEarnings();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  int64_t Measure(const char* key, Moment& now, const char* nowLabel);
  bool enabledOnce_ = false;
};

}  // namespace engagement
