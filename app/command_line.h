// Checks of command-line values that CLI11 would read too loosely.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace skydive {

// Reads a seed written in decimal digits only ("017" is 17), 0..18446744073709551615. False
// with a message naming the text for anything else (empty, a sign, other bases, too large).
bool ParseSeed(std::string_view text, uint64_t& seed, std::string& error);

// Reads a port written in decimal digits only, 0..65535. False with a message naming the text
// for anything else (empty, a sign, spaces, other bases such as 0x50, too large).
bool ParsePort(std::string_view text, int& port, std::string& error);

// Reads a finite decimal number: an optional sign, digits with an optional fraction, an
// optional exponent ("-1.5", "+2", "3e2"). False with "is not a number" for text, other
// bases, spaces and the empty text, and with a message of its own for nan, infinities and
// values beyond a double.
bool ParseDecimal(std::string_view text, double& value, std::string& error);

// CLI11 checks over the readers above; CLI11 names the option in front of the message.
CLI::Validator PortCheck();
// A decimal number (ParseDecimal) from `lowest` to `highest`; `unit` (plural, such as
// "hours") follows the number in the messages.
CLI::Validator DecimalCheck(double lowest, double highest, std::string unit);

}  // namespace skydive
