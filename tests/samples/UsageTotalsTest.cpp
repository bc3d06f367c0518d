// Daily and monthly sums of the router's counters over sequences of samples.
#include "samples/UsageTotals.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Offsets are seconds east of UTC. Each poll carries its own beside a UTC time, so a local date
// can be worked out even where the offset changes during the day.
constexpr std::int32_t kWinter = 3600;              // +01:00
constexpr std::int32_t kSummer = 7200;              // +02:00
constexpr std::int64_t kEve = 1798084800;           // 2026-12-24 05:00:00 +01:00
// The eve starts at 05:00, so midnight is 19 hours on: 19 * 3600 = 68400.
constexpr std::int64_t kEveMidnight = kEve + 68400; // 2026-12-25 00:00:00 +01:00
constexpr std::int64_t kJanuaryEnd = 1769900390;    // 2026-01-31 23:59:50 +01:00
// The clock change makes this date 23 hours long, so its next midnight is 82800 s on, not 86400.
constexpr std::int64_t kSpringDay = 1774738800;     // 2026-03-29 00:00:00 +01:00
// This date has 25 hours, so its next midnight is 90000 s on.
constexpr std::int64_t kAutumnDay = 1792879200;     // 2026-10-25 00:00:00 +02:00
constexpr SCivilDate kEveDate{2026, 12, 24};
constexpr SCivilDate kChristmas{2026, 12, 25};
// The margin of 10 leaves room for the case that adds 5 to it; adding more than 10 would overflow
// a signed integer.
constexpr std::int64_t kNearTypeEnd = std::numeric_limits<std::int64_t>::max() - 10;

// One poll: when, how far the counters had got, and for how long the connection and the router
// had been up.
struct SPoll
{
    std::int64_t time;
    std::int32_t offset;
    // Both byte counts are running counter readings, not amounts since the poll before.
    std::int64_t received;
    std::int64_t sent;
    std::int64_t connection;
    std::int64_t uptime;
    // Kept last with a default, so that only a poll with the link down has to spell it out.
    bool up = true;
};

// A day expected at 0 bytes is still checked as recorded, since the test also wants its
// daysRecorded to be 1.
struct SDayTotal
{
    SCivilDate date;
    std::int64_t received;
    std::int64_t sent;
};

// Polls are fed in the order listed, which one case uses to go back in time. Only the dates in
// `days` are checked, so bytes booked on an unlisted date would go unnoticed.
struct SCase
{
    const char* name;
    std::vector<SPoll> polls;
    std::vector<SDayTotal> days;
};

// With the link down, the counters and the connection time keep SSample's defaults, so the zeros
// written in such a poll never reach the totals. The uptime is passed on either way.
SSample ToSample(const SPoll& poll)
{
    SSample sample;
    sample.time = poll.time;
    sample.utcOffset = poll.offset;
    sample.lineUp = sample.pppUp = poll.up;
    if (poll.up) {
        sample.bytesReceived = poll.received;
        sample.bytesSent = poll.sent;
        sample.connectionSeconds = poll.connection;
    }
    sample.uptimeSeconds = poll.uptime;
    return sample;
}

// Expected sums are the differences between neighbouring polls of one unbroken run; the first poll
// of a run only sets the base. In the counter reset case 1000 to 1100 gives 100, the fall to 50
// gives nothing, and 50 to 150 gives 100, so 200 in all. A difference across a gap belongs wholly
// to the date of the later poll: 1100 to 9000 over the month end puts 7900 on 1 February.
std::vector<SCase> Cases()
{
    const std::int64_t t = kEve;
    // A higher counter alone doesn't prove the same connection. Over a 7200 s pause, connection
    // time going from 1000 to 8200 matches the time passed, so 89000 bytes count; going from 1000
    // to 3600 means a reconnect, so they don't. After a damaged, link-down or older sample the
    // next difference isn't taken from the poll before it: with the link down between 1000 and
    // 1200, only 1200 to 1300 counts.
    return {
        {"steady growth",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 1100, 110, 610, 9010},
          {t + 20, kWinter, 1300, 130, 620, 9020},
          {t + 30, kWinter, 1600, 160, 630, 9030}},
         {{kEveDate, 600, 60}}},
        {"counter reset within the connection",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 1100, 110, 610, 9010},
          {t + 20, kWinter, 50, 5, 620, 9020},
          {t + 30, kWinter, 150, 15, 630, 9030}},
         {{kEveDate, 200, 20}}},
        {"one direction's counter reset ends the run for both",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 1100, 5, 610, 9010},
          {t + 20, kWinter, 1200, 15, 620, 9020}},
         {{kEveDate, 100, 10}}},
        {"reconnect between two polls",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 1100, 110, 610, 9010},
          {t + 20, kWinter, 5000, 500, 5, 9020},
          {t + 30, kWinter, 5100, 510, 15, 9030}},
         {{kEveDate, 200, 20}}},
        {"reconnect while the program was not running",
         {{t, kWinter, 1000, 100, 1000, 9000},
          {t + 7200, kWinter, 90000, 9000, 3600, 16200},
          {t + 7210, kWinter, 90100, 9010, 3610, 16210}},
         {{kEveDate, 100, 10}}},
        {"the same connection across a restart of the program",
         {{t, kWinter, 1000, 100, 1000, 9000}, {t + 7200, kWinter, 90000, 9000, 8200, 16200}},
         {{kEveDate, 89000, 8900}}},
        {"router restart",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 1100, 110, 610, 9010},
          {t + 80, kWinter, 2000, 200, 5, 20},
          {t + 90, kWinter, 2100, 210, 15, 30}},
         {{kEveDate, 200, 20}}},
        {"router restart seen only in its uptime",
         {{t, kWinter, 1000, 100, -1, 9000},
          {t + 600, kWinter, 2000, 200, -1, 500},
          {t + 610, kWinter, 2100, 210, -1, 510}},
         {{kEveDate, 100, 10}}},
        {"a counter near the type's end is a damaged sample, not a day's traffic",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, kNearTypeEnd, kNearTypeEnd, 610, 9010},
          {t + 20, kWinter, kNearTypeEnd + 5, 200, 620, 9020},
          {t + 30, kWinter, 1200, 120, 630, 9030},
          {t + 40, kWinter, 1300, 130, 640, 9040}},
         {{kEveDate, 100, 10}}},
        {"the highest counter a router reaches still counts",
         {{t, kWinter, CUsageTotals::kMaxCounterBytes - 100, 100, 600, 9000},
          {t + 10, kWinter, CUsageTotals::kMaxCounterBytes, 110, 610, 9010}},
         {{kEveDate, 100, 10}}},
        {"link down between",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t + 10, kWinter, 0, 0, 0, 9010, false},
          {t + 20, kWinter, 1200, 120, 620, 9020},
          {t + 30, kWinter, 1300, 130, 630, 9030}},
         {{kEveDate, 100, 10}}},
        {"a sample older than the one before",
         {{t, kWinter, 1000, 100, 600, 9000},
          {t - 10, kWinter, 2000, 200, 590, 8990},
          {t + 10, kWinter, 2100, 210, 610, 9010}},
         {{kEveDate, 100, 10}}},
        {"gap across midnight is booked on the later day",
         {{kEveMidnight - 10, kWinter, 1000, 100, 600, 9000},
          {kEveMidnight + 10, kWinter, 1500, 150, 620, 9020},
          {kEveMidnight + 20, kWinter, 1600, 160, 630, 9030}},
         {{kEveDate, 0, 0}, {kChristmas, 600, 60}}},
        {"gap across a month end",
         {{kJanuaryEnd - 10, kWinter, 1000, 100, 600, 9000},
          {kJanuaryEnd, kWinter, 1100, 110, 610, 9010},
          {kJanuaryEnd + 610, kWinter, 9000, 900, 1220, 9620}},
         {{{2026, 1, 31}, 100, 10}, {{2026, 2, 1}, 7900, 790}}},
        {"spring forward: 01:50 to 03:10 is twenty minutes",
         {{kSpringDay + 6600, kWinter, 1000, 100, 600, 9000},
          {kSpringDay + 7800, kSummer, 2000, 200, 1800, 10200},
          {kSpringDay + 82800 - 10, kSummer, 3000, 300, 76790, 85190}, // 23:59:50
          {kSpringDay + 82800 + 10, kSummer, 3500, 350, 76810, 85210}},
         {{{2026, 3, 29}, 2000, 200}, {{2026, 3, 30}, 500, 50}}},
        {"fall back: the hour from 02:00 comes twice on one date",
         {{kAutumnDay + 9000, kSummer, 1000, 100, 600, 9000},      // 02:30 +02:00
          {kAutumnDay + 11400, kWinter, 2000, 200, 3000, 11400},   // 02:10 +01:00
          {kAutumnDay + 89700, kWinter, 3000, 300, 81300, 89700},  // 23:55 +01:00
          {kAutumnDay + 90300, kWinter, 3100, 310, 81900, 90300}}, // 00:05 on the 26th
         {{{2026, 10, 25}, 2000, 200}, {{2026, 10, 26}, 100, 10}}},
    };
}

TEST(UsageTotalsTest, DailySumsOfSampleSequences)
{
    for (const SCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Fresh totals for each case, as many cases share the same date and would otherwise add
        // up.
        CUsageTotals totals;
        for (const SPoll& poll : c.polls)
            totals.Add(ToSample(poll));
        for (const SDayTotal& day : c.days) {
            const CUsageTotals::SUsage usage = totals.Day(day.date);
            EXPECT_EQ(usage.received, day.received) << day.date.month << "-" << day.date.day;
            EXPECT_EQ(usage.sent, day.sent) << day.date.month << "-" << day.date.day;
            // One for a date with any sample, even if no bytes were booked: the eve in the
            // midnight case has a single poll and sums of 0.
            EXPECT_EQ(usage.daysRecorded, 1);
        }
    }
}

TEST(UsageTotalsTest, MonthsAddTheirDays)
{
    CUsageTotals totals;
    // The case is picked by its exact name. If it's renamed there, nothing is added here and the
    // month checks below fail.
    for (const SCase& c : Cases())
        if (std::string(c.name) == "gap across a month end")
            for (const SPoll& poll : c.polls)
                totals.Add(ToSample(poll));
    // January gets 1100 - 1000 = 100 and February 9000 - 1100 = 7900, each from one recorded day.
    EXPECT_EQ(totals.Month(2026, 1), (CUsageTotals::SUsage{100, 10, 1}));
    EXPECT_EQ(totals.Month(2026, 2), (CUsageTotals::SUsage{7900, 790, 1}));
    EXPECT_EQ(totals.Month(2026, 3), (CUsageTotals::SUsage{}));
    EXPECT_EQ(totals.Month(2026, 2).Total(), 8690);

    // A run of a week books every day of it; the month counts the days it has samples of.
    totals.Clear();
    std::int64_t received = 0;
    // The inclusive end gives 169 samples and so 168 hourly differences, a full week of traffic.
    for (int hour = 0; hour <= 24 * 7; ++hour) {
        // Connection time and uptime advance by the same 3600 s as the clock, which keeps the week
        // a single run.
        totals.Add(ToSample({kEve + hour * 3600, kWinter, received, received / 10,
                             600 + hour * 3600, 9000 + hour * 3600}));
        received += 3600;
    }
    EXPECT_EQ(totals.Month(2026, 12).received, 3600 * 24 * 7);
    // Seven times 24 hours from 05:00 on the 24th ends at 05:00 on the 31st, which touches eight
    // dates.
    EXPECT_EQ(totals.Month(2026, 12).daysRecorded, 8);
    // The hour from 23:00 to midnight is booked on the 25th, because the sample that closes it is
    // taken at 00:00. That leaves the eve 18 differences, and gives the 25th 24, from its samples
    // at 00:00 to 23:00.
    EXPECT_EQ(totals.Day(kEveDate).received, 3600 * 18) << "05:00 to 23:00";
    EXPECT_EQ(totals.Day(kChristmas).received, 3600 * 24);
    // A date without samples gives an empty usage with no day recorded, unlike a sampled date with
    // no traffic.
    EXPECT_EQ(totals.Day({2026, 12, 1}), (CUsageTotals::SUsage{}));
}

} // namespace
