// The response-parsing helpers on short made-up router lines.
#include "core/RouterDriver.h"

#include <gtest/gtest.h>

namespace {

// Checks the static helpers of CRouterDriver that turn router text into numbers and fields, each
// over a table of inputs and results. The three number parsers give -1 for text they refuse and
// for values beyond an int; ExtractField reports success separately and hands the text back.
constexpr int kMinute = 60;
constexpr int kHour = 3600;
constexpr int kDay = 86400;

struct SParseCase
{
    const char* text;
    int expected;
};

// Only digits are accepted, with no sign, blank or separator. 2147483647 is the largest value that
// fits.
TEST(ParsingTest, ParseNumber)
{
    const SParseCase cases[] = {
        {"0007", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"12a", -1},
        {"-5", -1},
        {"", -1},
        {" 5", -1},
        {"5 ", -1},
        {"1,000", -1},
    };
    for (const SParseCase& c : cases)
        EXPECT_EQ(CRouterDriver::ParseNumber(c.text), c.expected) << '"' << c.text << '"';
}

// At least hours, minutes and seconds are needed, and a fourth number in front counts as days.
// Minutes and seconds may exceed 59: 0:99:99 is 6039. 596523:14:07 is exactly 2147483647 seconds,
// so one second more gives -1.
TEST(ParsingTest, ParseClockDuration)
{
    const SParseCase cases[] = {
        {"0:05:10", 310},
        {"Up 1:12:34", 4354},
        {"2 days, 03:04:05", 2 * kDay + 3 * kHour + 4 * kMinute + 5},
        {"1:2:3:4", kDay + 2 * kHour + 3 * kMinute + 4},
        {"3d 4h 5m 6s", 3 * kDay + 4 * kHour + 5 * kMinute + 6},
        {"12:34", -1},
        {" 12:34", -1},
        {"10:00:00 ", 10 * kHour},
        {"0:99:99", 99 * kMinute + 99},
        {"", -1},
        {"::", -1},
        {"1:2:", -1},
        {"x 1:2:3:4", kDay + 2 * kHour + 3 * kMinute + 4},
        {"99999999999:00:00", -1},
        {"596523:14:07", 596523 * kHour + 14 * kMinute + 7},
        {"596523:14:08", -1},
        {"30000:0:0:0", -1},
    };
    for (const SParseCase& c : cases)
        EXPECT_EQ(CRouterDriver::ParseClockDuration(c.text), c.expected) << '"' << c.text << '"';
}

// At most two number and unit pairs count, so the 3 minutes after "1 day, 2 hours" are dropped.
// Hours alone are refused, seconds alone are not.
TEST(ParsingTest, ParseWordDuration)
{
    const SParseCase cases[] = {
        {"3 days, 4 hours", 3 * kDay + 4 * kHour},
        {"5 hours 6 minutes", 5 * kHour + 6 * kMinute},
        {"7 minutes, 8 seconds", 428},
        {"45 seconds", 45},
        {"0 minutes 9 secs", 9},
        {"2 hours", -1},
        {"12 hours 30", -1},
        {" 2 hours 5 minutes", -1},
        {"1 day, 2 hours, 3 minutes", kDay + 2 * kHour},
        {"", -1},
        {"5 weeks 2", -1},
        {"45", -1},
        {"45seconds", 45},
        {"99999 days, 1 hour", -1},
        {"3 Days, 4 Hours", -1},
    };
    for (const SParseCase& c : cases)
        EXPECT_EQ(CRouterDriver::ParseWordDuration(c.text), c.expected) << '"' << c.text << '"';
}

// The first match of the start label wins and blanks around the value are trimmed. A value that is
// empty after trimming, or an empty end label, counts as not found.
TEST(ParsingTest, ExtractField)
{
    struct SCase
    {
        std::string text, start, end;
        bool found;
        std::string value;
    } cases[] = {
        {"Download: 640 Kbps  Upload: 256 Kbps", "Upload:", "Kbps", true, "256"},
        {"Download: 640 Kbps  Upload: 256 Kbps", "Download:", "Kbps", true, "640"},
        {"Download:Kbps", "Download:", "Kbps", false, ""},
        {"Download:  Kbps", "Download:", "Kbps", false, ""},
        {"Download: 640 Kbps", "Upload:", "Kbps", false, ""},
        {"Download: 640", "Download:", "Kbps", false, ""},
        {"Download: 640 Kbps", "Download:", "", false, ""},
        {"ip =\t 10.0.0.1 \r\n", "ip =", "\n", true, "10.0.0.1"},
        {"a: 1\na: 2\n", "a:", "\n", true, "1"},
    };
    for (const SCase& c : cases) {
        // Filled beforehand to show that a failed search clears the caller's string.
        std::string value = "stale";
        EXPECT_EQ(CRouterDriver::ExtractField(c.text, value, c.start, c.end), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
