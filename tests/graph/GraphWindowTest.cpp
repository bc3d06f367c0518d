// The graph window on real widgets (offscreen): what it reads from the samples files and on
// which thread, where its lines break, how far it thins a week, its unit, read-out, outages,
// zoom and pan, palette and placement.
#include "ui/graph/GraphWindow.h"

#include "tests/graph/GraphFixture.h"
#include "tests/graph/GraphSamples.h"
#include "tests/graph/GraphWalls.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/SamplesLoader.h"
#include "ui/graph/SpeedChart.h"
#include "ui/graph/UsagePage.h"

#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

// Each test puts readings into a temporary folder or hands them straight to a live window, then
// asks the chart for its lines, columns, outages and scale. The clock is a settable number, so
// spans, labels and ticks come out the same on any day. The order matters: files, palette, span
// and hooks are set up first, then the window is shown and its background read waited for, and
// then results are checked. Readings given later with AddSample need the event loop run before the
// chart is examined.
constexpr std::int64_t kNow = 1798084800; // 2026-12-24 05:00:00 +01:00
// Both the spacing of the readings and the poll interval told to the window. The two must agree,
// because the expected breaks depend on them: readings 10 s apart join in one line, a pause of 50
// s starts another.
constexpr std::int64_t kPoll = 10;
constexpr std::int64_t kWeek = 604800;

// Holds what a window under test depends on: the local zone, the samples folder and the clock.
// Windows are locals of the test bodies, so they are gone before these members are destroyed.
class GraphWindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<CGraphWindow> MakeWindow()
    {
        auto window = std::make_unique<CGraphWindow>(folder.Path());
        // The clock reads the fixture's `now` at each call instead of copying it, so a test moves
        // the window's time by changing that member. The captured pointer means the window must
        // not outlive the fixture.
        window->SetClock([this] { return now; });
        window->SetPollInterval(static_cast<int>(kPoll));
        return window;
    }

    // Samples go through CSamplesLog, so the window reads files in the log's own format. Call this
    // before the window is shown, as the read then finds the files complete.
    void Write(const std::vector<SSample>& samples)
    {
        CSamplesLog log(folder.Path());
        for (const SSample& sample : samples)
            ASSERT_TRUE(log.Append(sample));
    }

    // Showing the window starts the read on another thread, and WaitRead runs until it is over.
    // Whatever must affect that first read, such as the span or a file hook, has to be set before
    // this call.
    static void ShowAndRead(CGraphWindow& window)
    {
        window.show();
        ASSERT_TRUE(WaitRead(window));
    }

    static std::vector<DrawnLine> Lines(const CGraphWindow& window, CSpeedChart::ETrack track)
    {
        return LinesOf(*window.SpeedChart(), track);
    }

    // Takes chart coordinates. The event is sent, not posted, so the chart has handled it on
    // return and the read-out can be checked at once. It reports no button as held, even in the
    // middle of a drag.
    static void MoveTo(CSpeedChart& chart, QPoint position)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(position), chart.mapToGlobal(QPointF(position)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    }

    // Labels, read-outs and the day in a file's name are in local time, so the zone is fixed here
    // and not taken from the machine.
    CLocalZone zone{CLocalZone::kCentralEurope};
    CTempDir folder;
    std::int64_t now = kNow;
};

// Two runs of the program with half an hour between them, and the link down for a minute in
// the second.
std::vector<SSample> TwoRunsWithGaps()
{
    std::vector<SSample> samples;
    // Both ends are included, so this run has 61 readings, from kNow - 3000 to kNow - 2400.
    for (std::int64_t t = kNow - 3000; t <= kNow - 2400; t += kPoll)
        samples.push_back(GraphSample(t));
    // Six of these 61 readings are down, from kNow - 300 to kNow - 250. The last good one before
    // them is at kNow - 310 and the first good one after them at kNow - 240.
    for (std::int64_t t = kNow - 600; t <= kNow; t += kPoll)
        samples.push_back(t >= kNow - 300 && t < kNow - 240 ? DownSample(t) : GraphSample(t));
    return samples;
}

TEST_F(GraphWindowTest, LinesBreakAtEveryGapAndTheOutagesAreBands)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span1Hour);
    ShowAndRead(*window);
    // The line rates are checked along with the speeds: a break has to fall at the same readings
    // on all four tracks.
    for (auto track : {CSpeedChart::TrackDownstream, CSpeedChart::TrackUpstream,
                       CSpeedChart::TrackDownRate, CSpeedChart::TrackUpRate}) {
        const std::vector<DrawnLine> runs = Lines(*window, track);
        ASSERT_EQ(runs.size(), 3u) << "track " << track;
        EXPECT_EQ(runs[0].front().time, kNow - 3000);
        EXPECT_EQ(runs[0].back().time, kNow - 2400);
        EXPECT_EQ(runs[1].front().time, kNow - 600);
        EXPECT_EQ(runs[1].back().time, kNow - 310);
        EXPECT_EQ(runs[2].front().time, kNow - 240);
        EXPECT_EQ(runs[2].back().time, kNow);
    }
    using SOutage = COutageTrack::SOutage;
    // An outage reaches from one reading to another. The monitor counts as off from the last
    // reading of one run to the first of the next, and the link as down from the first down
    // reading to the first good one, ten seconds after the line before it ended.
    const std::vector<SOutage> expected = {{COutageTrack::MonitorOff, kNow - 2400, kNow - 600},
                                           {COutageTrack::LinkDown, kNow - 300, kNow - 240}};
    EXPECT_EQ(window->SpeedChart()->OutagesShown(), expected);
}

TEST_F(GraphWindowTest, TheSpanEndsNowAndTheTicksAreRound)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    ShowAndRead(*window);
    // A reference to the chart's own view, not a copy: the check after the change of span reads
    // the new start through it.
    const CViewSpan& view = window->SpeedChart()->View();
    EXPECT_EQ(view.To(), kNow);
    EXPECT_EQ(view.From(), kNow - 600);
    // Ten minutes show the second run only, then an hour both.
    EXPECT_EQ(Lines(*window, CSpeedChart::TrackDownstream).size(), 2u);
    const auto& ticks = window->SpeedChart()->Ticks();
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().label, QStringLiteral("05:00"));
    EXPECT_EQ(ticks.front().date, QStringLiteral("Thu 24 Dec")) << "the first tick has the date";
    // Choosing a span in the selector starts another read, so the lines are checked after a second
    // wait.
    window->SpanSelector()->setCurrentIndex(CGraphWindow::Span1Hour);
    ASSERT_TRUE(WaitRead(*window));
    EXPECT_EQ(Lines(*window, CSpeedChart::TrackDownstream).size(), 3u);
    EXPECT_EQ(window->Span(), CGraphWindow::Span1Hour);
    EXPECT_EQ(view.From(), kNow - 3600);
}

TEST_F(GraphWindowTest, FollowsNewReadings)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    ShowAndRead(*window);
    // Counts the points of the newest line, which starts at kNow - 240. The ten-minute view
    // scrolls by only 10 s, so no point of it leaves on the left and the count must grow by
    // exactly one.
    const std::size_t before = Lines(*window, CSpeedChart::TrackDownstream).back().size();
    now += kPoll;
    window->AddSample(GraphSample(now, 4096.0));
    QCoreApplication::processEvents();
    const auto runs = Lines(*window, CSpeedChart::TrackDownstream);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back().size(), before + 1);
    EXPECT_EQ(runs.back().back().time, now);
    EXPECT_DOUBLE_EQ(runs.back().back().mean, 4096.0);
    // A reading after a pause longer than the gap starts a new line.
    now += 5 * kPoll;
    // This comes 50 s after the last reading. The view now starts at kNow - 540, so part of the
    // piece before the link drop is still in it and the total is three lines.
    window->AddSample(GraphSample(now));
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(*window, CSpeedChart::TrackDownstream).size(), 3u);
}

// A week of a link that drops every ten minutes: however many runs, the chart holds no more
// than a few thousand buckets a track and draws no more than a column a pixel.
TEST_F(GraphWindowTest, AWeekOfDropsIsHeldAndDrawnWithinTheWidth)
{
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    window->resize(1000, 500);
    ShowAndRead(*window);
    const std::int64_t start = kNow - kWeek + kPoll;
    // Makes 60480 readings, the last exactly at kNow, so the whole week is inside the view.
    // Reading 30000 is a multiple of 60 and so not one of the drops, which leaves the peak in the
    // data.
    for (std::int64_t i = 0; i < kWeek / kPoll; ++i) {
        const std::int64_t t = start + i * kPoll;
        // A peak in the middle of the week must stay visible; the link drops every 10 minutes.
        window->AddSample(i % 60 == 59 ? DownSample(t)
                                       : GraphSample(t, i == 30000 ? 1048576.0 : 1024.0));
    }
    QCoreApplication::processEvents();
    const CSpeedChart& chart = *window->SpeedChart();
    const auto width = static_cast<std::size_t>(chart.PlotArea().width());
    ASSERT_GT(width, 100u);
    double highest = 0.0;
    for (int track = 0; track < CSpeedChart::TrackCount; ++track) {
        const auto& columns = chart.ColumnsOf(static_cast<CSpeedChart::ETrack>(track));
        EXPECT_LE(columns.size(), width) << "track " << track;
        for (const CSpeedTrack::SColumn& column : columns)
            if (track == CSpeedChart::TrackDownstream)
                highest = std::max(highest, column.high);
    }
    EXPECT_DOUBLE_EQ(highest, 1048576.0) << "the peak of 1 MB/s is in its column's band";
    // The limit does not depend on the number of readings or drops, so memory stays bounded
    // however long the window is fed.
    EXPECT_LE(chart.Data().Buckets(), 4u * 3u * CSpeedData::kStoredColumns);
    // 60480 readings with one drop in every 60 make 1008. The last drop is the final reading, with
    // no good one after it, and it counts too.
    EXPECT_EQ(chart.OutagesShown().size(), 1008u) << "every drop is a band";
}

// The same limits for readings that arrive through the loader and not one by one through
// AddSample.
TEST_F(GraphWindowTest, AWeekLoadedFromTheFilesIsThinnedToo)
{
    std::vector<SSample> samples;
    // kNow is a multiple of 600, so one reading in 60 is a burst. At 800 pixels or fewer, a pixel
    // of the week covers at least 756 s, longer than the 600 s between bursts, so each column
    // holds at least one.
    for (std::int64_t t = kNow - kWeek + kPoll; t <= kNow; t += kPoll)
        samples.push_back(GraphSample(t, t % 600 == 0 ? 100000.0 : 1000.0)); // a burst a column
    Write(samples);
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    window->resize(800, 400);
    ShowAndRead(*window);
    const CSpeedChart& chart = *window->SpeedChart();
    const auto& columns = chart.ColumnsOf(CSpeedChart::TrackDownstream);
    EXPECT_GT(columns.size(), 100u);
    EXPECT_LE(columns.size(), static_cast<std::size_t>(chart.PlotArea().width()));
    EXPECT_LE(chart.Data().Buckets(), 4u * 3u * CSpeedData::kStoredColumns);
    // The bursts lift the band, not the line: the mean stays near the steady rate.
    for (const CSpeedTrack::SColumn& column : columns) {
        // A column of 76 readings with two bursts has a mean of (74 * 1000 + 2 * 100000) / 76,
        // about 3605, well under the limit, while its high is the full 100000.
        EXPECT_LT(column.mean, 10000.0) << column.index;
        EXPECT_EQ(column.high, 100000.0) << column.index;
    }
    EXPECT_LE(chart.Scale().top, 100.0) << "an axis for 98 KB/s, not the 1024 KB/s line rate";
}

TEST_F(GraphWindowTest, TheAxisFitsTheSpeedsAndTheRatesAreDrawnWhenTheyFit)
{
    // 1536 bytes a second is 1.5 KB/s, or 1536 * 8 / 1024 = 12 Kbps, so the same data gives round
    // numbers in both units checked below.
    Write({GraphSample(kNow - 20, 1536.0), GraphSample(kNow - 10, 1536.0)});
    auto window = MakeWindow();
    ShowAndRead(*window);
    CSpeedChart& chart = *window->SpeedChart();
    EXPECT_EQ(chart.Scale().top, 2.0) << "1.5 KB/s";
    EXPECT_FALSE(chart.RatesShown()) << "the 1024 KB/s line rate is far above";
    // Ticking the box shows the rates although they do not fit, and the axis grows from 2 to 1200
    // to take in the 1024 KB/s line rate.
    window->RatesBox()->setChecked(true);
    EXPECT_TRUE(chart.RatesShown());
    EXPECT_EQ(chart.Scale().top, 1200.0);
    // Unit 1 is Kbps. The axis is worked out again in the new unit, with the rates still shown:
    // 1024 KB/s becomes 8192 Kbps, under a top of 10000.
    window->SetSpeedUnit(1);
    EXPECT_EQ(chart.Scale().top, 10000.0) << "8192 Kbps";
    window->RatesBox()->setChecked(false);
    EXPECT_EQ(chart.Scale().top, 14.0) << "12 Kbps";
    EXPECT_TRUE(chart.LegendText(CSpeedChart::TrackDownstream)
                    .contains(QStringLiteral("min 12 Kbps, mean 12 Kbps, max 12 Kbps")))
        << chart.LegendText(CSpeedChart::TrackDownstream).toStdString();
}

TEST_F(GraphWindowTest, ThePointerShowsTheColumnAndFollowsTheScroll)
{
    // The middle reading is the one pointed at, with a neighbour on each side. Upstream, 256 /
    // 1024 is 0.25, which the read-out shows as 0.2.
    Write({GraphSample(kNow - 310, 1536.0, 256.0), GraphSample(kNow - 300, 1536.0, 256.0),
           GraphSample(kNow - 290, 1536.0, 256.0)});
    auto window = MakeWindow();
    window->resize(800, 500);
    ShowAndRead(*window);
    CSpeedChart& chart = *window->SpeedChart();
    const QPoint at(chart.XOf(kNow - 300), chart.PlotArea().center().y());
    MoveTo(chart, at);
    const QString text = window->Readout();
    EXPECT_TRUE(text.contains(QStringLiteral("Downstream: 1.5 KB/s"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Upstream: 0.2 KB/s"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Thu 24 Dec 04:55"))) << text.toStdString();
    // The graph scrolls on under the still pointer: the read-out follows what is under it now.
    now += 200;
    window->AddSample(GraphSample(now));
    QCoreApplication::processEvents();
    // The view now runs from kNow - 400 to kNow + 200, so the pointer, halfway across it, is over
    // kNow - 100. No reading is near that moment, and the read-out shows dashes without another
    // mouse event.
    EXPECT_TRUE(window->Readout().contains(QStringLiteral("Downstream: -------")))
        << window->Readout().toStdString();
    // Outside the plot there is none.
    MoveTo(chart, QPoint(1, 1));
    EXPECT_TRUE(window->Readout().isEmpty());
}

TEST_F(GraphWindowTest, HoveringAnOutageSaysWhatWhenAndHowLong)
{
    std::vector<SSample> samples;
    for (std::int64_t t = kNow - 86400; t <= kNow; t += kPoll) {
        // Down for 43200 - 42780 = 420 s, the 7 minutes of the read-out, starting twelve hours
        // before 05:00, at 17:00 the day before.
        SSample sample = t >= kNow - 43200 && t < kNow - 42780 ? DownSample(t) : GraphSample(t);
        if (t >= kNow - 20000) // the router restarted 20000 s ago
            sample.uptimeSeconds = t - (kNow - 20000) + 5;
        samples.push_back(sample);
    }
    Write(samples);
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    window->resize(900, 500);
    ShowAndRead(*window);
    CSpeedChart& chart = *window->SpeedChart();
    const auto outages = chart.OutagesShown();
    // Before the first sample nothing is known: no band there.
    const std::vector<COutageTrack::SOutage> expected = {
        {COutageTrack::LinkDown, kNow - 43200, kNow - 42780},
        {COutageTrack::RouterRestart, kNow - 20005, kNow - 20000}};
    // The restart is dated by the uptime: the reading at kNow - 20000 says the router has been up
    // for 5 s, so the outage starts at kNow - 20005, between two polls, and ends at that reading.
    EXPECT_EQ(outages, expected);
    // At this scale a pixel is at least 604800 / 900 = 672 s, so the 420 s outage is narrower than
    // one. Pointing a pixel right of its start must still find it.
    MoveTo(chart, QPoint(chart.XOf(kNow - 43200) + 1, chart.PlotArea().center().y()));
    EXPECT_TRUE(
        window->Readout().contains(QStringLiteral("Line or link down: Wed 23 Dec 17:00 for 7 min")))
        << window->Readout().toStdString();
}

TEST_F(GraphWindowTest, TheWheelZoomsAroundThePointerDraggingPansAndNowReturns)
{
    std::vector<SSample> samples;
    // Two days of readings for a one-day view, so there is still data to draw once the view is
    // dragged back in time.
    for (std::int64_t t = kNow - 2 * 86400; t <= kNow; t += 60)
        samples.push_back(GraphSample(t));
    Write(samples);
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span24Hours);
    window->resize(900, 500);
    ShowAndRead(*window);
    CSpeedChart& chart = *window->SpeedChart();
    const CViewSpan& view = chart.View();
    const QPoint middle = chart.PlotArea().center();
    const std::int64_t under = chart.TimeAt(middle.x());
    // An angle of 120 is one notch of an ordinary wheel, and the positive sign zooms in.
    QWheelEvent wheel(QPointF(middle), chart.mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    // One notch takes the day to 86400 * 0.8 = 69120 s, which is the 19 h 12 min that the selector
    // shows below for a span not in its list.
    EXPECT_EQ(view.Span(), std::llround(86400 * CSpeedChart::kZoomPerNotch));
    EXPECT_NEAR(static_cast<double>(chart.TimeAt(middle.x())), static_cast<double>(under), 120.0)
        << "the moment under the pointer stays there";
    // Zooming about the middle takes half of the 17280 s removed from each side. The end is then
    // 8640 s before now, so the view no longer follows the clock.
    EXPECT_FALSE(view.IsLive());
    EXPECT_EQ(window->SpanSelector()->currentText(), QStringLiteral("19 h 12 min"));
    // Dragging right goes back in time by the pixels moved.
    const std::int64_t end = view.To();
    // The chart has to remember this press by itself, since the move that follows carries no
    // button state.
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, middle);
    MoveTo(chart, middle + QPoint(100, 0));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, middle + QPoint(100, 0));
    EXPECT_NEAR(static_cast<double>(end - view.To()),
                100.0 * static_cast<double>(view.Span()) / chart.PlotArea().width(), 2.0);
    ASSERT_TRUE(WaitRead(*window));
    EXPECT_FALSE(Lines(*window, CSpeedChart::TrackDownstream).empty()) << "the new span was read";
    window->NowButton()->click();
    EXPECT_TRUE(view.IsLive());
    EXPECT_EQ(view.To(), kNow);
    // Home does the same after a pan, with the focus on the chart or on the page's buttons.
    chart.PanBy(-3600);
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_EQ(view.To(), kNow);
    chart.PanBy(-3600);
    window->activateWindow();
    window->NowButton()->setFocus();
    // The key goes to the button and not to the chart, so Home must also work from a widget that
    // has no view of its own.
    QTest::keyClick(window->NowButton(), Qt::Key_Home);
    EXPECT_EQ(view.To(), kNow);
}

// The files are read on a thread of the loader's own, the usage once whatever the spans, and a
// read under way stops when the window goes.
TEST_F(GraphWindowTest, TheFilesAreReadOffTheWindowThreadAndTheUsageOnce)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    std::atomic<bool> offThread{true};
    const std::thread::id windowThread = std::this_thread::get_id();
    // The hook is called on the thread that reads the files, which is why the flag it clears is
    // atomic. It is set before the window is shown so that the first read is covered.
    window->Loader()->SetFileHook([&] {
        if (std::this_thread::get_id() == windowThread)
            offThread = false;
    });
    ShowAndRead(*window);
    for (int span = 0; span < CGraphWindow::SpanCount; ++span) {
        window->SpanSelector()->setCurrentIndex(span);
        ASSERT_TRUE(WaitRead(*window));
    }
    window->Pages()->setCurrentIndex(1);
    // Neither the changes of span nor the opening of the usage page may start a second read of the
    // usage.
    EXPECT_EQ(window->Loader()->UsageReads(), 1);
    EXPECT_TRUE(offThread);

    // A read that never ends by itself (a file of a gigabyte) holds neither the window nor its
    // end: the loader stops it.
    auto held = MakeWindow();
    std::atomic<bool> reading{false};
    CSamplesLoader* loader = held->Loader();
    // Stands in for an endless read: it keeps the loader's thread here until the loader is told to
    // stop. If Stopping() were not set when the window is destroyed, the reset at the end would
    // hang.
    loader->SetFileHook([&reading, loader] {
        reading = true;
        while (!loader->Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    held->show();
    ASSERT_TRUE(QTest::qWaitFor([&reading] { return reading.load(); }, 5000));
    int ticks = 0;
    QTimer timer;
    // The timer fires from the window thread's event loop, so five ticks prove that the loop still
    // runs while the read is stuck.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 5000)) << "the window is not held";
    EXPECT_TRUE(held->Loading());
    // Must stay ahead of the end of the test, while `reading` still exists, because the hook
    // writes to it from the loader's thread.
    held.reset(); // returns only once the loader has stopped
}

TEST_F(GraphWindowTest, LinesStandOutOnLightAndDarkPalettes)
{
    for (const QColor& base : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e),
                               QColor(0xef, 0xef, 0xef), QColor(0x2d, 0x2d, 0x30)}) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Window, base);
        // Lightness runs from 0 to 255, so the bases 0x1e1e1e and 0x2d2d30 get white text and the
        // two light ones black.
        palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
        auto window = MakeWindow();
        window->setPalette(palette);
        ShowAndRead(*window);
        // The colours are worked out from the palette the chart really has, so this also checks
        // that the window's palette reaches the chart.
        const CGraphPalette colours(window->SpeedChart()->palette());
        EXPECT_EQ(window->SpeedChart()->grab().toImage().pixelColor(2, 2), base);
        for (const QColor& line :
             {colours.Downstream(), colours.Upstream(), colours.Allowance(), colours.Text()})
            EXPECT_GE(CGraphPalette::Contrast(line, base), 3.0)
                << base.name().toStdString() << " " << line.name().toStdString();
        // Nothing was written for this test: an empty folder still ends its read and gives a chart
        // with no lines.
        EXPECT_TRUE(Lines(*window, CSpeedChart::TrackDownstream).empty());
    }
}

// The month's fixture drawn at 24 hours and 7 days on a light and a dark palette: bursts lift
// the faint band, never a wall from the floor to the top; and the mean line stays low.
TEST_F(GraphWindowTest, TheBurstFixtureFillsNoColumnFromTheFloorToTheTop)
{
    ASSERT_TRUE(graph_fixture::Write(folder.Path(), kNow));
    for (const QColor& base : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e)}) {
        for (int span : {CGraphWindow::Span24Hours, CGraphWindow::Span7Days}) {
            QPalette palette = QApplication::palette();
            palette.setColor(QPalette::Base, base);
            palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
            auto window = MakeWindow();
            window->setPalette(palette);
            window->SetSpan(span);
            window->resize(1000, 560);
            ShowAndRead(*window);
            CSpeedChart& chart = *window->SpeedChart();
            // Walls compares pixels with `base` for exact equality, so it must be the very colour
            // set in the palette above. A column counts as a wall if it has no run of five
            // background pixels, or if more than half of it is near the downstream colour.
            const int walls = graph_walls::Walls(chart, chart.grab().toImage(), base);
            EXPECT_EQ(walls, 0) << base.name().toStdString() << " span " << span;
            // The picture could be free of walls just because the fixture was flat. Comparing the
            // mean with the highest speed over the same span shows that it does hold bursts.
            const auto stats = chart.Data()
                                   .Track(CSpeedChart::TrackDownstream)
                                   .Stats(chart.View().From(), chart.View().To());
            ASSERT_TRUE(stats);
            EXPECT_LT(stats->mean, stats->high / 5.0)
                << "bursts are rare: the mean is far below them";
        }
    }
}

TEST_F(GraphWindowTest, AFileThatCannotBeReadIsToldAndTheRestShown)
{
    Write({GraphSample(kNow - 86400 - 20), GraphSample(kNow - 86400 - 10)}); // yesterday's file
    // A directory in the place of today's file cannot be read as a file, even by root, whom file
    // permissions would not stop. The name is the local date of kNow and must change with it.
    ASSERT_EQ(mkdir(folder.File("Samples-2026-12-24.csv").c_str(), 0700), 0);
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    // Connected before the window is shown, so that the signal of the first read is not missed.
    QSignalSpy spy(window.get(), &CGraphWindow::SpanRead);
    ShowAndRead(*window);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    // The failed file costs nothing but its own readings: the two from the day before, 10 s apart,
    // still make one line.
    EXPECT_EQ(Lines(*window, CSpeedChart::TrackDownstream).size(), 1u);
}

TEST_F(GraphWindowTest, PlacementIsTakenAndGivenAsPlainValues)
{
    auto window = MakeWindow();
    int left = -1, top = -1, width = -1, height = -1;
    window->SetPlacement(0, 0, 0, 0);
    window->GetPlacement(left, top, width, height);
    EXPECT_EQ(width, CGraphWindow::kDefaultWidth) << "never placed: the default size";
    EXPECT_EQ(height, CGraphWindow::kDefaultHeight);

    window->SetPlacement(40, 30, 640, 360);
    window->GetPlacement(left, top, width, height);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(top, 30);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);

    // Position and size are judged separately: the position is refused and stays at 40, while the
    // size of 500 is taken.
    window->SetPlacement(-50000, -50000, 500, 300);
    window->GetPlacement(left, top, width, height);
    EXPECT_EQ(left, 40) << "a place on no screen is not taken";
    EXPECT_EQ(width, 500);
    window->SetSpan(CGraphWindow::Span24Hours);
    EXPECT_EQ(window->Span(), CGraphWindow::Span24Hours);
    // 7 is not taken as a span. The window goes back to ten minutes and does not keep the 24 hours
    // set just before.
    window->SetSpan(7);
    EXPECT_EQ(window->Span(), CGraphWindow::Span10Minutes);
}

} // namespace
