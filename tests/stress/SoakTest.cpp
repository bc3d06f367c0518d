// A long monitoring session against the router simulator: polls as fast as the router answers,
// with session reconnects, PPP reconnects and router restarts mixed in, and the history written
// as the main window writes it. The resident memory must stay flat.
//
//   test_soak                 the short form the suite runs
//   test_soak --polls=10000   the long form (scripts/bench runs it)
//   test_soak --polls=300 --no-memory-check
//                             under valgrind, whose own memory makes the figures meaningless
#include "core/RouterInfo.h"
#include "tests/stress/ResidentMemory.h"
#include "tests/stress/StressSession.h"
#include "tests/support/SessionRecorder.h"
#include "tests/support/SimulatorProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace stress {
namespace {

constexpr int kShortPolls = 1000;
int gPolls = kShortPolls;

// Polls before the memory is first measured: every buffer and cache has its size by then.
constexpr int kWarmUpPolls = 100;
constexpr std::size_t kMemorySlack = 1u << 20;

// How often each event comes, in polls.
constexpr int kPppReconnectEvery = 50;
constexpr int kSessionReconnectEvery = 170;
constexpr int kRouterRestartEvery = 450;

bool gCheckMemory = kResidentMemoryTells;

TEST(SoakTest, ThousandsOfPollsWithReconnectsKeepTheMemoryFlatAndEveryEventCounted)
{
    CSimulatorProcess router({"--model", kModel, "--password", "secret", "--restart-downtime-ms",
                              "20", "--down-speed", "250000", "--up-speed", "25000"});
    ASSERT_TRUE(router.Running());
    CTempDir folder;
    CSettings settings{folder.Path()};
    settings.Update({.autoLoad = 0,
                     .timerInterval = 1,
                     .address = Loopback(router.Port()),
                     .model = kModel,
                     .password = "secret",
                     .username = "admin"});
    CFastModels models;
    // The main window with as little of its own as possible, so that the memory measured is the
    // session's; each history entry goes to the history file as the main window writes it.
    CSessionRecorder window(CSessionRecorder::EKeep::CountsOnly);
    window.WriteHistoryTo(folder.Path());

    CRouterThread* thread = CRouterThread::Start();
    ASSERT_NE(thread, nullptr);
    const auto end = thread->GetEndSignal();
    thread->Bind(&models, &window, &settings, &window);
    thread->SetRestartWait(100);
    ASSERT_TRUE(thread->PostConnect());
    ASSERT_TRUE(window.WaitForReadings(1));

    int pppReconnects = 0;
    int sessionReconnects = 0;
    int restarts = 0;
    std::size_t warmMemory = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int poll = 2; poll <= gPolls; ++poll) {
        bool posted = false;
        if (poll % kRouterRestartEvery == 0) {
            posted = thread->PostRestartRouter();
            ++restarts;
        } else if (poll % kSessionReconnectEvery == 0) {
            posted = thread->PostReconnect();
            ++sessionReconnects;
        } else {
            // A PPP reconnect shows as a connection younger than the one polled before.
            if (poll % kPppReconnectEvery == kPppReconnectEvery - 1) {
                ASSERT_TRUE(router.Command("set connected-seconds 100000"));
            } else if (poll % kPppReconnectEvery == 0) {
                ASSERT_TRUE(router.Command("reconnect"));
                ++pppReconnects;
            }
            posted = thread->PostUpdate();
        }
        ASSERT_TRUE(posted);
        ASSERT_TRUE(window.WaitForReadings(poll))
            << "poll " << poll << " failed with " << window.Counts().failure;
        if (poll == kWarmUpPolls)
            warmMemory = ResidentBytes();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::size_t endMemory = ResidentBytes();
    std::printf("soak: %d polls in %.1f s (%.2f ms a poll), %d PPP reconnects, %d session "
                "reconnects, %d restarts; resident %zu KiB after %d polls, %zu KiB at the end\n",
                gPolls, seconds, 1000.0 * seconds / gPolls, pppReconnects, sessionReconnects,
                restarts, warmMemory / 1024, kWarmUpPolls, endMemory / 1024);

    thread->PostQuit(CRouterThread::ExitClosed);
    ASSERT_TRUE(end->WaitFor(20000));
    EXPECT_EQ(end->Wait(), CRouterThread::ExitClosed);

    const CSessionRecorder::SCounts counts = window.Counts();
    const CRouterInfo last = window.LastReadings();
    EXPECT_EQ(counts.failure, -1);
    EXPECT_EQ(counts.readings, gPolls);
    // One "Connection Closed" per PPP reconnect and per restart, then "Application Closed".
    EXPECT_EQ(counts.histories, pppReconnects + restarts + 1);
    EXPECT_EQ(counts.lastHistory, static_cast<int>(strings::IDS_APPLICATION_CLOSED));
    EXPECT_EQ(counts.historyFailures, 0);
    EXPECT_EQ(counts.timerStarts, 1 + sessionReconnects + restarts);
    EXPECT_TRUE(last.connected);
    EXPECT_EQ(last.ipAddress, "203.0.113.45");
    // Known figures; the counter itself may just have started again with a PPP reconnect.
    EXPECT_GE(last.bytesDown, 0);
    EXPECT_EQ(last.downRate, 8128 * 1024);
    if (gCheckMemory && gPolls > kWarmUpPolls) {
        EXPECT_LE(endMemory, warmMemory + kMemorySlack)
            << "resident memory grew from " << warmMemory << " to " << endMemory << " bytes";
    }
}

} // namespace
} // namespace stress

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--polls=", 8) == 0)
            stress::gPolls = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--no-memory-check") == 0)
            stress::gCheckMemory = false;
    }
    return RUN_ALL_TESTS();
}
