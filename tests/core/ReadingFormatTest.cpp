// The text forms of readings.
#include "core/ReadingFormat.h"

#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/TempDir.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace reading_format;

// Checks how numbers become display text, first through the free functions of reading_format and
// then through the Format methods of CRouterInfo, which apply the same forms to a record's fields.
// An unknown value, -1 or 255 for a percentage, gives the row of dashes, and so does a unit word
// missing from the string table. The last two tests change state outside the formatter, the string
// table and the process locale, and check that the usual texts return afterwards.
constexpr int kMinute = 60;
constexpr int kHour = 3600;
constexpr int kDay = 86400;
constexpr int kKilobytes = 0;

TEST(ReadingFormatTest, Durations)
{
    struct SCase
    {
        int seconds;
        // Matters only from one day upwards: 61 seconds keeps its seconds with false, while a day
        // and more drops them.
        bool withSeconds;
        const char* text;
    } cases[] = {
        {0, true, "00 sec(s)"},
        {0, false, "00 sec(s)"},
        {59, false, "59 sec(s)"},
        {61, false, "01 min(s), 01 sec(s)"},
        {kHour + 2 * kMinute + 5, false, "01 hr(s), 02 min(s), 05 sec(s)"},
        {kDay + kHour + kMinute + 1, true, "1 day(s), 01 hr(s), 01 min(s), 01 sec(s)"},
        {kDay + kHour + kMinute + 1, false, "1 day(s), 01 hr(s), 01 min(s)"},
        {123 * kDay, false, "123 day(s), 00 hr(s), 00 min(s)"},
        {-1, true, "-------"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds, c.withSeconds), c.text) << c.seconds;
}

TEST(ReadingFormatTest, Uptime)
{
    // Uptime shows at most the two largest units, so 86400 + 3600 + 60 + 1 seconds ends at the
    // hours and 3725 seconds at the minutes.
    struct SCase
    {
        int seconds;
        const char* text;
    } cases[] = {
        {kDay + kHour + kMinute + 1, "1 day(s), 01 hr(s)"},
        {kHour + 2 * kMinute + 5, "01 hr(s), 02 min(s)"},
        {65, "01 min(s), 05 sec(s)"},
        {7, "07 sec(s)"},
        {-1, "-------"},
    };
    for (const SCase& c : cases) {
        CRouterInfo info;
        info.uptime = c.seconds;
        EXPECT_EQ(info.FormatUptime(), c.text) << c.seconds;
    }
}

TEST(ReadingFormatTest, SpeedsRatesAmountsAndPercentages)
{
    EXPECT_EQ(FormatSpeed(1536.0, kKilobytes), "1.5 KB/s");
    // Kilobits are bytes * 8 / 1024, that is bytes / 128: 1536 / 128 = 12. The fraction is cut,
    // not rounded, so 100 / 128 = 0.78 gives 0 in the next check.
    EXPECT_EQ(FormatSpeed(1536.0, kUnitKilobits), "12 Kbps");
    EXPECT_EQ(FormatSpeed(100.0, kUnitKilobits), "0 Kbps");
    EXPECT_EQ(FormatSpeed(0.0, kKilobytes), "0.0 KB/s");
    EXPECT_EQ(FormatSpeed(0.0, 7), "0.0 KB/s") << "any unit but 1 means kilobytes";
    EXPECT_EQ(FormatSpeed(-1.0, kKilobytes), "-------");
    EXPECT_EQ(FormatSpeed(-1.0, kUnitKilobits), "-------");
    // 2 to the 60th / 128 is 2 to the 53rd, far beyond a 32-bit integer.
    EXPECT_EQ(FormatSpeed(std::ldexp(1.0, 60), kUnitKilobits), "9007199254740992 Kbps")
        << "a huge figure prints, it does not overflow";
    EXPECT_EQ(FormatRate(512 * 1024), "512 Kbps");
    EXPECT_EQ(FormatRate(512 * 1024 + 1023), "512 Kbps");
    EXPECT_EQ(FormatRate(-1), "-------");
    EXPECT_EQ(FormatMegabytes(1572864), "1.50 MB");
    EXPECT_EQ(FormatMegabytes(0), "0.00 MB");
    EXPECT_EQ(FormatMegabytes(-1), "-------");
    EXPECT_EQ(FormatPercent(7), "7%");
    EXPECT_EQ(FormatPercent(0), "0%");
    EXPECT_EQ(FormatPercent(255), "-------");
}

// The figures are printf's "%.Nf" to the last digit: exact halves (rounded to even), large
// amounts and a sweep of byte counts and speeds.
TEST(ReadingFormatTest, FiguresAreThoseThatPrintfWrites)
{
    auto printed = [](const char* format, double value) {
        // Has to hold the longest figure of the sweep: 1e300 prints with almost 300 digits, and
        // snprintf would cut it in a smaller buffer.
        char text[400];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    // 131072 bytes are exactly 0.125 MB and print as 0.12, 393216 are 0.375 and print as 0.38.
    // 5242 and 5243 lie on either side of 0.005, and -5 gives "-0.00 MB", because -1 alone means
    // unknown.
    std::vector<std::int64_t> bytes = {
        0,         131072,    393216, 5242,    5243, 1048575, 1048576LL << 20, (1LL << 53) + 1,
        1LL << 62, INT64_MAX, -5,     -1048576};
    std::vector<double> speeds = {0.05 * 1024, 0.25 * 1024, 0.75 * 1024,
                                  2.5 * 128,   3.5 * 128,   1e300,
                                  -2.5 * 128,  1.0 / 3.0,   std::ldexp(1.0, 80)};
    // A fixed start value makes the sweep the same on every run, so a failing figure can be
    // reproduced. The unsigned product wraps modulo 2 to the 64th, which is well defined.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift runs from 1 to 40. It is at least 1, so the top bit is clear and the amount is
        // not negative, and the changing shift spreads the sizes from 63 bits down to 24.
        bytes.push_back(static_cast<std::int64_t>(state >> (i % 40 + 1)));
        // 44 bits remain after the shift, and dividing by 4096 gives speeds below 2 to the 32nd
        // with a 12-bit fraction, exact in a double.
        speeds.push_back(static_cast<double>(state >> 20) / 4096.0);
    }
    for (std::int64_t amount : bytes) {
        // -1 stands for an unknown amount and gives the dashes, which printf would not write.
        if (amount == -1)
            continue;
        EXPECT_EQ(FormatMegabytes(amount),
                  printed("%.2f MB", static_cast<double>(amount) / 1048576.0))
            << amount;
    }
    for (double speed : speeds) {
        EXPECT_EQ(FormatSpeed(speed, kKilobytes), printed("%.1f KB/s", speed / 1024.0)) << speed;
        // The fraction is cut before printing, so printf has nothing left to round: 3.5 * 128
        // gives 3, not 4.
        EXPECT_EQ(FormatSpeed(speed, kUnitKilobits),
                  printed("%.0f Kbps", std::trunc(speed / 128.0)))
            << speed;
    }
    EXPECT_EQ(FormatDuration(-5, true), "-5 sec(s)") << "as printf's %02d";
    EXPECT_EQ(FormatDuration(3 * kDay + 7, true), "3 day(s), 00 hr(s), 00 min(s), 07 sec(s)");
}

TEST(ReadingFormatTest, EveryFieldOfARecord)
{
    CRouterInfo info;
    EXPECT_EQ(info.FormatAddress(), "-------");
    EXPECT_EQ(info.FormatStatus(), "Disconnected");
    EXPECT_EQ(info.FormatBytesDown(), "-------");
    EXPECT_EQ(info.FormatMaxUpSpeed(kUnitKilobits), "-------");
    ASSERT_TRUE(info.UpdateOnline(100, 100, "8128", "832", "1048576", "2097152", "81.2.3.4", "12",
                                  "3", 90061));
    // Ten seconds bring 16384 bytes down and 2048 up, so the current speeds are 1638.4 and 204.8
    // bytes per second: 1.6 KB/s, and 204.8 / 128 = 1.6 cut to 1 Kbps.
    ASSERT_TRUE(info.UpdateOnline(110, 110, "8128", "832", "1064960", "2099200", "81.2.3.4", "12",
                                  "3", 90071));
    EXPECT_EQ(info.FormatAddress(), "81.2.3.4");
    EXPECT_EQ(info.FormatUptime(), "1 day(s), 01 hr(s)");
    EXPECT_EQ(info.FormatConnectionDuration(false), "01 min(s), 50 sec(s)");
    EXPECT_EQ(info.FormatStatsDuration(true), "01 min(s), 50 sec(s)");
    EXPECT_EQ(info.FormatNetworkLoad(), "12%");
    EXPECT_EQ(info.FormatProcessorLoad(), "3%");
    EXPECT_EQ(info.FormatDownRate(), "8128 Kbps");
    EXPECT_EQ(info.FormatUpRate(), "832 Kbps");
    EXPECT_EQ(info.FormatBytesDown(), "1.02 MB");
    EXPECT_EQ(info.FormatBytesUp(), "2.00 MB");
    EXPECT_EQ(info.FormatCurDownSpeed(kKilobytes), "1.6 KB/s");
    EXPECT_EQ(info.FormatCurUpSpeed(kUnitKilobits), "1 Kbps");
    EXPECT_EQ(info.FormatMinDownSpeed(kKilobytes), "1.6 KB/s");
    EXPECT_EQ(info.FormatMaxDownSpeed(kUnitKilobits), "12 Kbps");
    // Averages divide the whole counter by the 110 seconds of statistics: 1064960 / 110 = 9681
    // bytes per second, or 9.5 KB/s.
    EXPECT_EQ(info.FormatAvgDownSpeed(kKilobytes), "9.5 KB/s");
    EXPECT_EQ(info.FormatAvgUpSpeed(kUnitKilobits), "149 Kbps");
}

TEST(ReadingFormatTest, AMissingUnitWordGivesThePlaceholder)
{
    // Five seconds need no day word in their text, yet its absence alone gives the placeholder
    // too.
    const unsigned units[] = {strings::IDS_UNIT_SECONDS, strings::IDS_UNIT_DAYS};
    for (unsigned id : units) {
        CStringTable::CScopedMissing missing(id);
        EXPECT_EQ(FormatDuration(5, true), "-------");
    }
    {
        CStringTable::CScopedMissing missing(strings::IDS_UNIT_KBPS);
        EXPECT_EQ(FormatRate(1024), "-------");
        EXPECT_EQ(FormatSpeed(1.0, kUnitKilobits), "-------");
        EXPECT_EQ(FormatSpeed(1024.0, kKilobytes), "1.0 KB/s");
    }
    {
        CStringTable::CScopedMissing missing(strings::IDS_UNIT_MB);
        EXPECT_EQ(FormatMegabytes(1), "-------");
    }
    {
        CStringTable::CScopedMissing missing(strings::IDS_STATUS_DISCONNECTED);
        EXPECT_EQ(CRouterInfo().FormatStatus(), "-------");
    }
    EXPECT_EQ(FormatDuration(5, true), "05 sec(s)") << "the text is back afterwards";
}

TEST(ReadingFormatTest, DecimalSeparatorFollowsTheLocale)
{
    CTempDir folder;
    const bool selected = SelectDecimalCommaLocale(folder);
    if (selected) {
        EXPECT_EQ(FormatSpeed(1536.0, kKilobytes), "1,5 KB/s");
        EXPECT_EQ(FormatMegabytes(1572864), "1,50 MB");
        EXPECT_EQ(FormatSpeed(1536.0, kUnitKilobits), "12 Kbps");
    }
    // The locale belongs to the whole process, so it is put back before the skip below, which
    // leaves the test at once. Otherwise later tests would meet the decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(FormatSpeed(1536.0, kKilobytes), "1.5 KB/s");
    if (!selected)
        GTEST_SKIP() << "no locale with a decimal comma can be made on this machine";
}

} // namespace
