/*
 * Turns clock moments into the integer text kept in the store and back, and formats moments and
 * spans for the log. Writing goes through ToTicks and EncodeLocalTicks to decimal text; reading
 * parses the number, then runs DecodeTicks and FromTicks, and gives nullopt as soon as one step
 * refuses. The kind bits are only a label: the count is UTC in both directions, and only DateText
 * converts to local time.
 */
#include "engagement/stored_moment.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <limits>

namespace engagement {
namespace {

constexpr uint64_t kKindLocal = uint64_t{1} << 63;
constexpr uint64_t kKindMask = uint64_t{3} << 62;
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr int64_t kTicksWrap = int64_t{1} << 62;

using Ticks100ns = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;

}  // namespace

int64_t ToTicks(Moment t) {
  // Floor also rounds down before 1970, where a plain cast would round towards zero: 50 ns before
  // the epoch is tick -1, not 0.
  return std::chrono::floor<Ticks100ns>(t.time_since_epoch()).count() + kUnixEpochTicks;
}

std::optional<Moment> FromTicks(int64_t ticks) {
  using Duration = Moment::duration;
  static_assert(Duration::period::num == 1 && Duration::period::den % kTicksPerSecond == 0,
                "the device clock counts in whole fractions of a tick");
  // The clock's own limits, in ticks, measured from 1970.
  const int64_t perTick = Duration::period::den / kTicksPerSecond;  // clock units per tick
  // The limits are divided instead of multiplying the ticks, because that product could overflow
  // before it was compared.
  const int64_t lowest = std::numeric_limits<Duration::rep>::min() / perTick;
  const int64_t highest = std::numeric_limits<Duration::rep>::max() / perTick;
  const int64_t sinceUnix = ticks - kUnixEpochTicks;  // |ticks| < 2^62: no overflow
  if (sinceUnix < lowest || sinceUnix > highest) return std::nullopt;
  return Moment(std::chrono::duration_cast<Duration>(Ticks100ns(sinceUnix)));
}

int64_t EncodeLocalTicks(int64_t ticks) {
  // A count of -1 becomes 2^62 - 1, which DecodeTicks finds in the upper half and turns back into
  // -1.
  const uint64_t low = static_cast<uint64_t>(ticks < 0 ? ticks + kTicksWrap : ticks) & kTicksMask;
  return static_cast<int64_t>(low | kKindLocal);
}

std::optional<int64_t> DecodeTicks(int64_t stored) {
  const uint64_t bits = static_cast<uint64_t>(stored);
  // The other three kinds pass, and their bits are masked off, so the same count comes back
  // whichever of them was stored.
  if ((bits & kKindMask) == kKindMask) return std::nullopt;
  int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
  // Counts in the upper half of the 62-bit range were negative counts stored plus 2^62.
  if (ticks >= kTicksWrap / 2) ticks -= kTicksWrap;
  return ticks;
}

std::string FormatStoredMoment(Moment t) { return std::to_string(EncodeLocalTicks(ToTicks(t))); }

std::optional<Moment> ParseStoredMoment(std::string_view text) {
  int64_t stored = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, stored);
  // The number must fill the whole text: "12x", a leading space or a plus sign is refused.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  const std::optional<int64_t> ticks = DecodeTicks(stored);
  if (!ticks) return std::nullopt;
  return FromTicks(*ticks);
}

std::string DateText(Moment t) {
  const auto local = platform::DeviceClock::ToLocal(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.year, local.month, local.day,
                     local.hour, local.minute, local.second);
}

// 25.5 hours are 91800 seconds: one day, then 5400 seconds, giving "1.01:30:00". 15,000,000 ticks
// give "00:00:01.5000000"; the fraction is left out when it is zero.
std::string SpanText(int64_t ticks) {
  const bool negative = ticks < 0;
  // The magnitude as unsigned, so the most negative count has one too.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  const uint64_t perSecond = kTicksPerSecond;
  const uint64_t fraction = magnitude % perSecond;
  const uint64_t seconds = magnitude / perSecond;
  const uint64_t days = seconds / 86400;
  std::string text = negative ? "-" : "";
  if (days > 0) text += fmt::format("{}.", days);
  text += fmt::format("{:02}:{:02}:{:02}", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  if (fraction > 0) text += fmt::format(".{:07}", fraction);
  return text;
}

}  // namespace engagement
