// The response-parsing helpers of CRouterDriver: values cut out of labelled lines and numbers,
// clock durations and worded durations read from them.
#include "core/DecimalText.h"
#include "core/RouterDriver.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

using decimal_text::IsDigit;

// A duration that does not fit the int it is returned in is as unusable as a malformed one.
int ToSeconds(std::int64_t total)
{
    return total > std::numeric_limits<int>::max() ? -1 : static_cast<int>(total);
}

// Reads clock groups from the end of a text towards its start.
class CBackwardScanner
{
public:
    explicit CBackwardScanner(const std::string& scanned)
        : text(scanned), i(static_cast<std::int64_t>(scanned.size()) - 1)
    {
    }

    // Steps left over non-digits; false when the start of the text is passed.
    bool SkipSeparators()
    {
        while (i >= 0 && !IsDigit(text[static_cast<std::size_t>(i)]))
            --i;
        return i >= 0;
    }

    // Collects the run of digits ending at the current byte.
    int CollectGroup()
    {
        const std::int64_t end = i;
        while (i >= 0 && IsDigit(text[static_cast<std::size_t>(i)]))
            --i;
        return CRouterDriver::ParseNumber(
            text.substr(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(end - i)));
    }

    bool ReachedStart() const { return i < 0; }

private:
    const std::string& text;
    std::int64_t i;
};

} // namespace

// Found by position in the caller's text: an answer can be long, and the value is short.
bool CRouterDriver::ExtractField(const std::string& text, std::string& value,
                                 std::string_view startLabel, std::string_view endLabel)
{
    const std::size_t start = text.find(startLabel);
    const std::size_t from = start == std::string::npos ? 0 : start + startLabel.size();
    const std::size_t end =
        start == std::string::npos ? std::string::npos : text.find(endLabel, from);
    const std::size_t first = end == std::string::npos || end == from
                                  ? std::string::npos
                                  : text.find_first_not_of(kWhiteSpace, from);
    if (first == std::string::npos || first >= end) {
        value.clear();
        return false;
    }
    const std::size_t last = text.find_last_not_of(kWhiteSpace, end - 1);
    value = text.substr(first, last - first + 1);
    return true;
}

int CRouterDriver::ParseNumber(const std::string& text)
{
    return static_cast<int>(decimal_text::Parse(text, std::numeric_limits<int>::max()));
}

int CRouterDriver::ParseClockDuration(const std::string& text)
{
    if (text.empty())
        return -1;
    CBackwardScanner scan(text);
    std::int64_t total = 0;

    // Seconds and minutes must each leave another group before them.
    const std::int64_t units[] = {1, kSecondsPerMinute};
    for (std::int64_t unit : units) {
        if (!scan.SkipSeparators())
            return -1;
        const int group = scan.CollectGroup();
        if (group < 0 || scan.ReachedStart())
            return -1;
        total += group * unit;
    }

    if (!scan.SkipSeparators())
        return -1;
    const int hours = scan.CollectGroup();
    if (hours < 0)
        return -1;
    total += hours * kSecondsPerHour;
    if (scan.ReachedStart() || !scan.SkipSeparators())
        return ToSeconds(total);

    const int days = scan.CollectGroup();
    if (days < 0)
        return -1;
    return ToSeconds(total + days * kSecondsPerDay);
}

int CRouterDriver::ParseWordDuration(const std::string& text)
{
    if (text.empty())
        return -1;

    struct SUnitPair
    {
        const char* word;
        std::int64_t first;
        std::int64_t second; // 0: only one number is read
    };
    static constexpr SUnitPair kPairs[] = {
        {"day", kSecondsPerDay, kSecondsPerHour},
        {"hour", kSecondsPerHour, kSecondsPerMinute},
        {"minute", kSecondsPerMinute, 1},
        {"second", 1, 0},
    };
    const SUnitPair* pair = nullptr;
    for (const SUnitPair& candidate : kPairs) {
        if (text.find(candidate.word) != std::string::npos) {
            pair = &candidate;
            break;
        }
    }
    if (pair == nullptr || !IsDigit(text[0]))
        return -1;

    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == text.size())
        return -1;
    const int first = ParseNumber(text.substr(0, i));
    if (first < 0)
        return -1;
    if (pair->second == 0)
        return ToSeconds(first * pair->first);

    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    if (i == text.size())
        return -1;
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == text.size())
        return -1;
    const int second = ParseNumber(text.substr(start, i - start));
    if (second < 0)
        return -1;
    return ToSeconds(first * pair->first + second * pair->second);
}
