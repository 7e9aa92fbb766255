// The text form of a moment in the key-value store: the decimal text of a signed 64-bit
// integer whose bits 0..61 hold the count of 100-nanosecond ticks since 0001-01-01 00:00:00
// UTC (a negative count stored plus 2^62) and whose bits 62..63 hold the moment's kind
// (bit 63 set and bit 62 clear: a local time; bit 62 set and bit 63 clear: UTC; both clear:
// no zone given). Moments written here are local times, so their text starts with a minus
// sign: 2024-01-01 00:00 UTC is "-8584975396854775808".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/device_clock.h"

namespace engagement {

using Moment = platform::DeviceClock::TimePoint;

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerHour = kTicksPerSecond * 3600;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// Ticks since 0001-01-01 UTC of `t` (rounded down to whole ticks).
int64_t ToTicks(Moment t);
// The moment `ticks` names; nullopt when it lies outside what the device clock can hold
// (about the years 1678 to 2261).
std::optional<Moment> FromTicks(int64_t ticks);

// The stored integer of a local moment `ticks` since 0001-01-01 UTC (|ticks| < 2^61).
int64_t EncodeLocalTicks(int64_t ticks);
// The tick count of a stored integer, whatever its kind; nullopt for the unused kind (both
// kind bits set).
std::optional<int64_t> DecodeTicks(int64_t stored);

// The stored text of moment `t` as a local time.
std::string FormatStoredMoment(Moment t);
// The moment of a stored text; nullopt when it is not the decimal text of a signed 64-bit
// integer, has the unused kind, or names a moment the device clock cannot hold.
std::optional<Moment> ParseStoredMoment(std::string_view text);

// "2024-01-01 00:00:00": `t` in the device's local time, as the log shows moments.
std::string DateText(Moment t);
// "[-][d.]hh:mm:ss[.fffffff]": a span of ticks, as the log shows spans.
std::string SpanText(int64_t ticks);

}  // namespace engagement
