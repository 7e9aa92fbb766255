#include "engagement/stored_moment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace engagement {
namespace {

constexpr int64_t k2024Ticks = 638'396'640'000'000'000;  // 2024-01-01 00:00 UTC

TEST(StoredMoment, TheFirstDayOf2024IsStoredAsANegativeLocalMomentAndReadBack) {
  const Moment start{std::chrono::seconds(1704067200)};
  EXPECT_EQ(ToTicks(start), k2024Ticks);
  EXPECT_EQ(FormatStoredMoment(start), "-8584975396854775808");
  EXPECT_EQ(ParseStoredMoment("-8584975396854775808"), start);
  // Sub-second moments survive the trip to the tick.
  const Moment later = start + std::chrono::nanoseconds(123'456'700);
  EXPECT_EQ(ParseStoredMoment(FormatStoredMoment(later)), later);
}

TEST(StoredMoment, TickCountsEncodeWithTheLocalKindAndNegativeCountsWrapBy2To62) {
  struct Case {
    int64_t ticks;
    int64_t stored;
  };
  const int64_t bit63 = INT64_MIN;
  const Case cases[] = {
      {0, bit63},
      {1, bit63 + 1},
      {k2024Ticks, -8584975396854775808LL},
      {-1, bit63 + (int64_t{1} << 62) - 1},                // stored as 2^62 - 1
      {-(int64_t{1} << 61), bit63 + (int64_t{1} << 61)},  // the lowest count
      {(int64_t{1} << 61) - 1, bit63 + (int64_t{1} << 61) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(EncodeLocalTicks(c.ticks), c.stored);
    EXPECT_EQ(DecodeTicks(c.stored), c.ticks);
  }
  // The UTC kind and the zoneless kind carry the same count.
  EXPECT_EQ(DecodeTicks(k2024Ticks | (int64_t{1} << 62)), k2024Ticks);
  EXPECT_EQ(DecodeTicks(k2024Ticks), k2024Ticks);
}

TEST(StoredMoment, TextsThatAreNotStoredMomentsReadAsNothing) {
  const std::string damaged[] = {
      "",
      "yesterday",
      "-8584975396854775808x",
      " -8584975396854775808",
      "+5",
      "1.5",
      "99999999999999999999",  // beyond 64 bits
      "-1",                    // both kind bits set: no kind this form uses
      // A local moment of the year 9999: beyond what the device clock holds.
      std::to_string(EncodeLocalTicks(3'155'378'975'999'999'999)),
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseStoredMoment(text), std::nullopt);
  }
}

TEST(StoredMoment, SpansReadAsDaysHoursMinutesSecondsAndTicks) {
  EXPECT_EQ(SpanText(0), "00:00:00");
  EXPECT_EQ(SpanText(kTicksPerHour * 25 + 7 * kTicksPerSecond + 5), "1.01:00:07.0000005");
  EXPECT_EQ(SpanText(-kTicksPerHour), "-01:00:00");
  EXPECT_EQ(SpanText(INT64_MIN), "-10675199.02:48:05.4775808");
}

}  // namespace
}  // namespace engagement
