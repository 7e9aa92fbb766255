/*
 * Feeds seed texts to the parser and checks the verdict, the value and the error text, including
 * both sides of the 64-bit limit.
 */
#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SeedOption, DecimalDigitsReadAsTheirValueAndEverythingElseIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
    uint64_t seed;
  };
  const Case cases[] = {
      {"017", true, 17},
      {"0", true, 0},
      {"18446744073709551615", true, UINT64_MAX},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"18446744073709551616", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // A value that no row expects, so a refused text that still wrote to the seed would show up.
    uint64_t seed = 99;
    std::string error;
    EXPECT_EQ(skydive::ParseSeed(c.text, seed, error), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(seed, c.seed);
    } else {
      EXPECT_EQ(seed, 99u) << "a refused text leaves the seed alone";
      // The quotes make even the empty text findable, as ''.
      EXPECT_THAT(error, testing::HasSubstr("'" + std::string(c.text) + "'"));
    }
  }
}

}  // namespace
