/*
 * Keeps two stored moments, for the daily gift and for offline earnings, and measures how long ago
 * each was. The first launch writes both as now; after that the setters restart a span and the
 * getters return it in ticks. Setters and getters come in two forms, one that works on its own and
 * one that joins a caller's PrefsTransaction, and all the getters end in Measure.
 */
#include "engagement/date_controller.h"

#include "platform/core/log.h"
#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"
#include "platform/services/printable.h"

namespace engagement {

using platform::PlayerPrefs;
using platform::PrefsTransaction;
using platform::PrefType;
namespace log = platform::log;

namespace {

// A stored value as a log line shows it.
std::string Shown(const platform::PrefValue& v) {
  switch (v.type) {
    case PrefType::kInt:
      return fmt::format("the integer {}", v.i);
    case PrefType::kFloat:
      return fmt::format("the float {}", v.f);
    case PrefType::kString:
      break;
  }
  return "'" + platform::Printable(v.s) + "'";
}

}  // namespace

void DateController::Awake() { Instance = platform::Ref<DateController>(this); }

void DateController::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

// Does its work once per component, however often that is enabled. The offline earnings key alone
// tells a first launch: when it exists, neither moment is touched.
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

// The write goes into the caller's transaction, together with whatever else that one changes.
void DateController::SetDailyGiftLastTime(PrefsTransaction& tx) {
  tx.SetString(kDailyGiftKey, FormatStoredMoment(platform::DeviceClock::Now()));
}

void DateController::SetOfflineEarningLastTime(PrefsTransaction& tx) {
  tx.SetString(kOfflineEarningsKey, FormatStoredMoment(platform::DeviceClock::Now()));
}

int64_t DateController::GetTimeSpanDifference_DailyGift() {
  return MeasureAlone(kDailyGiftKey, currentDate_DailyGift, "::CurrentDate_Dailygift=");
}

int64_t DateController::GetTimeSpanDifference_OfflineEarnings() {
  return MeasureAlone(kOfflineEarningsKey, currentDate_OfflineEarnings, ":::CurrentDate offile=");
}

int64_t DateController::GetTimeSpanDifference_DailyGift(PrefsTransaction& tx) {
  return Measure(tx, kDailyGiftKey, currentDate_DailyGift, "::CurrentDate_Dailygift=");
}

int64_t DateController::GetTimeSpanDifference_OfflineEarnings(PrefsTransaction& tx) {
  return Measure(tx, kOfflineEarningsKey, currentDate_OfflineEarnings, ":::CurrentDate offile=");
}

// Measuring needs a transaction because Measure may write a replacement.
int64_t DateController::MeasureAlone(const char* key, Moment& now, const char* nowLabel) {
  int64_t span = 0;
  // A read that fails reads as a missing key (no time away); a replacement of a damaged text
  // that cannot be saved is logged by the store and tried again at the next measurement.
  PlayerPrefs::Transact([&](PrefsTransaction& tx) { span = Measure(tx, key, now, nowLabel); });
  return span;
}

int64_t DateController::Measure(PrefsTransaction& tx, const char* key, Moment& now,
                                const char* nowLabel) {
  // Read once, so the log, the replacement and the difference all use the same moment. With
  // nothing stored, `old` stays equal to `now` and the span is 0; the key is not created.
  now = platform::DeviceClock::Now();
  Moment old = now;
  if (const std::optional<platform::PrefValue> stored = tx.Get(key)) {
    std::optional<Moment> parsed;
    // A number under this key is never parsed and takes the same path as a damaged text.
    if (stored->type == PrefType::kString) parsed = ParseStoredMoment(stored->s);
    if (parsed) {
      old = *parsed;
    } else {
      // Left as it is, such a value would measure no time away at every launch and the reward
      // would never open again.
      const std::string replacement = FormatStoredMoment(now);
      log::Error(
          "store key '{}' holds {}, which is not a stored moment; measured as no time "
          "away and replaced by now ({})",
          key, Shown(*stored), replacement);
      tx.SetString(key, replacement);
    }
  }
  log::Info("oldDate: {}{}{}", DateText(old), nowLabel, DateText(now));
  // The span is signed: a stored moment later than the device's clock gives a negative one. For 90
  // seconds away it is 90 times kTicksPerSecond, and the log shows 90 seconds, 1.5 minutes and
  // 0.025 hours.
  const int64_t span = ToTicks(now) - ToTicks(old);
  const double seconds = static_cast<double>(span) / kTicksPerSecond;
  log::Info("Difference: {}:::TotalSeconds={}:::TotalMinutes={}::Hours={}", SpanText(span),
            seconds, seconds / 60, seconds / 3600);
  return span;
}

}  // namespace engagement
