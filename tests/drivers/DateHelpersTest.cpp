/*
 * Checks the date and number readers of two router drivers and the calendar arithmetic in
 * CLocalCalendar, with no router or socket involved. Static functions get literal texts, and the
 * times they produce are compared with what Local builds through mktime, so the expectations
 * follow whatever time zone the tests run in. Refusals are covered beside good readings: a parser
 * returns false, while a number or difference helper returns -1. No state passes from one test to
 * the next.
 */
#include "drivers/GetCommandDriver.h"
#include "drivers/LocalCalendar.h"
#include "drivers/RemoteStatsDriver.h"

#include <climits>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// The arguments are calendar figures, read as local time. tm counts years from 1900 and months
// from 0, so March 2025 is stored as tm_year 125 and tm_mon 2.
std::time_t Local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Minus one lets mktime work out whether daylight saving applies on that date; a fixed 0 would
    // shift summer times by an hour where it does.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

TEST(NextNumber, SkipsNonDigitsAndReturnsThePositionAfterTheRun)
{
    const std::string text = "at 12:05, 007x";
    std::size_t position = 0;
    // The digits of 12 stand at indexes 3 and 4, so the position comes back as 5; the next call
    // resumes at the colon there and reads 05 as 5.
    EXPECT_EQ(12, CRemoteStatsDriver::NextNumber(text, position));
    EXPECT_EQ(5u, position);
    EXPECT_EQ(5, CRemoteStatsDriver::NextNumber(text, position));
    EXPECT_EQ(7, CRemoteStatsDriver::NextNumber(text, position));
    EXPECT_EQ(13u, position);
    EXPECT_EQ(-1, CRemoteStatsDriver::NextNumber(text, position));
    position = 100; // past the end
    EXPECT_EQ(-1, CRemoteStatsDriver::NextNumber(text, position));
    position = 0;
    // Eleven nines do not fit an int: the run is refused as a whole, and the 1 behind it is not
    // returned in its place.
    EXPECT_EQ(-1, CRemoteStatsDriver::NextNumber("99999999999 1", position));
}

TEST(ParseNumericDateTime, ReadsMonthDayYearAndTimeWhateverStandsBetween)
{
    std::time_t result = 0;
    ASSERT_TRUE(CRemoteStatsDriver::ParseNumericDateTime("03/14/2025 10:00:00", result));
    EXPECT_EQ(Local(2025, 3, 14, 10, 0, 0), result);
    // Six digit runs are found, 3, 14, 2025, 10, 0 and 5, and taken in the order month, day, year,
    // hour, minute, second.
    ASSERT_TRUE(CRemoteStatsDriver::ParseNumericDateTime("Mon 3-14 of 2025, 10h 0m 5s", result));
    EXPECT_EQ(Local(2025, 3, 14, 10, 0, 5), result);
    for (const char* bad : {"", "03/14/2025 10:00", "no date", "03/14/2025 10:00:99999999999"})
        EXPECT_FALSE(CRemoteStatsDriver::ParseNumericDateTime(bad, result)) << bad;
}

TEST(RemoteStatsSecondsBetween, IsTheLaterMinusTheEarlier)
{
    EXPECT_EQ(5400,
              CRemoteStatsDriver::SecondsBetween("03/14/2025 10:00:00", "03/14/2025 11:30:00"));
    EXPECT_EQ(-3600,
              CRemoteStatsDriver::SecondsBetween("03/14/2025 11:00:00", "03/14/2025 10:00:00"));
    EXPECT_EQ(86400,
              CRemoteStatsDriver::SecondsBetween("02/28/2023 00:00:00", "03/01/2023 00:00:00"));
    EXPECT_EQ(-1, CRemoteStatsDriver::SecondsBetween("03/14/2025 10:00", "03/14/2025 11:30:00"));
    EXPECT_EQ(-1, CRemoteStatsDriver::SecondsBetween("03/14/2025 10:00:00", "garbage"));
}

TEST(MonthNumber, KnowsTheTwelveEnglishAbbreviationsExactly)
{
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(i + 1, CGetCommandDriver::MonthNumber(months[i]));
    for (const char* bad : {"JAN", "jan", "Mär", "Janu", "Ja", "", "Jan "})
        EXPECT_EQ(-1, CGetCommandDriver::MonthNumber(bad)) << bad;
}

TEST(ParseTextDateTime, ReadsTheFixedLayout)
{
    std::time_t result = 0;
    ASSERT_TRUE(CGetCommandDriver::ParseTextDateTime("Fri Mar 14 12:10:00 2025", result));
    EXPECT_EQ(Local(2025, 3, 14, 12, 10, 0), result);
    // The weekday and the separators are not examined.
    ASSERT_TRUE(CGetCommandDriver::ParseTextDateTime("xxx Dec 31_23-59+58 1999", result));
    EXPECT_EQ(Local(1999, 12, 31, 23, 59, 58), result);
    // The last four texts have the right length of 24 bytes, so it is a field inside them that
    // gets them refused.
    for (const char* bad : {
             "Fri Mar 14 12:10:00 2025 ", // 25 bytes
             "Fri Mar 14 12:10:00 202",   // 23 bytes
             "",                          // empty
             "Tue Mar  4 12:10:00 2025",  // day with a leading blank
             "Fri MAR 14 12:10:00 2025",  // month in capitals
             "Fri Mar 14 12:1a:00 2025",  // minute not a number
             "Fri Mar 14 12:10:00 -025",  // sign in the year
         })
        EXPECT_FALSE(CGetCommandDriver::ParseTextDateTime(bad, result)) << '"' << bad << '"';
}

TEST(GetCommandSecondsBetween, IsTheLaterMinusTheEarlier)
{
    EXPECT_EQ(600, CGetCommandDriver::SecondsBetween("Fri Mar 14 12:00:00 2025",
                                                     "Fri Mar 14 12:10:00 2025"));
    EXPECT_EQ(-600, CGetCommandDriver::SecondsBetween("Fri Mar 14 12:10:00 2025",
                                                      "Fri Mar 14 12:00:00 2025"));
    EXPECT_EQ(-1, CGetCommandDriver::SecondsBetween("Fri Mar 14 12:00:00 2025", "later"));
}

TEST(SumTwoNumbers, AddsTheFirstTwoDigitRuns)
{
    struct SCase
    {
        const char* text;
        bool ok;
        const char* sum;
    };
    // 2147483647 is the largest 32-bit int: 2147483646 + 1 just reaches it and passes, 2147483647
    // + 1 goes over and is refused. A single number is not enough, even with a blank behind it.
    const SCase cases[] = {
        {"0 512", true, "512"},
        {"100 28", true, "128"},
        {" 7, 8 and 9", true, "15"},
        {"0 0", true, "0"},
        {"512", false, ""},
        {"512 ", false, ""},
        {"", false, ""},
        {"kbps", false, ""},
        {"99999999999 1", false, ""},
        {"2147483647 1", false, ""},
        {"2147483646 1", true, "2147483647"},
    };
    for (const SCase& c : cases) {
        std::string sum = "untouched";
        EXPECT_EQ(c.ok, CGetCommandDriver::SumTwoNumbers(c.text, sum)) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(c.sum, sum) << c.text;
        }
    }
}

TEST(LocalCalendar, ConvertsLocalTimeAndNormalisesLikeTheCLibrary)
{
    std::time_t result = 0;
    // 2024 has a 29 February, so day 30 rolls over to 1 March.
    ASSERT_TRUE(CLocalCalendar::ToCalendarTime(2024, 2, 30, 0, 0, 0, result));
    EXPECT_EQ(Local(2024, 3, 1, 0, 0, 0), result);
    // Times before 1970 are negative yet valid, so the sign alone must not count as a failure.
    ASSERT_TRUE(CLocalCalendar::ToCalendarTime(1960, 1, 1, 0, 0, 0, result));
    EXPECT_LT(result, 0);
    // Figures as large as a digit run can give: a date beyond any calendar time is refused
    // rather than turned into the C library's error value.
    EXPECT_FALSE(CLocalCalendar::ToCalendarTime(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX,
                                                INT_MAX, result));
    EXPECT_TRUE(CLocalCalendar::ToCalendarTime(1000000, 1, 1, 0, 0, 0, result));
}

TEST(LocalCalendar, DifferencesStayWithinTheIntRange)
{
    EXPECT_EQ(10, CLocalCalendar::SecondsBetween(100, 110));
    EXPECT_EQ(-10, CLocalCalendar::SecondsBetween(110, 100));
    const std::time_t farApart = static_cast<std::time_t>(INT_MAX) + 10;
    // The gap of INT_MAX + 10 seconds is more than an int holds: forwards it is reported as -1,
    // backwards it is held at INT_MIN.
    EXPECT_EQ(-1, CLocalCalendar::SecondsBetween(0, farApart));
    EXPECT_EQ(INT_MIN, CLocalCalendar::SecondsBetween(farApart, 0));
}

} // namespace
