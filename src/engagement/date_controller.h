// The clock of the timed rewards: keeps the moment the daily gift and the offline earnings
// popups were last shown in the key-value store (as stored moment texts) and measures the time
// since then on the device clock. One instance per run, published in `Instance` when created.
#pragma once

#include <cstdint>
#include <string>

#include "engagement/stored_moment.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class PrefsTransaction;
}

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
  // A missing key measures 0. A stored value that is not a moment (a hand edit) is logged with
  // the key and the text, replaced by now and measures 0, so the reward counts again from
  // here. A store that cannot be read measures 0 and changes nothing.
  int64_t GetTimeSpanDifference_DailyGift();
  int64_t GetTimeSpanDifference_OfflineEarnings();

  // The same inside a store transaction the caller runs, so a measurement and the moment it
  // leads to storing are one step that no other launch can split.
  void SetDailyGiftLastTime(platform::PrefsTransaction& tx);
  void SetOfflineEarningLastTime(platform::PrefsTransaction& tx);
  int64_t GetTimeSpanDifference_DailyGift(platform::PrefsTransaction& tx);
  int64_t GetTimeSpanDifference_OfflineEarnings(platform::PrefsTransaction& tx);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  int64_t Measure(platform::PrefsTransaction& tx, const char* key, Moment& now,
                  const char* nowLabel);
  int64_t MeasureAlone(const char* key, Moment& now, const char* nowLabel);
  bool enabledOnce_ = false;
};

}  // namespace engagement
