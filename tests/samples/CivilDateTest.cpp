// Calendar dates counted in days: month lengths, leap years, the days before 1970 and the step
// from one month to the next.
#include "samples/CivilDate.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

::testing::AssertionResult SameDate(const SCivilDate& actual, const SCivilDate& expected)
{
    // Both dates go into the failure message, so a mismatch shows the wrong and the expected day
    // even when the call sits deep in a loop.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.year << '-' << actual.month << '-' << actual.day << " instead of "
           << expected.year << '-' << expected.month << '-' << expected.day;
}

TEST(CivilDateTest, MonthsHaveTheirLengthsInCommonAndLeapYears)
{
    using Lengths = std::array<int, 12>;
    constexpr Lengths kCommon = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    constexpr Lengths kLeap = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The century years carry the rule: 1900 and 2100 divide by 100 but not by 400 and have 28
    // days in February, while 1600 and 2000 divide by 400 and have 29.
    const std::vector<std::pair<int, Lengths>> years = {
        {2026, kCommon}, {2024, kLeap},   {2000, kLeap},
        {1900, kCommon}, {2100, kCommon}, {1600, kLeap},
    };
    for (const auto& [year, lengths] : years) {
        for (int month = 1; month <= 12; ++month) {
            const int length = lengths[static_cast<std::size_t>(month - 1)];
            SCOPED_TRACE(testing::Message() << year << '-' << month);
            EXPECT_EQ(SCivilDate::DaysInMonth(year, month), length);
            // The inner parentheses are needed: the preprocessor does not treat braces as
            // grouping, so without them the commas of the initializer would split the macro's
            // argument.
            EXPECT_TRUE((SCivilDate{year, month, length}.IsValid()));
            EXPECT_FALSE((SCivilDate{year, month, length + 1}.IsValid()));
            EXPECT_FALSE((SCivilDate{year, month, 0}.IsValid()));
        }
    }
    // A month outside 1 to 12 has length 0 instead of an index past the table, so no day from 1
    // upwards fits into it.
    EXPECT_EQ(SCivilDate::DaysInMonth(2026, 0), 0);
    EXPECT_EQ(SCivilDate::DaysInMonth(2026, 13), 0);
    EXPECT_FALSE((SCivilDate{2026, 13, 1}.IsValid()));
}

TEST(CivilDateTest, DaysCountFromTheFirstOfJanuary1970)
{
    // Day 0 is 1970-01-01 and earlier dates are negative. 2000-02-29 is 30 * 365 days plus 7 leap
    // days plus 59, which makes 11016. 1900-03-01 at -25508 holds only if 1900 has no 29th of
    // February.
    const std::vector<std::pair<SCivilDate, std::int64_t>> cases = {
        {{1970, 1, 1}, 0},        {{1969, 12, 31}, -1},   {{2026, 12, 24}, 20811},
        {{2000, 2, 29}, 11016},   {{2000, 3, 1}, 11017},  {{1900, 3, 1}, -25508},
        {{1600, 2, 29}, -135081}, {{2100, 2, 28}, 47540},
    };
    for (const auto& [date, days] : cases) {
        EXPECT_EQ(date.ToDays(), days) << date.year << '-' << date.month << '-' << date.day;
        EXPECT_TRUE(SameDate(SCivilDate::FromDays(days), date));
    }
}

// Every day of two centuries follows the one before: the next day of its month, or the first
// of the next month after the month's last day.
TEST(CivilDateTest, EachDayFollowsTheOneBefore)
{
    // The walk begins the day before 1900 and ends the day after 2100, so it crosses the February
    // of both common century years and of the leap year 2000.
    const std::int64_t first = SCivilDate{1899, 12, 31}.ToDays();
    const std::int64_t last = SCivilDate{2101, 1, 1}.ToDays();
    SCivilDate previous = SCivilDate::FromDays(first);
    for (std::int64_t days = first + 1; days <= last; ++days) {
        const SCivilDate date = SCivilDate::FromDays(days);
        ASSERT_TRUE(date.IsValid()) << days;
        ASSERT_EQ(date.ToDays(), days);
        const bool monthEnds =
            previous.day == SCivilDate::DaysInMonth(previous.year, previous.month);
        // The expected date is built from the previous one without FromDays, so the day count is
        // checked against calendar steps. After 2023-12-31 the month has ended and AddMonths(1)
        // gives 2024-01-01.
        SCivilDate expected = previous;
        if (!monthEnds)
            ++expected.day;
        else
            expected = previous.AddMonths(1);
        ASSERT_TRUE(SameDate(date, expected));
        ASSERT_TRUE(SameDate(previous.AddDays(1), date));
        previous = date;
    }
    EXPECT_TRUE(SameDate(previous, {2101, 1, 1}));
}

TEST(CivilDateTest, MonthsAwayStartOnTheFirstOfTheirMonth)
{
    struct SCase
    {
        SCivilDate from;
        int count;
        SCivilDate first;
    };
    // AddMonths drops the day, so 31 March less one month is 1 February and no day has to be
    // clipped. Counts may cross years both ways: June 2026 less 18 months is June 2025 less 6,
    // which is December 2024.
    const std::vector<SCase> cases = {
        {{2026, 12, 24}, 0, {2026, 12, 1}}, {{2026, 12, 24}, 1, {2027, 1, 1}},
        {{2026, 1, 31}, -1, {2025, 12, 1}}, {{2026, 3, 31}, -1, {2026, 2, 1}},
        {{2026, 6, 15}, -12, {2025, 6, 1}}, {{2026, 6, 15}, -18, {2024, 12, 1}},
        {{1970, 1, 1}, -1, {1969, 12, 1}},  {{2026, 8, 31}, 1, {2026, 9, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.year << '-' << c.from.month << " + " << c.count);
        EXPECT_TRUE(SameDate(c.from.AddMonths(c.count), c.first));
    }
}

TEST(CivilDateTest, TheDateAtAnOffsetRoundsTowardTheEarlierDay)
{
    struct SCase
    {
        std::int64_t time;
        std::int32_t offset;
        SCivilDate date;
    };
    // The offset is added first, then whole days are counted rounding down. -86401 s lies in day
    // -2, 1969-12-30, where a division cutting toward zero would give day -1. 1798066800 + 3600 is
    // exactly 20811 * 86400, the first second of 2026-12-24; one second less belongs to day 20810.
    const std::vector<SCase> cases = {
        {0, 0, {1970, 1, 1}},
        {0, -1, {1969, 12, 31}},
        {0, -18000, {1969, 12, 31}}, // New York
        {-1, 0, {1969, 12, 31}},
        {-86400, 0, {1969, 12, 31}},
        {-86401, 0, {1969, 12, 30}},
        {1798066800, 3600, {2026, 12, 24}}, // 00:00 in Central Europe
        {1798066799, 3600, {2026, 12, 23}}, // 23:59:59 the evening before
    };
    for (const SCase& c : cases)
        EXPECT_TRUE(SameDate(SCivilDate::AtOffset(c.time, c.offset), c.date))
            << c.time << " at " << c.offset;
}

} // namespace
