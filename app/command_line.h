// Checks of command-line values that CLI11 would read too loosely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skydive {

// Reads a seed written in decimal digits only ("017" is 17), 0..18446744073709551615. False
// with a message naming the text for anything else (empty, a sign, other bases, too large).
bool ParseSeed(std::string_view text, uint64_t& seed, std::string& error);

}  // namespace skydive
