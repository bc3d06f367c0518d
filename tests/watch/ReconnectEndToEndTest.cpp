// Reconnection against the router simulator: sessions one after another as the main window runs
// them, each failure answered with quit and followed by the scheduler's wait. The waits pass on
// a clock of the test's own; a thousandth of each is slept for real, so the router's downtime
// passes during the retries as it would.
#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "resources/StringIds.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/SimulatorProcess.h"
#include "watch/ReconnectScheduler.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

const std::string kModel = "SAR715";
constexpr int kRealWaitDivisor = 1000;
constexpr int kMaxAttempts = 12;

class ReconnectEndToEndTest : public CSessionFixture
{
public:
    ReconnectEndToEndTest()
    {
        models.SetDriverClock([](std::chrono::milliseconds) {
            return std::chrono::milliseconds(1);
        }); // prompt waits in milliseconds
    }

    void TearDown() override
    {
        if (session)
            EndSession(CRouterThread::ExitClosed);
    }

    void StartRouter(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {
            "--model", kModel, "--password", "secret", "--frozen", "--restart-downtime-ms", "300"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        router = std::make_unique<CSimulatorProcess>(arguments);
        ASSERT_TRUE(router->Running());
        Configure(Loopback(router->Port()), kModel);
    }

    // Connects; false when that failed and the failure is not retried.
    bool Connect()
    {
        const int exitCode = Attempt();
        return exitCode < 0 || RetryAfter(exitCode);
    }

    // After a session ended with `exitCode`, waits as the scheduler says and connects again
    // until a session shows readings. False when the failure is not retried or the attempts run
    // out.
    bool RetryAfter(int exitCode, int maxAttempts = kMaxAttempts)
    {
        for (int attempt = 0; attempt < maxAttempts; ++attempt) {
            if (!scheduler.OnSessionEnded(exitCode, now))
                return false;
            waits.push_back(scheduler.PendingWait().count());
            std::this_thread::sleep_for(scheduler.PendingWait() / kRealWaitDivisor);
            now += scheduler.PendingWait();
            scheduler.ConnectNow(); // the wait is over
            exitCode = Attempt();
            if (exitCode < 0)
                return true;
        }
        return false;
    }

    // Waits until the running session fails, polling it on the way when `poll` is set (else
    // only the connection's close can end it); answers the failure and ends the session.
    int WaitForFailure(bool poll)
    {
        for (int round = 0; round < 2000; ++round) {
            if (const auto code = FailureCode())
                return EndSession(*code);
            if (poll)
                session->thread->PostUpdate();
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the session did not fail";
        return -1;
    }

    // The user's Disconnect: the session ends and nothing is retried.
    void Disconnect()
    {
        EndSession(CRouterThread::ExitDisconnected);
        scheduler.Stop();
    }

    // The history entries of every session so far, in order: the status text of each.
    std::vector<int> HistoryTexts() const { return histories; }

    CReconnectScheduler scheduler{CReconnectBackoff([] { return 0.5; })};
    std::vector<long long> waits;
    std::vector<int> exitCodes;
    std::unique_ptr<CSimulatorProcess> router;

private:
    struct SSession
    {
        CSessionRecorder recorder;
        CRouterThread* thread = nullptr;
        std::shared_ptr<const CRouterThread::CEndSignal> end;
    };

    // One session up to its first readings (-1, the session runs on) or its failure (the code;
    // the session has ended).
    int Attempt()
    {
        session = std::make_unique<SSession>();
        session->thread = CRouterThread::Start();
        EXPECT_NE(session->thread, nullptr);
        session->end = session->thread->GetEndSignal();
        session->thread->Bind(&models, &session->recorder, &settings, &session->recorder);
        EXPECT_TRUE(session->thread->PostConnect());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto code = FailureCode())
                return EndSession(*code);
            if (session->recorder.Count("readings") > 0) {
                scheduler.OnSessionWorked();
                return -1;
            }
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << "no readings and no failure";
        return EndSession(CRouterThread::ExitClosed);
    }

    std::optional<int> FailureCode() const
    {
        for (const std::string& entry : session->recorder.Log()) {
            if (entry.rfind("failure ", 0) == 0)
                return std::stoi(entry.substr(8));
        }
        return std::nullopt;
    }

    int EndSession(int exitCode)
    {
        EXPECT_TRUE(session->thread->PostQuit(exitCode));
        EXPECT_TRUE(session->end->WaitFor(10000));
        for (const CRouterInfo& info : session->recorder.Histories())
            histories.push_back(info.statusMessage);
        exitCodes.push_back(exitCode);
        session.reset();
        return exitCode;
    }

    CRouterModels models;
    std::unique_ptr<SSession> session;
    std::vector<int> histories;
    milliseconds now{0};
};

// The waits so far are the schedule's first ones.
void ExpectScheduleStart(const std::vector<long long>& waits)
{
    const long long schedule[] = {10'000,  20'000,  40'000,  80'000,  160'000, 300'000,
                                  300'000, 300'000, 300'000, 300'000, 300'000, 300'000};
    ASSERT_LE(waits.size(), std::size(schedule));
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], schedule[i]) << i;
}

} // namespace

TEST_F(ReconnectEndToEndTest, ARouterRestartIsWaitedOutAndTheNewSessionGoesOn)
{
    StartRouter();
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(waits.empty());
    ASSERT_TRUE(router->Command("restart")); // reboots: drops the connection, refuses for 300 ms
    const int lost = WaitForFailure(false);
    EXPECT_EQ(lost, CRouterThread::ExitConnectionLost);
    ASSERT_TRUE(RetryAfter(lost));
    ASSERT_GE(waits.size(), 2u) << "the downtime outlasts the first wait";
    ExpectScheduleStart(waits);
    for (std::size_t i = 1; i < exitCodes.size(); ++i)
        EXPECT_EQ(exitCodes[i], CRouterThread::ExitConnectFailed) << i;
    Disconnect();
    // Today's entry for the lost connection, then the new session's own.
    EXPECT_EQ(HistoryTexts(), (std::vector<int>{strings::IDS_CONNECTION_LOST,
                                                strings::IDS_APPLICATION_DISCONNECTED}));
}

TEST_F(ReconnectEndToEndTest, RefusedConnectionsAreRetriedUntilTheRouterAnswers)
{
    StartRouter();
    ASSERT_TRUE(router->Command("restart")); // nobody connected yet: it only refuses a while
    ASSERT_TRUE(Connect());
    ASSERT_GE(waits.size(), 1u);
    ExpectScheduleStart(waits);
    Disconnect();
    EXPECT_EQ(HistoryTexts(), std::vector<int>{strings::IDS_APPLICATION_DISCONNECTED});

    // A success started the schedule again.
    ASSERT_TRUE(router->Command("restart"));
    waits.clear();
    ASSERT_TRUE(Connect());
    ASSERT_GE(waits.size(), 1u);
    EXPECT_EQ(waits[0], 10'000);
}

TEST_F(ReconnectEndToEndTest, ARouterThatDropsEachSessionAfterLoginIsRetriedEachTime)
{
    // A poll is five commands: the first poll of each connection is answered, the second cut.
    StartRouter({"--fault", "drop-after=7"});
    ASSERT_TRUE(Connect());
    for (int drop = 0; drop < 3; ++drop) {
        const int exitCode = WaitForFailure(true);
        EXPECT_EQ(exitCode, CRouterThread::ExitUpdateFailed);
        ASSERT_TRUE(RetryAfter(exitCode));
    }
    Disconnect();
    // Every session worked before it dropped: each wait is the first one again.
    EXPECT_EQ(waits, (std::vector<long long>{10'000, 10'000, 10'000}));
    EXPECT_EQ(
        HistoryTexts(),
        (std::vector<int>{strings::IDS_CONNECTION_LOST, strings::IDS_CONNECTION_LOST,
                          strings::IDS_CONNECTION_LOST, strings::IDS_APPLICATION_DISCONNECTED}));
}

TEST_F(ReconnectEndToEndTest, ALoginRefusedWithTheFirstSettingsWaitsForTheUser)
{
    StartRouter({"--fault", "wrong-password"});
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{CRouterThread::ExitLoginFailed});
    EXPECT_TRUE(HistoryTexts().empty());
}

TEST_F(ReconnectEndToEndTest, ALoginRefusedAfterTheSettingsWorkedIsRetried)
{
    StartRouter();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(router->Command("fault wrong-password"));
    ASSERT_TRUE(router->Command("restart"));
    const int lost = WaitForFailure(false);
    EXPECT_EQ(lost, CRouterThread::ExitConnectionLost);
    // Seven waits outlast the router's downtime; from then on its refusals are retried too.
    constexpr int kAttempts = 7;
    EXPECT_FALSE(RetryAfter(lost, kAttempts)) << "the password is never taken again";
    EXPECT_EQ(waits.size(), static_cast<std::size_t>(kAttempts));
    ExpectScheduleStart(waits);
    std::size_t refusals = 0;
    for (int code : exitCodes)
        refusals += code == CRouterThread::ExitLoginFailed ? 1 : 0;
    EXPECT_GT(refusals, 0u);
}
