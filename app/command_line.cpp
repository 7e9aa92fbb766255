/*
 * Turns command-line text into a seed, a port or a decimal number, and wraps the port and decimal
 * parsers as CLI11 validators. Each parser checks the spelling of the whole text as well as the
 * std::from_chars result, so trailing characters are refused. On failure it returns false with a
 * message in `error` and leaves the caller's value untouched. Rejected text is quoted through
 * platform::Printable.
 */
#include "command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/services/printable.h"

namespace skydive {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only: from_chars alone would take a leading '-' or stop at the first other character.
bool DigitsOnly(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// sign? digits ('.' digits?)? | sign? '.' digits, then (e|E sign? digits)?
bool DecimalShape(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    // digits() has to run first, since it also moves `i` past the fraction; the old `mantissa`
    // then lets "5." pass, while "." has no digits on either side and fails.
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Anything left over, as in "1.5x", makes the shape wrong.
  return i == text.size();
}

}  // namespace

bool ParseSeed(std::string_view text, uint64_t& seed, std::string& error) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // Empty text fails DigitsOnly; 18446744073709551616 is all digits but overflows, which only `ec`
  // reports.
  if (!DigitsOnly(text) || ec != std::errc() || end != text.data() + text.size()) {
    error = fmt::format("--seed: '{}' is not a whole number from 0 to 18446744073709551615",
                        platform::Printable(text));
    return false;
  }
  seed = value;
  return true;
}

bool ParsePort(std::string_view text, int& port, std::string& error) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // 65536 fits an int, so it needs its own limit; a longer number that overflows int is caught by
  // `ec`. Leading zeros pass: "0080" gives 80.
  if (!DigitsOnly(text) || ec != std::errc() || end != text.data() + text.size() || value > 65535) {
    error = fmt::format("'{}' is not a port number: decimal digits from 0 to 65535",
                        platform::Printable(text));
    return false;
  }
  port = value;
  return true;
}

bool ParseDecimal(std::string_view text, double& value, std::string& error) {
  const std::string shown = platform::Printable(text);
  if (!DecimalShape(text)) {
    // from_chars would read these; a clock or a duration cannot use them.
    std::string word(text.substr(!text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0));
    std::transform(word.begin(), word.end(), word.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // The sign is stripped and the case lowered, so "-INF" becomes "inf" and is reported as not a
    // finite number, while "abc" is just not a number.
    const bool special = word == "nan" || word == "inf" || word == "infinity";
    error = fmt::format("'{}' is not a {}number", shown, special ? "finite " : "");
    return false;
  }
  // from_chars takes no leading '+'.
  const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // "1e999" has a valid shape but no finite double, so it gets a message of its own.
  if (ec == std::errc::result_out_of_range || !std::isfinite(parsed)) {
    error = fmt::format("'{}' is beyond the range of numbers", shown);
    return false;
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    error = fmt::format("'{}' is not a number", shown);
    return false;
  }
  value = parsed;
  return true;
}

CLI::Validator PortCheck() {
  return CLI::Validator(
      [](std::string& text) {
        int port = 0;
        std::string error;
        // CLI11 takes an empty string as acceptance and anything else as the error to show; the
        // parsed port is dropped here.
        return ParsePort(text, port, error) ? std::string() : error;
      },
      "");
}

CLI::Validator DecimalCheck(double lowest, double highest, std::string unit) {
  return CLI::Validator(
      [lowest, highest, unit](std::string& text) {
        double value = 0;
        std::string error;
        if (!ParseDecimal(text, value, error)) return error + " of " + unit;
        // Both bounds are allowed. NaN would slip through these comparisons, but ParseDecimal has
        // already refused it.
        if (value < lowest || value > highest) {
          return fmt::format("'{}' is outside {} to {} {}", platform::Printable(text), lowest,
                             highest, unit);
        }
        return std::string();
      },
      "");
}

}  // namespace skydive
