// The speed page's numbers, without a window: the round time ticks for each span in two
// locales and across both daylight-saving changes, the speed axis' 1-2-5 steps, and the limits
// of zoom and pan.
#include "tests/support/LocalZone.h"
#include "ui/graph/BillingMonth.h"
#include "ui/graph/TimeTicks.h"
#include "ui/graph/ValueScale.h"
#include "ui/graph/ViewSpan.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kNow = 1798084837;      // 2026-12-24 05:00:37 +01:00, a Thursday
constexpr std::int64_t kFallBack = 1792890000; // 2026-10-25 03:00 CEST = 02:00 CET (01:00 UTC)
constexpr std::int64_t kSpringOn = 1806195600; // 2027-03-28 02:00 CET = 03:00 CEST (01:00 UTC)

struct SStepCase
{
    std::int64_t span;
    int labels; // room at the window's width
    std::int64_t step;
};

TEST(TimeTicksTest, EachSpanGetsTheFinestRoundStepThatFitsFiveToTenLabels)
{
    const CLocalZone zone(CLocalZone::kCentralEurope);
    const std::vector<SStepCase> cases = {
        {10 * kMinute, 10, 2 * kMinute},
        {10 * kMinute, 3, 2 * kMinute}, // held to five
        {kHour, 10, 10 * kMinute},
        {kHour, 5, 15 * kMinute},
        {kDay, 10, 3 * kHour},
        {kDay, 6, 6 * kHour},
        {7 * kDay, 10, kDay},
        {7 * kDay, 5, 2 * kDay},
        {31 * kDay, 10, 7 * kDay},
        {90 * kMinute, 40, 10 * kMinute}, // held to ten
    };
    for (const SStepCase& c : cases) {
        const std::int64_t step = CTimeTicks::StepFor(kNow - c.span, kNow, c.labels);
        EXPECT_EQ(step, c.step) << c.span << " s at " << c.labels;
        const auto ticks = CTimeTicks::Ticks(kNow - c.span, kNow, c.labels,
                                             QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_GE(ticks.size(), 3u) << c.span;
        EXPECT_LE(ticks.size(), 10u) << c.span;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GT(ticks[i].time, ticks[i - 1].time);
    }
}

TEST(TimeTicksTest, TicksSitOnRoundLocalTimesAndStayPutAsTheSpanScrolls)
{
    const CLocalZone zone(CLocalZone::kCentralEurope);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const auto ticks = CTimeTicks::Ticks(kNow - kDay, kNow, 10, british);
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_EQ(ticks[0].label, QStringLiteral("06:00"));
    EXPECT_EQ(ticks[0].date, QStringLiteral("Wed 23 Dec"));
    EXPECT_EQ(ticks[1].label, QStringLiteral("09:00"));
    EXPECT_TRUE(ticks[1].date.isEmpty());
    EXPECT_EQ(ticks[6].label, QStringLiteral("00:00"));
    EXPECT_EQ(ticks[6].date, QStringLiteral("Thu 24 Dec")) << "the first tick of the day";
    // Eleven seconds and then an hour later, the ticks in both spans are the same moments.
    for (std::int64_t later : {std::int64_t{11}, kHour}) {
        const auto moved = CTimeTicks::Ticks(kNow - kDay + later, kNow + later, 10, british);
        EXPECT_EQ(moved[0].time, ticks[0].time + (later >= kHour ? 3 * kHour : 0)) << later;
    }
    // Another locale: its own short time and its own names.
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const auto us = CTimeTicks::Ticks(kNow - kDay, kNow, 10, american);
    EXPECT_TRUE(us[0].label.startsWith(QStringLiteral("6:00")) &&
                us[0].label.endsWith(QStringLiteral("AM")))
        << us[0].label.toStdString();
    EXPECT_TRUE(us[3].label.startsWith(QStringLiteral("3:00"))) << us[3].label.toStdString();
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto de = CTimeTicks::Ticks(kNow - kDay, kNow, 10, german);
    EXPECT_EQ(de[0].label, QStringLiteral("06:00"));
    EXPECT_EQ(de[6].date, german.toString(QDate(2026, 12, 24), QStringLiteral("ddd d MMM")));
    EXPECT_NE(de[6].date, ticks[6].date);
}

TEST(TimeTicksTest, AcrossDaylightSavingTheTicksStayOnTheLocalClock)
{
    const CLocalZone zone(CLocalZone::kCentralEurope);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Autumn, hourly: the hour from 02:00 to 03:00 comes twice, and so do its ticks.
    const auto autumn =
        CTimeTicks::Ticks(kFallBack - 3 * kHour - 1, kFallBack + 3 * kHour, 10, british);
    std::vector<QString> labels;
    for (std::size_t i = 0; i < autumn.size(); ++i) {
        labels.push_back(autumn[i].label);
        if (i > 0) {
            EXPECT_EQ(autumn[i].time - autumn[i - 1].time, kHour);
        }
    }
    const std::vector<QString> expected = {"00:00", "01:00", "02:00", "02:00",
                                           "03:00", "04:00", "05:00"};
    EXPECT_EQ(labels, expected);
    // Spring, every three hours: 03:00 comes two hours after midnight, the skipped 02:00 has
    // no tick.
    const auto spring = CTimeTicks::Times(kSpringOn - 2 * kHour, kSpringOn + 7 * kHour, 3 * kHour);
    ASSERT_EQ(spring.size(), 4u);
    EXPECT_EQ(spring[1] - spring[0], 2 * kHour);
    EXPECT_EQ(spring[2] - spring[1], 3 * kHour);
    // Days: local midnights, 25 hours apart across the autumn change.
    const auto days = CTimeTicks::Times(kFallBack - 2 * kDay, kFallBack + 2 * kDay, kDay);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[2] - days[1], 25 * kHour);
    EXPECT_EQ(days[1] - days[0], kDay);
}

TEST(ValueScaleTest, TheAxisRunsInRoundStepsJustAboveTheHighestSpeed)
{
    struct SCase
    {
        double highest;
        double step;
        double top;
    };
    for (const SCase& c : std::vector<SCase>{{0.0, 1.0, 6.0},
                                             {1.5, 0.5, 2.0},
                                             {12.0, 2.0, 14.0},
                                             {39.0, 10.0, 40.0},
                                             {98.0, 20.0, 100.0},
                                             {1500.0, 500.0, 2000.0},
                                             {8192.0, 2000.0, 10000.0}}) {
        const SValueScale scale = SValueScale::For(c.highest);
        EXPECT_DOUBLE_EQ(scale.step, c.step) << c.highest;
        EXPECT_DOUBLE_EQ(scale.top, c.top) << c.highest;
        EXPECT_GT(scale.top, c.highest);
        EXPECT_LE(scale.Steps(), SValueScale::kMostSteps + 1);
    }
}

TEST(GraphViewTest, ZoomAndPanStayBetweenTenMinutesAndEveryDayKept)
{
    const std::int64_t oldest = kNow - 31 * kDay;
    CViewSpan view;
    view.SetLimits(oldest, kNow);
    view.ShowSpan(kDay);
    EXPECT_EQ(view.To(), kNow);
    EXPECT_TRUE(view.IsLive());
    // Zooming in around the middle keeps the middle under the pointer.
    const std::int64_t middle = view.From() + kDay / 2;
    view.ZoomAt(0.5, 0.5);
    EXPECT_EQ(view.Span(), kDay / 2);
    EXPECT_EQ(view.From() + view.Span() / 2, middle);
    EXPECT_FALSE(view.IsLive());
    struct SCase
    {
        const char* name;
        double fraction;
        double factor;
        std::int64_t span;
    };
    for (const SCase& c :
         std::vector<SCase>{{"no closer than ten minutes", 0.5, 1e-6, 600},
                            {"no wider than the days kept", 0.5, 1e6, 31 * kDay},
                            {"zooming out at the right edge", 1.0, 1.25, 31 * kDay}}) {
        view.ZoomAt(c.fraction, c.factor);
        EXPECT_EQ(view.Span(), c.span) << c.name;
        EXPECT_GE(view.From(), oldest) << c.name;
        EXPECT_LE(view.To(), kNow) << c.name;
    }
    view.ShowSpan(kHour);
    view.PanBy(-40 * kDay);
    EXPECT_EQ(view.From(), oldest) << "back to the oldest day, no further";
    view.PanBy(kHour);
    EXPECT_EQ(view.From(), oldest + kHour);
    view.PanBy(100 * kDay);
    EXPECT_EQ(view.To(), kNow) << "no further than now";
    EXPECT_TRUE(view.IsLive());
    // Live, the span follows now; panned back, it stays where it is.
    view.SetLimits(oldest, kNow + 10);
    EXPECT_EQ(view.To(), kNow + 10);
    view.PanBy(-kDay);
    view.SetLimits(oldest, kNow + 20);
    EXPECT_EQ(view.To(), kNow + 10 - kDay);
    view.GoLive();
    EXPECT_EQ(view.To(), kNow + 20);
}

} // namespace

namespace {

TEST(BillingMonthTest, AMonthRunsFromTheBillingDayToTheDayBeforeItInTheNext)
{
    struct SCase
    {
        SCivilDate date;
        int billingDay;
        SCivilDate first;
        SCivilDate last;
        int days;
    };
    const SCase cases[] = {
        {{2026, 12, 24}, 1, {2026, 12, 1}, {2026, 12, 31}, 31},
        {{2026, 12, 24}, 15, {2026, 12, 15}, {2027, 1, 14}, 31},
        {{2026, 12, 14}, 15, {2026, 11, 15}, {2026, 12, 14}, 30},
        {{2027, 2, 27}, 28, {2027, 1, 28}, {2027, 2, 27}, 31},
        {{2027, 2, 28}, 28, {2027, 2, 28}, {2027, 3, 27}, 28},
        {{2028, 2, 29}, 28, {2028, 2, 28}, {2028, 3, 27}, 29}, // a leap year
        {{2027, 1, 3}, 5, {2026, 12, 5}, {2027, 1, 4}, 31},    // across the new year
        {{2026, 6, 10}, 0, {2026, 6, 1}, {2026, 6, 30}, 30},   // out of range: the 1st
        {{2026, 6, 10}, 31, {2026, 5, 28}, {2026, 6, 27}, 31}, // out of range: the 28th
    };
    for (const SCase& c : cases) {
        const SBillingMonth month = SBillingMonth::Containing(c.date, c.billingDay);
        EXPECT_EQ(month.first, c.first) << c.billingDay << " " << c.date.month << "/" << c.date.day;
        EXPECT_EQ(month.last, c.last) << c.billingDay;
        EXPECT_EQ(month.Days(), c.days) << c.billingDay;
        const SBillingMonth before = month.Previous();
        EXPECT_EQ(before.last.AddDays(1), month.first) << c.billingDay;
    }
}

} // namespace
