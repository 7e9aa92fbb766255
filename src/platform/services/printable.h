// Makes outside text safe to put on one line of a log or of a listing.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with backslash, control characters (below 0x20, DEL, and U+0080..U+009F) and every
// byte that is not part of well-formed UTF-8 written as C escapes (\\, \n, \t, \r, \xNN, one
// per byte); every other character, UTF-8 included, is kept. The result is well-formed UTF-8,
// never spans lines and holds nothing a terminal would act on.
std::string Printable(std::string_view text);

// True when `text` is well-formed UTF-8 (no stray, overlong or surrogate sequence, nothing
// above U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace platform
