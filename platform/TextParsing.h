#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The numbers and blanks of the texts a user writes: an address's port, a configuration value.
namespace text_parsing {

constexpr unsigned long kHighestPort = 65535;
// The blanks around a value: spaces, tabs and the line ends.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

// `text` without the `blanks` it starts and ends with.
std::string Trim(std::string_view text, std::string_view blanks = kBlanks);

// The value of a text of decimal digits only (no sign, no blanks) within [low, high]; nothing
// for anything else, however many digits it has.
std::optional<unsigned long> ParseDecimal(std::string_view text, unsigned long low,
                                          unsigned long high);

// A TCP port: decimal digits only, 0 to 65535.
std::optional<std::uint16_t> ParsePort(std::string_view text);

} // namespace text_parsing
