// Makes outside text safe to put on one line of a log or of a listing.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with backslash, control characters and DEL written as C escapes (\\, \n, \t, \r,
// \xNN); every other byte, UTF-8 included, is kept as it is. The result never spans lines.
std::string Printable(std::string_view text);

}  // namespace platform
