// Whole sessions through the session thread, the real model registry and its drivers, against
// the router simulator over loopback.
#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "resources/StringIds.h"
#include "tests/session/InjectingProxy.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/FullListener.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimulatorProcess.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Tests that do not depend on a model use this one; the per-model suite passes its own names.
const std::string kModel = "SAR715";
// The recorder logs a history entry as "history " and the number of its string resource, so these
// expectations follow the ids and not the wording of the texts.
const std::string kHistoryClosed = "history " + std::to_string(strings::IDS_CONNECTION_CLOSED);
const std::string kHistoryLost = "history " + std::to_string(strings::IDS_CONNECTION_LOST);
const std::string kHistoryAppClosed = "history " + std::to_string(strings::IDS_APPLICATION_CLOSED);
const std::string kHistoryAppDisconnected =
    "history " + std::to_string(strings::IDS_APPLICATION_DISCONNECTED);
// None of the six bytes is zero, so building the string from a plain literal keeps them all.
const std::string kSubnegotiation = "\xff\xfa\x18\x01\xff\xf0"; // IAC SB TTYPE SEND IAC SE

// A connect that works, up to the first readings.
const Log kConnected = {"timer start 10000", "readings"};

// The first log is taken by value, so a constant such as kConnected can be extended without being
// changed. Calls nest to describe a session with two connections.
Log Join(Log first, const Log& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The model registry, counting the drivers it hands out.
class CCountingRegistry final : public IDriverFactory
{
public:
    CCountingRegistry()
    {
        // The prompt waits of the real drivers, in milliseconds instead of seconds.
        models.SetDriverClock(
            [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
    }
    CRouterDriver* CreateDriver(const std::string& modelName) override
    {
        // Counted before the call, so a name that the registry refuses counts as well.
        ++created;
        return models.CreateDriver(modelName);
    }
    void GetModelNames(std::vector<std::string>& names) override { models.GetModelNames(names); }

    // Atomic because the session thread asks for drivers while the test body runs on its own
    // thread.
    std::atomic<int> created{0};

private:
    CRouterModels models;
};

// A frozen router whose figures stay exactly as set until the test changes them.
std::vector<std::string> FrozenRouter(const std::string& model, const std::string& password)
{
    // The tests calculate with these figures: 5242880 bytes down, 1048576 up and one hour
    // connected. The restart downtime of 100 ms is shorter than the fixture's restart wait of 200
    // ms, so the router is back when the session connects again.
    return {"--model",    model,
            "--user",     "admin",
            "--password", password,
            "--frozen",   "--bytes-down",
            "5242880",    "--bytes-up",
            "1048576",    "--connected-seconds",
            "3600",       "--restart-downtime-ms",
            "100"};
}

// Adds a simulated router and the counting registry to the session fixture. TearDown waits for the
// thread's end before any member is destroyed, so the session does not outlive the registry it was
// bound to.
class SessionEndToEndTest : public CSessionFixture
{
public:
    void StartRouter(const std::string& model = kModel, const std::string& password = "secret")
    {
        // Kept in a member rather than returned, because GoogleTest's fatal assertions work only
        // in functions that return void.
        router = std::make_unique<CSimulatorProcess>(FrozenRouter(model, password));
        ASSERT_TRUE(router->Running());
    }
    // StartRouter must have run, since the port is read from the router. A model or password that
    // differs from the router's own sets up the mismatch that the failure tests need.
    void ConnectToRouter(const std::string& model = kModel, const std::string& password = "secret")
    {
        Configure(Loopback(router->Port()), model, "admin", password);
        Connect(registry);
    }
    // The count is the total since the test began, not the number still to come: a test that has
    // waited for one reading passes 2 for the next.
    void WaitForReadings(std::size_t count = 1)
    {
        ASSERT_TRUE(recorder.WaitFor("readings", count)) << testing::PrintToString(recorder.Log());
    }
    // Lets the router's figures move on by ten seconds.
    void AdvanceRouter(long long bytesDown, int connectedSeconds)
    {
        // Both values are new totals, not increments. The two commands are separate, so call this
        // between polls; a poll in the middle would see the new bytes with the old time.
        ASSERT_TRUE(router->Command("set bytes-down " + std::to_string(bytesDown)));
        ASSERT_TRUE(router->Command("set connected-seconds " + std::to_string(connectedSeconds)));
    }

    CCountingRegistry registry;
    std::unique_ptr<CSimulatorProcess> router;
};

class SessionPerModelTest : public SessionEndToEndTest,
                            public testing::WithParamInterface<const char*>
{
};

TEST_P(SessionPerModelTest, PollsTheRouterAndRecordsTheDisconnect)
{
    // The same name configures the simulator and the session, so each driver talks to the dialogue
    // of its own model.
    StartRouter(GetParam());
    ConnectToRouter(GetParam());
    WaitForReadings();
    // The first readings must be in before the figures move, or the first poll could already see
    // the new ones and no speed could be checked.
    AdvanceRouter(5242880 + 400000, 3610);
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(2);
    Quit(CRouterThread::ExitDisconnected);

    // The whole log is compared, so an additional or misplaced event fails the test as surely as a
    // missing one.
    EXPECT_EQ(recorder.Log(), Join(kConnected, {"readings", kHistoryAppDisconnected, "cleared",
                                                "timer stop", "ended 4"}));
    const auto readings = recorder.Readings();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_TRUE(readings[0].connected);
    // The test sets neither the address nor the rates, so these are the simulator's defaults. The
    // rates are kept multiplied by 1024: 8128 becomes 8323072.
    EXPECT_EQ(readings[0].ipAddress, "203.0.113.45");
    EXPECT_EQ(readings[0].downRate, 8128 * 1024);
    EXPECT_EQ(readings[0].upRate, 832 * 1024);
    EXPECT_EQ(readings[0].bytesDown, 5242880);
    EXPECT_EQ(readings[0].bytesUp, 1048576);
    EXPECT_EQ(readings[1].bytesDown, 5242880 + 400000);
    EXPECT_EQ(readings[1].curDownSpeed, 40000.0); // 400000 bytes in ten seconds
    const auto histories = recorder.Histories();
    ASSERT_EQ(histories.size(), 1u);
    // The history takes its figures from the last poll, not from the first.
    EXPECT_EQ(histories[0].bytesDown, 5242880 + 400000);
    EXPECT_EQ(registry.created, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SessionPerModelTest,
                         testing::Values("ASUS AAM6000BI", "ASUS AAM6000EV", "ASUS AAM6000VI",
                                         "Efficient Networks 5861", "NetGear DM602", "SAR110",
                                         "SAR130", "SAR703", "SAR705", "SAR715", "SAR715-PW",
                                         "SAR715-PV", "SAR715-PV-W"),
                         [](const testing::TestParamInfo<const char*>& test) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ from each other. "SAR715-PV-W" becomes
                             // "SAR715_PV_W". The cast keeps std::isalnum within its valid range
                             // where char is signed.
                             std::string name;
                             for (const char* c = test.param; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(SessionEndToEndTest, AWrongPasswordEndsWithCodeZeroAndNoHistory)
{
    StartRouter();
    ConnectToRouter(kModel, "not-the-password");
    AnswerFailure(CRouterThread::ExitLoginFailed);
    // No readings ever arrived, so there is neither a "cleared" nor a history entry.
    EXPECT_EQ(recorder.Log(), (Log{"timer stop", "failure 0", "ended 0"}));
}

TEST_F(SessionEndToEndTest, AnUnknownModelEndsWithCodeTwoBeforeAnyConnection)
{
    // A router is running, so the failure can come only from the model name and not from a missing
    // peer.
    StartRouter();
    ConnectToRouter("SAR999");
    AnswerFailure(CRouterThread::ExitConnectFailed);
    // The "timer stop" that a refused connection logs first is absent: the session gives up at the
    // driver, before it gets that far.
    EXPECT_EQ(recorder.Log(), (Log{"failure 2", "ended 2"}));
}

TEST_F(SessionEndToEndTest, ARefusedConnectEndsWithCodeTwo)
{
    unsigned short closedPort;
    {
        // The probe gets a port and gives it up at the end of the block, which leaves a number
        // where nothing listens.
        CScriptedServer probe({});
        closedPort = probe.Port();
    }
    Configure(Loopback(closedPort), kModel);
    Connect(registry);
    AnswerFailure(CRouterThread::ExitConnectFailed);
    EXPECT_EQ(recorder.Log(), (Log{"timer stop", "failure 2", "ended 2"}));
}

TEST_F(SessionEndToEndTest, ARouterThatClosesBetweenPollsEndsWithCodeThree)
{
    StartRouter();
    ConnectToRouter();
    WaitForReadings();
    // No poll is running at this point, so the session must notice the closing by itself. The same
    // closing during a poll ends with code 7 instead.
    ASSERT_TRUE(router->Command("restart")); // the router reboots and drops the connection
    AnswerFailure(CRouterThread::ExitConnectionLost);
    EXPECT_EQ(recorder.Log(),
              Join(kConnected, {kHistoryLost, "cleared", "failure 3", "timer stop", "ended 3"}));
    // The address comes from the readings taken before the connection was lost.
    EXPECT_EQ(recorder.Histories()[0].ipAddress, "203.0.113.45");
}

TEST_F(SessionEndToEndTest, ABannerTheChannelCannotSpeakEndsWithCodeFive)
{
    // This local hides the fixture's member of the same name: no simulator runs here, only a
    // server that sends the subnegotiation and then hangs.
    CScriptedServer router({CScriptedServer::Send(kSubnegotiation), CScriptedServer::Hang()});
    // Must be set before Connect, because StartThread chooses the socket maker. The session's
    // connect then returns only when the bytes have arrived, so the banner read meets them.
    bannerFirst = true;
    Configure(Loopback(router.Port()), kModel);
    Connect(registry);
    AnswerFailure(CRouterThread::ExitInitFailed);
    EXPECT_EQ(recorder.Log(), (Log{"timer stop", "failure 5", "ended 5"}));
}

TEST_F(SessionEndToEndTest, ARestartCommandThatCannotBeSentEndsWithCodeSix)
{
    StartRouter();
    // The proxy stands between session and router so that the test can slip bytes into the
    // router's output.
    CInjectingProxy proxy(router->Port());
    Configure(Loopback(proxy.Port()), kModel);
    Connect(registry);
    WaitForReadings();
    // Output between two polls stays unread; the restart command's send meets it first.
    ASSERT_TRUE(proxy.Inject(kSubnegotiation));
    ASSERT_TRUE(thread->PostRestartRouter());
    AnswerFailure(CRouterThread::ExitRestartFailed);
    // Unlike a lost connection or a failed poll, a restart command that fails leaves no history
    // entry.
    EXPECT_EQ(recorder.Log(), Join(kConnected, {"cleared", "failure 6", "timer stop", "ended 6"}));
}

TEST_F(SessionEndToEndTest, APollTheRouterDoesNotFinishEndsWithCodeSeven)
{
    StartRouter();
    ConnectToRouter();
    WaitForReadings();
    // Set only after the first readings, as the first poll sends the same command. The driver then
    // waits for a prompt that does not come, and the registry's clock makes that wait a
    // millisecond long.
    ASSERT_TRUE(router->Command("fault silent-prompt=ppp 1 info all"));
    ASSERT_TRUE(thread->PostUpdate());
    AnswerFailure(CRouterThread::ExitUpdateFailed);
    EXPECT_EQ(recorder.Log(),
              Join(kConnected, {kHistoryLost, "cleared", "failure 7", "timer stop", "ended 7"}));
}

// With the product's own 15-second waits: what ends a wait does so at once.
class SessionWaitTest : public SessionEndToEndTest
{
public:
    void ConnectWithProductWaits()
    {
        router = std::make_unique<CSimulatorProcess>(FrozenRouter(kModel, "secret"), true);
        ASSERT_TRUE(router->Running());
        Configure(Loopback(router->Port()), kModel);
        Connect(productWaits);
        WaitForReadings();
    }
    // Polls once more, and holds the poll in the wait for the answer to `command`.
    void HoldAPollAt(const std::string& command)
    {
        // The first poll sent the same command: wait for this poll's own, later in the log.
        const std::size_t seen = router->Log().size();
        // The fault has to be in place before the poll is posted, or the router could still answer
        // it.
        ASSERT_TRUE(router->Command("fault silent-prompt=" + command));
        ASSERT_TRUE(thread->PostUpdate());
        // Once the command is in the router's log, the poll has sent it and is waiting for the
        // answer.
        ASSERT_TRUE(router->WaitForLog("command \"" + command + "\"", 5000, seen)) << router->Log();
    }

    // A plain registry: without the clock that CCountingRegistry sets, the drivers keep their full
    // prompt waits.
    CRouterModels productWaits;
};

TEST_F(SessionWaitTest, AQuitDuringAPollEndsItAtOnceAndRecordsTheLastReadings)
{
    ConnectWithProductWaits();
    HoldAPollAt("ppp 1 info all");
    const auto quitAt = std::chrono::steady_clock::now();
    Quit(CRouterThread::ExitClosed);
    // Five seconds is far below the 15-second wait, so staying under it shows that the quit cut
    // the wait short.
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, std::chrono::seconds(5));
    // The cut poll is no failure: the quit records the readings of the last whole poll.
    EXPECT_EQ(recorder.Log(),
              Join(kConnected, {kHistoryAppClosed, "cleared", "timer stop", "ended 1"}));
    ASSERT_EQ(recorder.Histories().size(), 1u);
    EXPECT_EQ(recorder.Histories()[0].bytesDown, 5242880);
}

TEST_F(SessionWaitTest, AQuitDuringTheRestartWaitEndsItAtOnceWithoutConnectingAgain)
{
    ConnectWithProductWaits();
    // Replaces the 200 ms that the fixture has set, and has to come before the restart is posted.
    thread->SetRestartWait(CRouterThread::kRestartWaitMs); // the product's minute
    ASSERT_TRUE(thread->PostRestartRouter());
    ASSERT_TRUE(router->WaitForLog("restarting the router")) << router->Log();
    ASSERT_TRUE(recorder.WaitFor(kHistoryClosed));
    const auto quitAt = std::chrono::steady_clock::now();
    // The quit logs its own "cleared" and "timer stop" after those of the restart, which is why
    // both appear twice.
    Quit(CRouterThread::ExitClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, std::chrono::seconds(2));
    // The restart recorded the connection's end; nothing is left to record, and no connection
    // is opened again.
    EXPECT_EQ(recorder.Log(), Join(kConnected, {"timer stop", kHistoryClosed, "cleared", "cleared",
                                                "timer stop", "ended 1"}));
    // The simulator numbers its connections, so "[2] connected" would be the sign of a reconnect.
    EXPECT_EQ(router->Log().find("[2] connected"), std::string::npos) << router->Log();
}

TEST_F(SessionWaitTest, ARouterThatClosesDuringAPollFailsItAtOnceWithCodeSeven)
{
    ConnectWithProductWaits();
    HoldAPollAt("ppp 1 info all");
    const auto pollAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(router->Command("restart")); // the router reboots and drops the connection
    // A closing while a poll waits counts as a failed poll, so the code is 7 and not the 3 of a
    // closing between polls.
    AnswerFailure(CRouterThread::ExitUpdateFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - pollAt, std::chrono::seconds(5));
    EXPECT_EQ(recorder.Log(),
              Join(kConnected, {kHistoryLost, "cleared", "failure 7", "timer stop", "ended 7"}));
}

TEST_F(SessionWaitTest, AConnectThatNeverCompletesFailsAtItsDeadlineWithCodeTwo)
{
    CFullListener full;
    Configure(Loopback(full.port), kModel);
    StartThread(productWaits);
    // The socket maker must be set between the thread's start and the connect, so this test calls
    // StartThread and PostConnect itself instead of Connect.
    thread->SetSocketMaker([] {
        auto* socket = new CRouterSocket();
        // Only the connect deadline is shortened, to 300 ms; the send timeout stays as it is.
        socket->SetTimeouts(300, CRouterSocket::kSendTimeoutMs);
        return socket;
    });
    ASSERT_TRUE(thread->PostConnect());
    AnswerFailure(CRouterThread::ExitConnectFailed);
    EXPECT_EQ(recorder.Log(), (Log{"timer stop", "failure 2", "ended 2"}));
}

TEST_F(SessionWaitTest, AQuitEndsAConnectThatNeverCompletesAtOnce)
{
    CFullListener full;
    Configure(Loopback(full.port), kModel);
    Connect(productWaits);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // inside the connect by now
    const auto quitAt = std::chrono::steady_clock::now();
    Quit(CRouterThread::ExitClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, std::chrono::seconds(5));
    // No connection was made: no history entry and no failure, only the quit's own steps.
    EXPECT_EQ(recorder.Log(), (Log{"timer stop", "cleared", "timer stop", "ended 1"}));
}

TEST_F(SessionEndToEndTest, ClosingTheProgramRecordsApplicationClosed)
{
    StartRouter();
    ConnectToRouter();
    WaitForReadings();
    // Only the exit code differs from a disconnect by the user: it selects the history text and is
    // the code the thread ends with.
    Quit(CRouterThread::ExitClosed);
    EXPECT_EQ(recorder.Log(),
              Join(kConnected, {kHistoryAppClosed, "cleared", "timer stop", "ended 1"}));
}

TEST_F(SessionEndToEndTest, ARestartWaitsReconnectsWithANewDriverAndRecordAndPollsAgain)
{
    StartRouter();
    ConnectToRouter();
    WaitForReadings();
    AdvanceRouter(5242880 + 400000, 3610);
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(2);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread->PostRestartRouter());
    // The second timer start marks the second connection, so the time measured up to here includes
    // the whole restart wait.
    ASSERT_TRUE(recorder.WaitFor("timer start 10000", 2)) << testing::PrintToString(recorder.Log());
    const auto waited = std::chrono::steady_clock::now() - began;
    WaitForReadings(3);
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(4);
    Quit(CRouterThread::ExitDisconnected);

    EXPECT_GE(waited, std::chrono::milliseconds(kShortRestartWaitMs));
    // The first half has no "ended", because the same thread carries on with the second
    // connection.
    EXPECT_EQ(recorder.Log(),
              Join(Join(kConnected, {"readings", "timer stop", kHistoryClosed, "cleared"}),
                   Join(kConnected, {"readings", kHistoryAppDisconnected, "cleared", "timer stop",
                                     "ended 4"})));
    EXPECT_EQ(registry.created, 2);
    const auto histories = recorder.Histories();
    ASSERT_EQ(histories.size(), 2u);
    EXPECT_EQ(histories[0].bytesDown, 5242880 + 400000); // the connection before the restart
    // A fresh record: the first readings after the restart derive no speeds.
    const auto readings = recorder.Readings();
    // Readings 0 and 1 belong to the first connection, 2 and 3 to the one after the restart.
    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[1].curDownSpeed, 40000.0);
    EXPECT_EQ(readings[2].curDownSpeed, -1.0);
    EXPECT_EQ(readings[2].maxDownSpeed, -1.0);
    EXPECT_LT(readings[2].uptime, readings[1].uptime); // the router has rebooted
}

TEST_F(SessionEndToEndTest, AReconnectAfterASettingsChangeReachesTheNewRouter)
{
    StartRouter();
    ConnectToRouter();
    WaitForReadings();
    // Its own address, model and password tell this router from the first, so a session that kept
    // any of the old settings would fail.
    CSimulatorProcess other({"--model", "SAR705", "--user", "admin", "--password", "other",
                             "--frozen", "--ip", "198.51.100.7"});
    ASSERT_TRUE(other.Running());
    // Changing the settings does not move the running session; the reconnect posted next makes it
    // use them.
    Configure(Loopback(other.Port()), "SAR705", "admin", "other");
    ASSERT_TRUE(thread->PostReconnect());
    WaitForReadings(2);
    Quit(CRouterThread::ExitClosed);

    // A reconnect records no history, only "cleared" and "timer stop", so the single entry at the
    // end belongs to the second router.
    EXPECT_EQ(recorder.Log(),
              Join(Join(kConnected, {"cleared", "timer stop"}),
                   Join(kConnected, {kHistoryAppClosed, "cleared", "timer stop", "ended 1"})));
    EXPECT_EQ(recorder.Readings()[1].ipAddress, "198.51.100.7");
    EXPECT_EQ(recorder.Histories()[0].ipAddress, "198.51.100.7");
    EXPECT_EQ(registry.created, 2);
}

} // namespace
