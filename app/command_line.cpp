/*
 * Converts decimal text to a 64-bit seed and, on failure, leaves the seed alone and fills in a
 * message instead.
 */
#include "command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/services/printable.h"

namespace skydive {

bool ParseSeed(std::string_view text, uint64_t& seed, std::string& error) {
  const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // The digit test alone would let 18446744073709551616 through; from_chars reports that one in ec
  // as out of range.
  if (!digitsOnly || ec != std::errc() || end != text.data() + text.size()) {
    error = fmt::format("--seed: '{}' is not a whole number from 0 to 18446744073709551615",
                        platform::Printable(text));
    return false;
  }
  seed = value;
  return true;
}

}  // namespace skydive
