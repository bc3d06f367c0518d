// The main window's samples log and graph window: readings become samples while the log is on,
// old files go at start, a failure to write is told once, and the graph's place and span are
// saved with the settings; the graph window's module, with Qt Charts, loads at its first open.
#include "samples/SamplesLog.h"
#include "samples/SamplesReader.h"
#include "tests/ui/windows/MainDialogFixture.h"
#include "ui/graph/GraphView.h"

#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace main_dialog_test {

// Whether Qt Charts is in this process's memory map.
bool ChartsMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libQt6Charts.so") != std::string::npos)
            return true;
    return false;
}

// The samples the window wrote within the last hour or so.
std::vector<SSample> WrittenSamples(const CTempDir& home)
{
    // The range reaches an hour past now as well as an hour back, so a sample stamped at or just
    // after this second still falls inside it.
    const std::int64_t now = std::time(nullptr);
    std::vector<SSample> samples;
    EXPECT_TRUE(CSamplesReader(home.Path()).Load(now - 3600, now + 3600, samples));
    return samples;
}

// Both passes share one home folder, and the pass with the log on has to come first. It leaves two
// samples; the second pass must find just those two again, which shows that its own two readings
// added nothing.
TEST_F(MainDialogTest, ReadingsBecomeSamplesWhileTheLogIsOn)
{
    for (int samplesLog : {1, 0}) {
        SFileSettings file;
        file.samplesLog = samplesLog;
        WriteSettings(file);
        settings = std::make_unique<CSettings>(home.Path());
        MakeWindow();
        Run([&](CMainDialog& w) {
            StartIdle(w);
            Deliver(w, [&] { w.Session().OnReadings(Readings()); });
            Deliver(w, [&] { w.Session().OnReadings(LaterReadings()); });
            EXPECT_TRUE(boxes.shown.empty());
            w.OnCommand(ID_FILE_EXIT);
        });
        // The window goes before the samples are read, and before the next pass replaces the
        // settings object.
        window.reset();
        const std::vector<SSample> samples = WrittenSamples(home);
        if (samplesLog) {
            ASSERT_EQ(samples.size(), 2u);
            // Index 1 is the sample of the second delivery, so these are the figures of
            // LaterReadings.
            EXPECT_EQ(samples[1].bytesReceived, 1058816);
            EXPECT_DOUBLE_EQ(samples[1].downSpeed, 1024.0);
        } else {
            EXPECT_EQ(samples.size(), 2u) << "nothing more while the log is off";
        }
    }
}

TEST_F(MainDialogTest, OldSamplesFilesAreRemovedAtStart)
{
    SFileSettings file;
    file.samplesDaysKept = 2;
    WriteSettings(file);
    settings = std::make_unique<CSettings>(home.Path());
    const SCivilDate today = SCivilDate::Local(std::time(nullptr));
    const std::string old = home.File(CSamplesLog::FileName(today.AddDays(-2)));
    const std::string kept = home.File(CSamplesLog::FileName(today.AddDays(-1)));
    CTempDir::WriteFile(old, "x\n");
    CTempDir::WriteFile(kept, "x\n");
    // Today has a file too: the older one is not among the newest two days that have one.
    CTempDir::WriteFile(home.File(CSamplesLog::FileName(today)), "x\n");
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        EXPECT_FALSE(CTempDir::Exists(old));
        EXPECT_TRUE(CTempDir::Exists(kept));
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, ASamplesFileThatCannotBeWrittenIsToldOnce)
{
    WriteSettings({});
    settings = std::make_unique<CSettings>(home.Path());
    const SCivilDate today = SCivilDate::Local(std::time(nullptr));
    ASSERT_EQ(mkdir(home.File(CSamplesLog::FileName(today)).c_str(), 0700), 0);
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        for (int i = 0; i < 3; ++i)
            Deliver(w, [&] { w.Session().OnReadings(LaterReadings()); });
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_SAMPLES_LOG)});
        // The box says what stands where: the cause and the day's file.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].cause,
                  QString::fromStdString("a folder, not a regular file: " +
                                         home.File(CSamplesLog::FileName(today))));
        EXPECT_EQ(LabelTexts(), Expected(LaterReadings(), 0)) << "the readings are shown anyway";
        w.OnCommand(ID_FILE_EXIT);
    });
}

TEST_F(MainDialogTest, TheGraphOpensFromTheToolMenuAndItsPlaceIsSaved)
{
    WriteSettings({});
    settings = std::make_unique<CSettings>(home.Path());
    const std::string before = CTempDir::ReadFile(home.File("Corvalink.ini"));
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        Deliver(w, [&] { w.Session().OnReadings(LaterReadings()); });
        EXPECT_EQ(w.Graph().Graph(), nullptr);
        // The chart library comes with the graph window's module, at its first open.
        EXPECT_FALSE(ChartsMapped());
        w.OnCommand(ID_TOOL_GRAPH);
        EXPECT_TRUE(ChartsMapped());
        EXPECT_TRUE(boxes.shown.empty());
        IGraphView* graph = w.Graph().Graph();
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->Widget()->isVisible());
        EXPECT_EQ(graph->Widget()->parentWidget(), &w);
        EXPECT_EQ(graph->Widget()->windowTitle(), QStringLiteral("Corvalink Graph"));
        graph->SetPlacement(60, 50, 700, 420);
        graph->SetSpan(IGraphView::Span24Hours);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_NE(CTempDir::ReadFile(home.File("Corvalink.ini")), before);
    CSettings reread(home.Path());
    ASSERT_TRUE(reread.Load());
    const SSettingsValues saved = reread.GetValues();
    EXPECT_EQ(saved.graphLeft, 60);
    EXPECT_EQ(saved.graphTop, 50);
    EXPECT_EQ(saved.graphWidth, 700);
    EXPECT_EQ(saved.graphHeight, 420);
    EXPECT_EQ(saved.graphSpan, IGraphView::Span24Hours);
}

} // namespace main_dialog_test
