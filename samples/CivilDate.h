#pragma once

#include <cstdint>
#include <ctime>

// A date of the proleptic Gregorian calendar, counted in whole days without any time zone, so
// that day and month arithmetic never meets a daylight-saving hour.
struct SCivilDate
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31

    bool operator==(const SCivilDate&) const = default;
    // Written out rather than defaulted with <=>: Qt's moc cannot read <compare>.
    bool operator<(const SCivilDate& other) const
    {
        if (year != other.year)
            return year < other.year;
        if (month != other.month)
            return month < other.month;
        return day < other.day;
    }

    // Days since 1970-01-01 (negative before it).
    std::int64_t ToDays() const;
    static SCivilDate FromDays(std::int64_t days);
    SCivilDate AddDays(std::int64_t count) const { return FromDays(ToDays() + count); }
    // The first day of the month `count` months away (negative: earlier).
    SCivilDate AddMonths(int count) const;
    bool IsValid() const;

    static int DaysInMonth(int year, int month);
    // The local date at `time` for a clock `utcOffset` seconds east of UTC.
    static SCivilDate AtOffset(std::int64_t time, std::int32_t utcOffset);
    // The local date and offset at `time` by the C library's time-zone rules.
    static SCivilDate Local(std::time_t time, std::int32_t* utcOffset = nullptr);
};
