/*
 * Checks how the command-line readers for seed, port and decimal options treat accepted, malformed
 * and out-of-range text. All three share one contract: true with the value stored, or false with
 * the output untouched and an error that quotes the text. The outputs start at 99 or 7, which no
 * accepted case yields, so an unwanted write shows up.
 */
#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Leading zeros do not switch to octal, so 017 is 17. The largest 64-bit value passes and one more
// is refused rather than wrapped. Signs and leading spaces need their own cases because strtoull
// would accept them, turning -1 into the largest value.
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
    uint64_t seed = 99;
    std::string error;
    EXPECT_EQ(skydive::ParseSeed(c.text, seed, error), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(seed, c.seed);
    } else {
      EXPECT_EQ(seed, 99u) << "a refused text leaves the seed alone";
      EXPECT_THAT(error, testing::HasSubstr("'" + std::string(c.text) + "'"));
    }
  }
}

// 65535 is the largest port and 65536 the first one refused; 99999999999 does not fit 32 bits and
// must not wrap into the valid range. Zero counts as a valid value.
TEST(PortOption, DecimalDigitsUpTo65535ReadAsTheirValueAndEverythingElseIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
    int port;
  };
  const Case cases[] = {
      {"18080", true, 18080},    {"0", true, 0},   {"65535", true, 65535}, {"080", true, 80},
      {"0x50", false, 0},        {"", false, 0},   {"+18085", false, 0},   {" 18080", false, 0},
      {"18080 ", false, 0},      {"-1", false, 0}, {"65536", false, 0},    {"1e3", false, 0},
      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    int port = 7;
    std::string error;
    EXPECT_EQ(skydive::ParsePort(c.text, port, error), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(port, 7) << "a refused text leaves the port alone";
      EXPECT_THAT(error, testing::HasSubstr("'" + std::string(c.text) + "' is not a port number"));
    }
  }
}

// Three errors are told apart: words for infinity or not-a-number, numbers too large for a double
// such as 1e999, and text that is no decimal number. strtod alone would accept nan, 0x10 and the
// leading space.
TEST(DecimalOption, FiniteDecimalNumbersAreReadAndTextOtherBasesAndNonFiniteValuesAreRefused) {
  struct Case {
    const char* text;
    double value;       // when accepted
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {"24", 24, nullptr},
      {"-1.5", -1.5, nullptr},
      {"+2", 2, nullptr},
      {".5", 0.5, nullptr},
      {"3.", 3, nullptr},
      {"1e3", 1000, nullptr},
      {"2.5E-1", 0.25, nullptr},
      {"nan", 0, "'nan' is not a finite number"},
      {"-inf", 0, "'-inf' is not a finite number"},
      {"Infinity", 0, "'Infinity' is not a finite number"},
      {"1e999", 0, "'1e999' is beyond the range of numbers"},
      {"abc", 0, "'abc' is not a number"},
      {"", 0, "'' is not a number"},
      {"0x10", 0, "'0x10' is not a number"},
      {" 1", 0, "' 1' is not a number"},
      {"1 ", 0, "'1 ' is not a number"},
      {"1e", 0, "'1e' is not a number"},
      {".", 0, "'.' is not a number"},
      {"--1", 0, "'--1' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    double value = 7;
    std::string error;
    EXPECT_EQ(skydive::ParseDecimal(c.text, value, error), c.error == nullptr);
    if (c.error == nullptr) {
      EXPECT_DOUBLE_EQ(value, c.value);
    } else {
      EXPECT_EQ(value, 7) << "a refused text leaves the value alone";
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
