/*
 * Converts between calendar dates and day counts from 1970-01-01, and finds the local date of a
 * moment. ToDays and FromDays undo each other and carry the day arithmetic. AtOffset shifts a time
 * by a given offset and hands the whole days to FromDays, while Local asks the C library and falls
 * back on UTC if that fails.
 */
#include "samples/CivilDate.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kMonthsPerYear = 12;

// Whole-number division that rounds toward minus infinity, for dates before 1970.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    // C++ division rounds toward zero, so an inexact negative quotient is one too high: -1 / 86400
    // gives 0, and the correction makes it -1, the day 1969-12-31.
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// Counts in eras of 400 years (146097 days), with years starting in March so that the leap day
// comes last.
std::int64_t SCivilDate::ToDays() const
{
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDivide(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    // The first term is the days before the month, counted from March: April (1) gives 155 / 5 =
    // 31, May (2) gives 308 / 5 = 61.
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

SCivilDate SCivilDate::FromDays(std::int64_t days)
{
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. The era's last day gives 146096 - 100 + 4 -
    // 1 = 145999, hence year 399; without the last term it would be 400.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    SCivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

SCivilDate SCivilDate::AddMonths(int count) const
{
    // Counting months from year 0 lets a step cross New Year without a special case: January 2026
    // less one is 24311, which splits into 2025 and month 12.
    const std::int64_t index =
        static_cast<std::int64_t>(year) * kMonthsPerYear + (month - 1) + count;
    SCivilDate first;
    first.year = static_cast<int>(FloorDivide(index, kMonthsPerYear));
    first.month =
        static_cast<int>(index - static_cast<std::int64_t>(first.year) * kMonthsPerYear) + 1;
    first.day = 1;
    return first;
}

bool SCivilDate::IsValid() const
{
    return month >= 1 && month <= kMonthsPerYear && day >= 1 && day <= DaysInMonth(year, month);
}

int SCivilDate::DaysInMonth(int year, int month)
{
    static constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the array index below in range.
    if (month < 1 || month > kMonthsPerYear)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

SCivilDate SCivilDate::AtOffset(std::int64_t time, std::int32_t utcOffset)
{
    return FromDays(FloorDivide(time + utcOffset, kSecondsPerDay));
}

SCivilDate SCivilDate::Local(std::time_t time, std::int32_t* utcOffset)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        // The offset must match the UTC date returned here.
        if (utcOffset != nullptr)
            *utcOffset = 0;
        return AtOffset(time, 0);
    }
    if (utcOffset != nullptr)
        *utcOffset = static_cast<std::int32_t>(local.tm_gmtoff);
    SCivilDate date;
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    return date;
}
