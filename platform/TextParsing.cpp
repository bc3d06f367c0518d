/*
 * Strips blanks and turns digit text into range-checked numbers, with an empty optional as the one
 * answer for every rejected text.
 */
#include "platform/TextParsing.h"

namespace text_parsing {

std::string Trim(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::string();
    // Cannot be npos, since a non-blank was found above; for " ab " first is 1 and last is 2, so
    // two characters are kept.
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<unsigned long> ParseDecimal(std::string_view text, unsigned long low,
                                          unsigned long high)
{
    if (text.empty())
        return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Leading zeros add nothing: "007" gives 7.
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Stopped as soon as it is too big, so that no count of digits overflows.
        if (value > high)
            return std::nullopt;
    }
    if (value < low)
        return std::nullopt;
    return value;
}

std::optional<std::uint16_t> ParsePort(std::string_view text)
{
    // Blanks are rejected here, so a caller trims first.
    const auto value = ParseDecimal(text, 0, kHighestPort);
    if (!value)
        return std::nullopt;
    // Loses nothing, as the value is at most 65535.
    return static_cast<std::uint16_t>(*value);
}

} // namespace text_parsing
