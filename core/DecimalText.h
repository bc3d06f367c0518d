#pragma once

#include <cstdint>
#include <string>

// Router figures are plain decimal digits: no sign, no blanks, no separators.
namespace decimal_text {

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a text of digits only, or -1 when the text is empty, holds another byte or
// exceeds `limit` (a figure too long for the integer it is read into is as unusable).
inline std::int64_t Parse(const std::string& text, std::int64_t limit)
{
    if (text.empty())
        return -1;
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return -1;
        const int digit = c - '0';
        if (value > (limit - digit) / 10)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace decimal_text
