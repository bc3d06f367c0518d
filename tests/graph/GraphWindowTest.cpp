// The graph window on real widgets (offscreen): what it reads from the samples files, where its
// lines break, how far it thins a week, its unit, readout, palette and placement.
#include "ui/graph/GraphWindow.h"

#include "tests/graph/GraphSamples.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/SpeedChart.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Feeds samples to a CGraphWindow and checks the lines its chart then holds. Write() puts samples
// in the day files through CSamplesLog before the window loads them, while AddSample() hands over
// later ones directly, as a running program would. The window's clock returns the fixture's `now`,
// which fixes the right end of the span and so which samples are in view. Samples carry seconds
// and bytes per second, but the chart's points carry milliseconds and the chosen unit, so expected
// values are converted.
constexpr std::int64_t kNow = 1798084800; // 2026-12-24 05:00:00 +01:00
// Test samples are spaced by this many seconds, and MakeWindow() tells the window the same
// interval.
constexpr std::int64_t kPoll = 10;

class GraphWindowTest : public ::testing::Test
{
protected:
    // The clock captures the fixture, so the window must not outlive it. It has no parent, and the
    // returned pointer is its only owner.
    std::unique_ptr<CGraphWindow> MakeWindow()
    {
        auto window = std::make_unique<CGraphWindow>(folder.Path());
        window->SetClock([this] { return now; });
        window->SetPollInterval(static_cast<int>(kPoll));
        return window;
    }

    // The log is local, so it is gone before a window reads the folder. A failed ASSERT leaves
    // only this helper: the calling test runs on with the samples written so far.
    void Write(const std::vector<SSample>& samples)
    {
        CSamplesLog log(folder.Path());
        for (const SSample& sample : samples)
            ASSERT_TRUE(log.Append(sample));
    }

    // The series belong to the chart. Ask again after new samples or a change of span or unit, as
    // the tests here do, instead of keeping the pointers.
    static std::vector<QLineSeries*> Runs(const CGraphWindow& window, CSpeedChart::ETrack track)
    {
        return window.SpeedChart()->RunsOf(track);
    }

    CLocalZone zone{CLocalZone::kCentralEurope};
    CTempDir folder;
    std::int64_t now = kNow;
};

// Two runs of the program with half an hour between them, and the link down for a minute in
// the second.
std::vector<SSample> TwoRunsWithGaps()
{
    std::vector<SSample> samples;
    for (std::int64_t t = kNow - 3000; t <= kNow - 2400; t += kPoll)
        samples.push_back(GraphSample(t));
    // The link is down for the six readings from kNow - 300 to kNow - 250, so the last good one
    // before is at kNow - 310 and the next at kNow - 240.
    for (std::int64_t t = kNow - 600; t <= kNow; t += kPoll)
        samples.push_back(t >= kNow - 300 && t < kNow - 240 ? DownSample(t) : GraphSample(t));
    return samples;
}

TEST_F(GraphWindowTest, SeriesBreakAtEveryGap)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    // The first run starts 3000 s back, outside the default ten minutes but inside an hour.
    window->SetSpan(CGraphWindow::Span1Hour);
    window->show();
    // A sample of the link down has neither speeds nor line rates, so all four tracks must break
    // at the same places.
    for (auto track : {CSpeedChart::TrackDownstream, CSpeedChart::TrackUpstream,
                       CSpeedChart::TrackDownRate, CSpeedChart::TrackUpRate}) {
        const std::vector<QLineSeries*> runs = Runs(*window, track);
        ASSERT_EQ(runs.size(), 3u) << "track " << track;
        const double ms = 1000.0;
        // Exact comparison is sound here: the times are whole milliseconds, far below the limit up
        // to which a double holds every integer.
        EXPECT_EQ(runs[0]->at(0).x(), (kNow - 3000) * ms);
        EXPECT_EQ(runs[0]->at(runs[0]->count() - 1).x(), (kNow - 2400) * ms);
        EXPECT_EQ(runs[1]->at(0).x(), (kNow - 600) * ms);
        EXPECT_EQ(runs[1]->at(runs[1]->count() - 1).x(), (kNow - 310) * ms);
        EXPECT_EQ(runs[2]->at(0).x(), (kNow - 240) * ms);
        EXPECT_EQ(runs[2]->at(runs[2]->count() - 1).x(), kNow * ms);
    }
    // Measured speeds are solid and line rates dashed, which tells the two kinds apart without
    // relying on colour.
    EXPECT_EQ(window->SpeedChart()->RunsOf(CSpeedChart::TrackDownstream)[0]->pen().style(),
              Qt::SolidLine);
    EXPECT_EQ(window->SpeedChart()->RunsOf(CSpeedChart::TrackDownRate)[0]->pen().style(),
              Qt::DashLine);
}

TEST_F(GraphWindowTest, TheSpanEndsNowInLocalTime)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    window->show();
    // With no horizontal axis, value(0) gives null and so does the cast, which the assertion below
    // catches.
    auto* axis =
        qobject_cast<QDateTimeAxis*>(window->SpeedChart()->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->max().toSecsSinceEpoch(), kNow);
    EXPECT_EQ(axis->min().toSecsSinceEpoch(), kNow - 600);
    EXPECT_EQ(axis->max().toString(axis->format()), QStringLiteral("05:00:00"));
    // Ten minutes show the second run only, then an hour both.
    EXPECT_EQ(Runs(*window, CSpeedChart::TrackDownstream).size(), 2u);
    // The selector's index is the span's enum value, so the order of its entries must match the
    // enum. Choosing an entry loads the longer span without a call to Reload().
    window->SpanSelector()->setCurrentIndex(CGraphWindow::Span1Hour);
    EXPECT_EQ(Runs(*window, CSpeedChart::TrackDownstream).size(), 3u);
    EXPECT_EQ(window->Span(), CGraphWindow::Span1Hour);
    EXPECT_EQ(axis->min().toSecsSinceEpoch(), kNow - 3600);
}

TEST_F(GraphWindowTest, FollowsNewReadings)
{
    Write(TwoRunsWithGaps());
    auto window = MakeWindow();
    window->show();
    const qsizetype before = Runs(*window, CSpeedChart::TrackDownstream).back()->count();
    now += kPoll;
    // 4096 bytes a second is drawn as 4.0 KB/s. The sample is not in any file, so its point can
    // only come from this call.
    window->AddSample(GraphSample(now, 4096.0));
    QCoreApplication::processEvents();
    const auto runs = Runs(*window, CSpeedChart::TrackDownstream);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back()->count(), before + 1);
    EXPECT_EQ(runs.back()->at(runs.back()->count() - 1), QPointF(now * 1000.0, 4.0));
    // A reading after a pause longer than the gap starts a new line.
    now += 5 * kPoll;
    // The span now starts at kNow - 540, still before the first line's end at kNow - 310, so that
    // line stays and the new one makes three.
    window->AddSample(GraphSample(now));
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs(*window, CSpeedChart::TrackDownstream).size(), 3u);
}

TEST_F(GraphWindowTest, AWeekOfReadingsIsDrawnFromAFewThousandPoints)
{
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    window->resize(1000, 500);
    window->show();
    // One poll is added so that exactly 604800 / 10 = 60480 readings fit, the last of them at
    // kNow.
    const std::int64_t start = kNow - 604800 + kPoll;
    for (std::int64_t i = 0; i < 60480; ++i) {
        const std::int64_t t = start + i * kPoll;
        // A peak in the middle of the week must stay visible.
        window->AddSample(GraphSample(t, i == 30000 ? 1048576.0 : 1024.0 + (i % 7) * 100.0));
    }
    QCoreApplication::processEvents();
    std::size_t drawn = 0;
    double highest = 0.0;
    for (int track = 0; track < CSpeedChart::TrackCount; ++track) {
        for (QLineSeries* run : Runs(*window, static_cast<CSpeedChart::ETrack>(track))) {
            drawn += static_cast<std::size_t>(run->count());
            // Only the downstream speed counts here: the line rate of 8192 Kbps is also 1024 KB/s
            // and would hide a lost peak.
            if (track == CSpeedChart::TrackDownstream)
                for (const QPointF& point : run->points())
                    highest = std::max(highest, point.y());
        }
    }
    // The limit follows the plot's real width in pixels, so it is read after the window is shown.
    // The check for more than 100 columns guards against a plot that was never laid out.
    const auto columns =
        static_cast<std::size_t>(window->SpeedChart()->chart()->plotArea().width());
    ASSERT_GT(columns, 100u);
    EXPECT_LE(drawn, 4 * 2 * (columns + 1)) << "at most two points per column and track";
    EXPECT_LE(drawn, 8000u);
    EXPECT_DOUBLE_EQ(highest, 1024.0) << "the peak of 1 MB/s is drawn";
    // This limits what the chart holds in memory, which does not depend on the window's width as
    // the drawn points do.
    EXPECT_LE(window->SpeedChart()->HeldPoints(), 4u * 3u * CSpeedChart::kStoredColumns);
}

TEST_F(GraphWindowTest, AWeekLoadedFromTheFilesIsThinnedToo)
{
    std::vector<SSample> samples;
    // These readings touch eight local dates, from the 17th to the 24th, so the load has to join
    // several files.
    for (std::int64_t t = kNow - 604800 + kPoll; t <= kNow; t += kPoll)
        samples.push_back(GraphSample(t));
    Write(samples);
    auto window = MakeWindow();
    window->SetSpan(CGraphWindow::Span7Days);
    window->resize(800, 400);
    window->show();
    std::size_t drawn = 0;
    for (QLineSeries* run : Runs(*window, CSpeedChart::TrackDownstream))
        drawn += static_cast<std::size_t>(run->count());
    // Without a lower limit an empty chart would pass. The upper one uses the window's full width,
    // which is more than the plot has.
    EXPECT_GT(drawn, 100u);
    EXPECT_LE(drawn, 2u * 800u);
}

TEST_F(GraphWindowTest, ValuesAreInTheMainWindowsUnit)
{
    Write({GraphSample(kNow - 20, 1536.0), GraphSample(kNow - 10, 1536.0)});
    auto window = MakeWindow();
    window->show();
    auto* axis =
        qobject_cast<QValueAxis*>(window->SpeedChart()->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->titleText(), QStringLiteral("KB/s"));
    // 1536 / 1024 = 1.5 KB/s. Line rates are held in bits, so 8192 * 1024 / 8 / 1024 gives 1024
    // KB/s.
    EXPECT_DOUBLE_EQ(Runs(*window, CSpeedChart::TrackDownstream)[0]->at(0).y(), 1.5);
    EXPECT_DOUBLE_EQ(Runs(*window, CSpeedChart::TrackDownRate)[0]->at(0).y(), 1024.0);
    window->SetSpeedUnit(1);
    EXPECT_EQ(axis->titleText(), QStringLiteral("Kbps"));
    // The values already drawn change with the unit, without new samples or a reload: 1.5 * 8 = 12
    // Kbps.
    EXPECT_DOUBLE_EQ(Runs(*window, CSpeedChart::TrackDownstream)[0]->at(0).y(), 12.0);
    EXPECT_DOUBLE_EQ(Runs(*window, CSpeedChart::TrackDownRate)[0]->at(0).y(), 8192.0);
    EXPECT_GE(axis->max(), 8192.0) << "the line rate is in view";
}

TEST_F(GraphWindowTest, ThePointerShowsTheTimeAndValuesThere)
{
    Write({GraphSample(kNow - 310, 1536.0, 256.0), GraphSample(kNow - 300, 1536.0, 256.0),
           GraphSample(kNow - 290, 1536.0, 256.0)});
    auto window = MakeWindow();
    window->resize(800, 500);
    window->show();
    CSpeedChart* chart = window->SpeedChart();
    QLineSeries* run = Runs(*window, CSpeedChart::TrackDownstream)[0];
    // The point's time is that of the middle reading. Its height of 1.0 is neither speed, so the
    // values in the readout must come from the readings and not from the pointer's height.
    const QPointF scene = chart->chart()->mapToPosition(QPointF((kNow - 300) * 1000.0, 1.0), run);
    const QPoint position = chart->mapFromScene(scene);
    QMouseEvent move(QEvent::MouseMove, QPointF(position), chart->mapToGlobal(QPointF(position)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A graphics view gets its mouse events through the viewport, and sendEvent() delivers at
    // once, so the readout is ready on the next line.
    QApplication::sendEvent(chart->viewport(), &move);
    const QString text = window->Readout();
    EXPECT_TRUE(text.contains(QStringLiteral("Downstream: 1.5 KB/s"))) << text.toStdString();
    // 256 / 1024 is 0.25, which the readout's single decimal shows as 0.2.
    EXPECT_TRUE(text.contains(QStringLiteral("Upstream: 0.2 KB/s"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("04:55"))) << text.toStdString();
    // Far from any reading the values are unknown.
    EXPECT_TRUE(chart
                    ->ReadoutAt(chart->mapFromScene(
                        chart->chart()->mapToPosition(QPointF((kNow - 550) * 1000.0, 1.0), run)))
                    .contains(QStringLiteral("Downstream: -------")));
}

TEST_F(GraphWindowTest, LinesStandOutOnLightAndDarkPalettes)
{
    for (const QColor& base : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e),
                               QColor(0xef, 0xef, 0xef), QColor(0x2d, 0x2d, 0x30)}) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Window, base);
        // The text must suit the background, as in a real theme: a grey of 0x1e has a lightness of
        // 30 and gets white, one of 0xef has 239 and gets black.
        palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
        auto window = MakeWindow();
        window->setPalette(palette);
        window->show();
        // The colours are worked out from the chart's own palette, so this also checks that the
        // palette set on the window reaches the chart.
        const CGraphPalette colours(window->SpeedChart()->palette());
        EXPECT_EQ(window->SpeedChart()->chart()->backgroundBrush().color(), base);
        for (const QColor& line :
             {colours.Downstream(), colours.Upstream(), colours.Allowance(), colours.Text()})
            EXPECT_GE(CGraphPalette::Contrast(line, base), 3.0)
                << base.name().toStdString() << " " << line.name().toStdString();
        EXPECT_EQ(Runs(*window, CSpeedChart::TrackDownstream).size(), 0u);
        EXPECT_EQ(window->SpeedChart()->RunsOf(CSpeedChart::TrackUpstream).size(), 0u);
        // With no samples there are no runs, yet the chart still holds a line series, and its pen
        // shows the colour in use.
        EXPECT_EQ(window->SpeedChart()->chart()->series().first()->type(),
                  QAbstractSeries::SeriesTypeLine);
        auto* first = qobject_cast<QLineSeries*>(window->SpeedChart()->chart()->series().first());
        EXPECT_EQ(first->pen().color(), colours.Downstream());
    }
}

TEST_F(GraphWindowTest, AFileThatCannotBeReadIsToldAndTheRestShown)
{
    Write({GraphSample(kNow - 86400 - 20), GraphSample(kNow - 86400 - 10)}); // yesterday's file
    // A directory in place of today's file makes it unreadable, while yesterday's file stays good.
    ASSERT_EQ(mkdir(folder.File("Samples-2026-12-24.csv").c_str(), 0700), 0);
    auto window = MakeWindow();
    // Yesterday's two samples lie beyond the default ten minutes, so a longer span is needed to
    // see them.
    window->SetSpan(CGraphWindow::Span7Days);
    EXPECT_FALSE(window->Reload());
    EXPECT_EQ(Runs(*window, CSpeedChart::TrackDownstream).size(), 1u);
}

TEST_F(GraphWindowTest, PlacementIsTakenAndGivenAsPlainValues)
{
    auto window = MakeWindow();
    // None of the results expected below is -1, so a value GetPlacement() failed to set would
    // show.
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

    // Place and size are judged apart: the position is refused and stays at 40, but the new size
    // is taken.
    window->SetPlacement(-50000, -50000, 500, 300);
    window->GetPlacement(left, top, width, height);
    EXPECT_EQ(left, 40) << "a place on no screen is not taken";
    EXPECT_EQ(width, 500);
    window->SetSpan(CGraphWindow::Span24Hours);
    EXPECT_EQ(window->Span(), CGraphWindow::Span24Hours);
    // A number that is no span falls back to ten minutes and does not keep the 24 hours set
    // before.
    window->SetSpan(7);
    EXPECT_EQ(window->Span(), CGraphWindow::Span10Minutes);
}

} // namespace
