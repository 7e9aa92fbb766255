/*
 * Walks text one UTF-8 sequence at a time, using a shared check that gives the length of the
 * sequence at a position or 0 if it is malformed. Printable escapes what fails the check, while
 * IsUtf8 stops at the first failure.
 */
#include "platform/services/printable.h"

#include <fmt/format.h>

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when the byte there starts none.
size_t SequenceLength(std::string_view text, size_t at) {
  // `at` must lie inside the text. The cast to unsigned matters because a plain char may be
  // signed, and bytes from 0x80 up would then compare as negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
  } else {
    // Reached by stray continuation bytes (0x80..0xbf), by 0xc0 and 0xc1, which could only start
    // overlong forms, and by 0xf5 and above.
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a sequence cut
  // short.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const size_t length = SequenceLength(text, i);
    // Doubling the backslash keeps the output unambiguous: a real newline becomes \n, while a
    // backslash followed by the letter n becomes \\n.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (length == 0 || byte < 0x20 || byte == 0x7f) {
      // Only this one byte is consumed. A cut-off e2 82 therefore comes out as \xe2\x82, and a
      // good character after a bad byte is still found.
      out += fmt::format("\\x{:02x}", byte);
    } else if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      // U+0080..U+009F: the C1 controls, which some terminals obey like ESC sequences.
      out += fmt::format("\\x{:02x}\\x{:02x}", byte, static_cast<unsigned char>(text[i + 1]));
      i += 2;
      continue;
    } else {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  // Empty text passes. The length is at least 1 whenever the loop goes on, so it always ends.
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace platform
