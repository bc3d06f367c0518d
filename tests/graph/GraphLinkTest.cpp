// The main window's side of the samples log and the graph window.
#include "ui/graph/GraphLink.h"

#include "core/RouterInfo.h"
#include "samples/SamplesReader.h"
#include "tests/graph/GraphSamples.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs a CGraphLink over a temporary folder, with a clock the tests move by hand and a plain
// widget as parent for the graph. Reading() builds the next state of one connection and
// OnReadings() takes it on to the day's file, and to the graph once ShowGraph() has made it.
// Written() reads the files back through CSamplesReader, so the tests judge what reached the disk.
// Each test calls Start() before its first reading and moves `now` between readings that need
// different times.
constexpr std::time_t kNow = 1798084800; // 2026-12-24 05:00:00 +01:00

class GraphLinkTest : public ::testing::Test
{
protected:
    GraphLinkTest()
    {
        link.SetClock([this] { return now; });
        // This test's own copy of the window, so that its parts can be looked into.
        link.SetViewMaker([](const std::string& samplesFolder, QWidget* parent) -> IGraphView* {
            return new CGraphWindow(samplesFolder, parent);
        });
    }

    CGraphWindow* Window() const { return static_cast<CGraphWindow*>(link.Graph()); }

    void Show()
    {
        std::string error;
        ASSERT_TRUE(link.ShowGraph(error)) << error;
    }

    // The next reading of one connection, `seconds` old, that has moved 2 KB a second.
    const CRouterInfo& Reading(int seconds)
    {
        // One CRouterInfo is updated in place and the returned reference is to it, so a later call
        // overwrites the earlier reading. Ten seconds more add 20480 bytes received, which makes
        // 2048 bytes a second.
        info.UpdateOnline(seconds, seconds, "8128", "832", std::to_string(seconds * 2048),
                          std::to_string(seconds * 512), "81.2.69.160", "", "", seconds + 100);
        return info;
    }

    // The range reaches a day to either side of kNow. Days that have no file do not make Load()
    // fail, but a file that cannot be read would fail the test here.
    std::vector<SSample> Written() const
    {
        std::vector<SSample> samples;
        EXPECT_TRUE(CSamplesReader(folder.Path()).Load(kNow - 86400, kNow + 86400, samples));
        return samples;
    }

    // The order of these members matters: the zone is set first because file names follow the
    // local date, and `link` comes last because it takes the folder's path and the owner, so it is
    // also destroyed before them.
    CLocalZone zone{CLocalZone::kCentralEurope};
    CTempDir folder;
    std::time_t now = kNow;
    CRouterInfo info;
    QWidget owner;
    CGraphLink link{folder.Path(), &owner};
};

TEST_F(GraphLinkTest, ReadingsGoToTheSamplesFileWhileTheLogIsOn)
{
    ASSERT_TRUE(link.Start({}));
    EXPECT_TRUE(link.OnReadings(Reading(100)));
    now += 10;
    EXPECT_TRUE(link.OnReadings(Reading(110)));
    const std::vector<SSample> samples = Written();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].time, kNow + 10);
    EXPECT_EQ(samples[1].bytesReceived, 110 * 2048);

    CGraphLink::SOptions off;
    off.samplesLog = 0;
    link.Apply(off);
    now += 10;
    // True here means no failure to report, not that a sample was written.
    EXPECT_TRUE(link.OnReadings(Reading(120)));
    EXPECT_EQ(Written().size(), 2u) << "nothing written while the log is off";
}

TEST_F(GraphLinkTest, WithTheLogOffNoFileIsMadeAndNoneRemoved)
{
    const std::string old = folder.File(CSamplesLog::FileName({2026, 1, 1}));
    CTempDir::WriteFile(old, "x\n");
    CGraphLink::SOptions off;
    off.samplesLog = 0;
    ASSERT_TRUE(link.Start(off));
    EXPECT_TRUE(link.OnReadings(Reading(100)));
    EXPECT_TRUE(CTempDir::Exists(old));
    EXPECT_FALSE(CTempDir::Exists(folder.File("Samples-2026-12-24.csv")));
}

TEST_F(GraphLinkTest, StartRemovesTheFilesOlderThanTheDaysKept)
{
    const std::string old = folder.File(CSamplesLog::FileName({2026, 11, 23}));
    const std::string kept = folder.File(CSamplesLog::FileName({2026, 11, 24}));
    CTempDir::WriteFile(old, "x\n");
    // The days kept have files up to today: the older file is not among the newest.
    for (int back = 0; back < 31; ++back)
        CTempDir::WriteFile(
            folder.File(CSamplesLog::FileName(SCivilDate{2026, 12, 24}.AddDays(-back))), "x\n");
    CGraphLink::SOptions options;
    options.samplesDaysKept = 31;
    ASSERT_TRUE(link.Start(options));
    EXPECT_FALSE(CTempDir::Exists(old));
    EXPECT_TRUE(CTempDir::Exists(kept));
}

TEST_F(GraphLinkTest, AFailureToWriteIsReportedOncePerRun)
{
    // A directory with the name of the day's file makes the write fail whatever rights the test
    // runs with.
    ASSERT_EQ(mkdir(folder.File("Samples-2026-12-24.csv").c_str(), 0700), 0);
    ASSERT_TRUE(link.Start({}));
    EXPECT_FALSE(link.OnReadings(Reading(100))) << "reported";
    EXPECT_TRUE(link.OnReadings(Reading(110))) << "not again at every poll";
    // Turned off and on again, the log tells its next failure again.
    CGraphLink::SOptions off;
    off.samplesLog = 0;
    link.Apply(off);
    link.Apply({});
    EXPECT_FALSE(link.OnReadings(Reading(115)));
    ASSERT_EQ(rmdir(folder.File("Samples-2026-12-24.csv").c_str()), 0);
    EXPECT_TRUE(link.OnReadings(Reading(120)));
    // Only the last reading is in the file: the three refused before it are not held back and
    // written later.
    EXPECT_EQ(Written().size(), 1u);
    // The next day's file is refused: a new run of failures, reported again.
    ASSERT_EQ(mkdir(folder.File("Samples-2026-12-25.csv").c_str(), 0700), 0);
    // The successful write above ended the first run of failures, so this one is reported without
    // turning the log off and on.
    now += 86400;
    EXPECT_FALSE(link.OnReadings(Reading(130)));
}

TEST_F(GraphLinkTest, TheGraphShowsTheFilesAndFollowsAndKeepsItsPlace)
{
    ASSERT_TRUE(link.Start({}));
    for (int i = 0; i < 5; ++i) {
        link.OnReadings(Reading(100 + i * 10));
        now += 10;
    }
    CGraphLink::SOptions options;
    options.graphLeft = 30;
    options.graphTop = 20;
    options.graphWidth = 600;
    options.graphHeight = 380;
    options.graphSpan = CGraphWindow::Span1Hour;
    options.speedUnit = 1;
    link.Apply(options);
    EXPECT_EQ(link.Options().graphWidth, 0) << "the graph keeps its own place";
    ASSERT_TRUE(link.Start(options));
    EXPECT_EQ(link.Graph(), nullptr) << "made when first shown";

    Show();
    CGraphWindow* graph = Window();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->parentWidget(), &owner);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->Span(), CGraphWindow::Span1Hour);
    ASSERT_TRUE(WaitRead(*graph));
    const auto runs = LinesOf(*graph->SpeedChart(), CSpeedChart::TrackDownstream);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), 4u) << "the first reading of a connection has no speed";
    EXPECT_DOUBLE_EQ(runs[0][0].mean, 2048.0);
    EXPECT_EQ(graph->SpeedChart()->Scale().top, 20.0) << "2 KB/s in Kbps: 16 on an axis to 20";

    link.OnReadings(Reading(150));
    QCoreApplication::processEvents();
    EXPECT_EQ(LinesOf(*graph->SpeedChart(), CSpeedChart::TrackDownstream)[0].size(), 5u);

    graph->SetSpan(CGraphWindow::Span24Hours);
    graph->SetPlacement(50, 40, 640, 400);
    link.CloseGraph();
    EXPECT_FALSE(graph->isVisible());
    const CGraphLink::SOptions kept = link.Options();
    EXPECT_EQ(kept.graphLeft, 50);
    EXPECT_EQ(kept.graphTop, 40);
    EXPECT_EQ(kept.graphWidth, 640);
    EXPECT_EQ(kept.graphHeight, 400);
    EXPECT_EQ(kept.graphSpan, CGraphWindow::Span24Hours);
    Show();
    EXPECT_EQ(Window(), graph) << "the same window again";
}

} // namespace
