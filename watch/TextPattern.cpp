#include "watch/TextPattern.h"

std::string FillPattern(const std::string& pattern, std::initializer_list<std::string> values)
{
    std::string text;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char marker = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && marker == '%') {
            text += '%';
            ++i;
        } else if (pattern[i] == '%' && (marker == 's' || marker == 'd') && next != values.end()) {
            text += *next++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
