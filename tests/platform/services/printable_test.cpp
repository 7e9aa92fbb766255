// Outside text made safe for one line of a log or a listing.
#include "platform/services/printable.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Printable, KeepsWholeCharactersAndEscapesControlsAndMalformedBytesOneByOne) {
  struct Case {
    std::string text, shown;
    bool utf8;
  };
  const Case cases[] = {
      {"configuration 3", "configuration 3", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xaf", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xaf", true},
      {"a\\b\n\t\r", "a\\\\b\\n\\t\\r", true},
      {"9\x1b[2J", "9\\x1b[2J", true},
      {"del\x7f", "del\\x7f", true},
      {"c1 \xc2\x9b" "31m", "c1 \\xc2\\x9b31m", true},       // U+009B, a terminal's CSI
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0", true},                 // U+00A0 is a character
      {"v\xff\xfe" "9", "v\\xff\\xfe9", false},
      {"\xc0\xaf", "\\xc0\\xaf", false},                      // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", false},             // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},    // above U+10FFFF
      {"cut \xe2\x82", "cut \\xe2\\x82", false},              // a character cut short
      {"\x80x", "\\x80x", false},                             // a stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.shown;
    EXPECT_TRUE(IsUtf8(Printable(c.text))) << c.shown;
  }
}

}  // namespace
}  // namespace platform
