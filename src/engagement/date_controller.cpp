#include "engagement/date_controller.h"

#include "platform/core/log.h"
#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"

namespace engagement {

using platform::PlayerPrefs;
namespace log = platform::log;

void DateController::Awake() { Instance = platform::Ref<DateController>(this); }

void DateController::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void DateController::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (PlayerPrefs::HasKey(kOfflineEarningsKey)) {
    log::Flow("---------------- Timings already saved");
    return;
  }
  log::Info("------------------- Saving timings for the first time");
  SetOfflineEarningLastTime();
  SetDailyGiftLastTime();
}

void DateController::SetDailyGiftLastTime() {
  PlayerPrefs::SetString(kDailyGiftKey, FormatStoredMoment(platform::DeviceClock::Now()));
}

void DateController::SetOfflineEarningLastTime() {
  PlayerPrefs::SetString(kOfflineEarningsKey, FormatStoredMoment(platform::DeviceClock::Now()));
}

int64_t DateController::GetTimeSpanDifference_DailyGift() {
  return Measure(kDailyGiftKey, currentDate_DailyGift, "::CurrentDate_Dailygift=");
}

int64_t DateController::GetTimeSpanDifference_OfflineEarnings() {
  return Measure(kOfflineEarningsKey, currentDate_OfflineEarnings, ":::CurrentDate offile=");
}

int64_t DateController::Measure(const char* key, Moment& now, const char* nowLabel) {
  now = platform::DeviceClock::Now();
  Moment old = now;
  if (PlayerPrefs::HasKey(key)) {
    const std::string text = PlayerPrefs::GetString(key);
    if (auto parsed = ParseStoredMoment(text)) {
      old = *parsed;
    } else {
      log::Error("store key '{}' holds '{}', which is not a stored moment; measured as no time "
                 "away",
                 key, text);
    }
  }
  log::Info("oldDate: {}{}{}", DateText(old), nowLabel, DateText(now));
  const int64_t span = ToTicks(now) - ToTicks(old);
  const double seconds = static_cast<double>(span) / kTicksPerSecond;
  log::Info("Difference: {}:::TotalSeconds={}:::TotalMinutes={}::Hours={}", SpanText(span),
            seconds, seconds / 60, seconds / 3600);
  return span;
}

}  // namespace engagement
