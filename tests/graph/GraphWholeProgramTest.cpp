// The whole program against the router simulator: two runs of the built `corvalink` a few polls
// each, one after the other, leave their samples in the day's file beside the program, and the
// graph window made over that folder shows both runs with a gap between them.
#include "samples/SamplesReader.h"
#include "tests/graph/GraphSamples.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr const char* kModel = "ASUS AAM6000EV";
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "secret";
// One poll of this model ends with this command.
constexpr const char* kPollEnd = "command \"uptime\"";
constexpr int kPollsPerRun = 4;
// The splash stays 5 s before the first poll.
constexpr auto kPollWait = std::chrono::seconds(20);
constexpr int kEndWaitMs = 15000;

int Polls(const CSimulatorProcess& sim)
{
    const std::string log = sim.Log();
    int count = 0;
    for (std::size_t at = log.find(kPollEnd); at != std::string::npos;
         at = log.find(kPollEnd, at + 1))
        ++count;
    return count;
}

bool WaitForPolls(const CSimulatorProcess& sim, int polls)
{
    const auto end = std::chrono::steady_clock::now() + kPollWait;
    while (std::chrono::steady_clock::now() < end) {
        if (Polls(sim) >= polls)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(GraphWholeProgramTest, TwoRunsOfTheProgramShowWithAGapBetween)
{
    CSimulatorProcess sim({"--model", kModel, "--user", kUser, "--password", kPassword}, true);
    ASSERT_TRUE(sim.Running());
    // Polls every second; the samples log is on by default.
    CProgramCopy program({.autoLoad = 0,
                          .timerInterval = 1,
                          .address = "127.0.0.1:" + std::to_string(sim.Port()),
                          .model = kModel,
                          .password = kPassword,
                          .username = kUser,
                          .showSystemTrayIcon = 0});
    const CTempDir& folder = program.folder;

    const auto runOnce = [&](int pollsBefore) {
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(WaitForPolls(sim, pollsBefore + kPollsPerRun)) << program.Output();
        const int status = program.EndWith(SIGTERM, kEndWaitMs);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.Output();
    };
    runOnce(0);
    const std::time_t firstEnded = std::time(nullptr);
    runOnce(Polls(sim));
    const std::time_t now = std::time(nullptr);

    std::vector<SSample> samples;
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(now - 600, now, samples));
    ASSERT_GE(samples.size(), 2u * kPollsPerRun);
    std::size_t before = 0;
    while (before < samples.size() && samples[before].time <= firstEnded)
        ++before;
    EXPECT_GE(before, static_cast<std::size_t>(kPollsPerRun));
    EXPECT_GE(samples.size() - before, static_cast<std::size_t>(kPollsPerRun));

    CGraphWindow graph(folder.Path());
    graph.SetPollInterval(1);
    graph.SetClock([now] { return now; });
    graph.show();
    ASSERT_TRUE(WaitRead(graph));
    const std::vector<DrawnLine> runs = LinesOf(*graph.SpeedChart(), CSpeedChart::TrackDownstream);
    ASSERT_EQ(runs.size(), 2u) << "one line per run of the program";
    const auto firstEnd = static_cast<double>(runs[0].back().time);
    const auto secondStart = static_cast<double>(runs[1].front().time);
    EXPECT_LE(firstEnd, static_cast<double>(firstEnded));
    EXPECT_GT(secondStart, static_cast<double>(firstEnded));
    // Nothing is drawn while the program was not running.
    EXPECT_GE(secondStart - firstEnd, 2.0);
}

} // namespace
