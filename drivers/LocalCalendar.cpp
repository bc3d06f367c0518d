#include "drivers/LocalCalendar.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

constexpr int kTmBaseYear = 1900;

} // namespace

bool CLocalCalendar::ToCalendarTime(int year, int month, int day, int hour, int minute, int second,
                                    std::time_t& result)
{
    // Every field comes from a digit run, so none is negative and the shifts cannot overflow.
    std::tm fields{};
    fields.tm_year = year - kTmBaseYear;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    errno = 0;
    result = std::mktime(&fields);
    // -1 is also one real second (just before 1970 in UTC); only errno tells them apart.
    return result != static_cast<std::time_t>(-1) || errno == 0;
}

int CLocalCalendar::SecondsBetween(std::time_t earlier, std::time_t later)
{
    // Calendar times from mktime stay far inside the 64-bit range, so the difference fits.
    const std::int64_t difference =
        static_cast<std::int64_t>(later) - static_cast<std::int64_t>(earlier);
    if (difference > std::numeric_limits<int>::max())
        return -1;
    if (difference < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(difference);
}
