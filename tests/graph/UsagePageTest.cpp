// The usage page: bars per day, the table per month, the allowance's line and share.
#include "ui/graph/UsagePage.h"

#include "tests/graph/GraphSamples.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/GraphWindow.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCoreApplication>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::int64_t kMegabyte = 1048576;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kNow = 1798084800; // 2026-12-24 05:00:00 +01:00
constexpr SCivilDate kToday{2026, 12, 24};
constexpr std::int64_t kNovember30 = 1795993200; // 2026-11-30 00:00:00 +01:00

// One steady connection from `from` to `to` that receives `perHour` and sends a quarter of it.
void AddConnection(CUsageTotals& totals, std::int64_t from, std::int64_t to, std::int64_t perHour)
{
    for (std::int64_t t = from; t <= to; t += 3600) {
        SSample sample = GraphSample(t);
        sample.connectionSeconds = t - from;
        sample.uptimeSeconds = t - from + 100;
        sample.bytesReceived = (t - from) / 3600 * perHour;
        sample.bytesSent = sample.bytesReceived / 4;
        totals.Add(sample);
    }
}

TEST(UsagePageTest, BarsPerDayTablePerMonth)
{
    CLocalZone zone(CLocalZone::kCentralEurope);
    CUsageTotals totals;
    // 2026-11-30 00:00 to 2026-12-02 00:00, then the 24th from 00:00 to 05:00.
    AddConnection(totals, kNovember30, kNovember30 + 2 * kDay, 4 * kMegabyte);
    AddConnection(totals, kNow - 5 * 3600, kNow, 8 * kMegabyte);
    CUsagePage page;
    page.SetMonthlyAllowance(1);
    page.Show(totals, kToday);

    ASSERT_EQ(page.ReceivedBars()->count(), CUsagePage::kDays);
    // From Tuesday the 24th of November, the weekday's letter over the day: the same day of two
    // months must stay two bars.
    ASSERT_EQ(page.DayAxis()->count(), CUsagePage::kDays);
    EXPECT_EQ(page.DayAxis()->at(0), QStringLiteral("T<br>24"));
    EXPECT_EQ(page.DayAxis()->at(1), QStringLiteral("W<br>25"));
    EXPECT_EQ(page.DayAxis()->at(30), QStringLiteral("T<br>24") + QChar(0x200B));
    EXPECT_EQ(page.ValueAxis()->titleText(), QStringLiteral("MB"));
    EXPECT_EQ(page.ValueAxis()->max(), 100.0) << "96 MB: round steps of 20";
    EXPECT_EQ(page.DayTip(30), QStringLiteral("Thu 24 Dec: 40.00 MB received, 10.00 MB sent"));
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(30), 40.0) << "today: five hours of 8 MB";
    EXPECT_DOUBLE_EQ(page.SentBars()->at(30), 10.0);
    // Each hour is booked on the date of the reading at its end.
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(6), 92.0) << "the 30th of November: 23 hours";
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(7), 96.0) << "the 1st: 24 hours";
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(8), 4.0) << "the 2nd: the hour up to midnight";
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(0), 0.0);

    // A gigabyte a month is 1024/31 MB a day in December, 1024/30 in November.
    ASSERT_TRUE(page.AllowanceLine()->isVisible());
    ASSERT_EQ(page.AllowanceLine()->count(), CUsagePage::kDays);
    EXPECT_DOUBLE_EQ(page.AllowanceLine()->at(30).y(), 1024.0 / 31);
    EXPECT_DOUBLE_EQ(page.AllowanceLine()->at(6).y(), 1024.0 / 30);

    const QTableWidget* table = page.MonthTable();
    ASSERT_EQ(table->rowCount(), 2) << "months without samples are left out";
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("December 2026"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("November 2026"));
    // December: 96 + 4 + 40 MB received, a quarter of it sent.
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("140.00 MB"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("175.00 MB"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("17.1%")) << "175 MB of 1 GB";
    EXPECT_EQ(table->item(0, 5)->text(), QStringLiteral("3"));
    EXPECT_EQ(table->item(1, 5)->text(), QStringLiteral("1"));
    // 175 MB in 24 days is 226.04 MB in December's 31.
    EXPECT_EQ(page.Summary(),
              QStringLiteral("This month: 175.00 MB (17.1% of the monthly allowance of 1 GB), "
                             "226.04 MB at this rate by the month's end (22.1%)"));

    page.SetMonthlyAllowance(0);
    page.Show(totals, kToday);
    EXPECT_FALSE(page.AllowanceLine()->isVisible());
    EXPECT_EQ(table->item(0, 4)->text(), QString());
    EXPECT_EQ(page.Summary(),
              QStringLiteral("This month: 175.00 MB, 226.04 MB at this rate by the month's end"));
    // From a gigabyte on, in gigabytes.
    CUsageTotals large;
    AddConnection(large, kNow - 5 * 3600, kNow, 512 * kMegabyte);
    page.Show(large, kToday);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2.50 GB"));
    EXPECT_EQ(page.ValueAxis()->titleText(), QStringLiteral("GB"));
    EXPECT_DOUBLE_EQ(page.ReceivedBars()->at(30), 2.5);
    EXPECT_EQ(page.ValueAxis()->max(), 3.0);
}

// The billing month runs from the billing day: the totals, the projection, the table's months
// and the colour of the summary and the bar at 80 % and past the allowance, legible on light
// and dark.
TEST(UsagePageTest, TheBillingMonthWarnsBeforeTheAllowanceIsUsed)
{
    CLocalZone zone(CLocalZone::kCentralEurope);
    CUsageTotals totals;
    // 100 MB a day from the 1st of November to the 24th of December, 05:00.
    AddConnection(totals, kNovember30 - 29 * kDay, kNow, 100 * kMegabyte / 24);
    struct SCase
    {
        int billingDay;
        int allowanceGB; // 0: none
        SUsageOutlook::ELevel level;
        const char* firstMonth;
        int rows;
    };
    const SCase cases[] = {
        {1, 3, SUsageOutlook::Warning, "December 2026", 2}, // 2.8 GB of 3
        {1, 10, SUsageOutlook::Normal, "December 2026", 2},
        {15, 1, SUsageOutlook::Over, "15 Dec 2026 \u2013 14 Jan 2027", 3},
        {25, 0, SUsageOutlook::Normal, "25 Nov 2026 \u2013 24 Dec 2026", 2},
    };
    for (const QColor& base : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e)}) {
        for (const SCase& c : cases) {
            CUsagePage page;
            QPalette palette = page.palette();
            palette.setColor(QPalette::Base, base);
            palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
            page.setPalette(palette);
            page.SetBillingDay(c.billingDay);
            page.SetMonthlyAllowance(c.allowanceGB);
            page.Show(totals, kToday);
            const std::string where =
                std::to_string(c.billingDay) + "/" + std::to_string(c.allowanceGB);
            EXPECT_EQ(page.MonthTable()->item(0, 0)->text(), QString::fromUtf8(c.firstMonth))
                << where;
            EXPECT_EQ(page.MonthTable()->rowCount(), c.rows) << where;
            const SUsageOutlook outlook = page.Outlook();
            EXPECT_EQ(outlook.level, c.level) << where;
            const QColor shown = page.SummaryLabel()->palette().color(QPalette::WindowText);
            const CGraphPalette colours(page.palette());
            if (c.level != SUsageOutlook::Normal) {
                EXPECT_EQ(page.AllowanceBar()->palette().color(QPalette::Highlight), shown);
                EXPECT_NE(shown, colours.Text()) << where;
            }
            EXPECT_GE(CGraphPalette::Contrast(shown, base), 7.0) << where;
            EXPECT_EQ(page.AllowanceBar()->isVisibleTo(&page), c.allowanceGB > 0) << where;
        }
    }
    // The figures: from the 15th of December (whose first hour is the one up to its midnight),
    // 9 days and 6 hours of 100 MB a day received and a quarter of it sent, projected from its
    // 10 days over the 31 to the 14th of January.
    CUsagePage page;
    page.SetBillingDay(15);
    page.SetMonthlyAllowance(1);
    page.Show(totals, kToday);
    const SUsageOutlook outlook = page.Outlook();
    const double toDate = (9 * 100.0 + 6 * 100.0 / 24) * 1.25 * kMegabyte;
    EXPECT_NEAR(static_cast<double>(outlook.toDate), toDate, kMegabyte);
    EXPECT_NEAR(outlook.projected, toDate / 10 * 31, kMegabyte);
    EXPECT_NEAR(outlook.share, toDate / 1073741824.0, 0.001);
}

TEST(UsagePageTest, AmountsTurnToGigabytesWhereTheMegabytesWouldReach1024)
{
    CLocalZone zone(CLocalZone::kCentralEurope);
    constexpr std::int64_t kGigabyte = 1024 * kMegabyte;
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {kMegabyte, "1.00 MB"},     {kGigabyte - kMegabyte * 6 / 1000, "1,023.99 MB"},
        {kGigabyte - 2, "1.00 GB"}, // not "1,024.00 MB"
        {kGigabyte, "1.00 GB"},     {kGigabyte + kGigabyte / 2, "1.50 GB"},
    };
    CUsagePage page;
    for (const auto& [received, text] : cases) {
        CUsageTotals totals;
        // One hour's connection today that receives it all.
        AddConnection(totals, kNow - 3600, kNow, received);
        page.Show(totals, kToday);
        EXPECT_EQ(page.MonthTable()->item(0, 1)->text().toStdString(), text) << received;
    }
}

TEST(UsagePageTest, TheWindowSumsTheFilesAndFollowsNewReadings)
{
    CLocalZone zone(CLocalZone::kCentralEurope);
    CTempDir folder;
    {
        CSamplesLog log(folder.Path());
        // Yesterday evening to now, 10 KB every 10 seconds.
        for (std::int64_t t = kNow - 8 * 3600; t <= kNow; t += 10)
            ASSERT_TRUE(log.Append(GraphSample(t, 1024.0, 1024.0)));
    }
    std::int64_t now = kNow;
    CGraphWindow window(folder.Path());
    window.SetClock([&now] { return now; });
    window.show();
    window.Pages()->setCurrentIndex(1);
    ASSERT_TRUE(WaitRead(window));
    const CUsagePage* page = window.UsagePage();
    // GraphSample counts 2048 bytes a second received.
    // The ten seconds up to midnight belong to the 24th, whose first reading ends them.
    EXPECT_DOUBLE_EQ(page->ReceivedBars()->at(29), (3 * 3600 - 10) * 2048.0 / kMegabyte);
    EXPECT_DOUBLE_EQ(page->ReceivedBars()->at(30), (5 * 3600 + 10) * 2048.0 / kMegabyte);
    now += 10;
    window.AddSample(GraphSample(now));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(page->ReceivedBars()->at(30), (5 * 3600 + 20) * 2048.0 / kMegabyte);
}

} // namespace
